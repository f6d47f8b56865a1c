// Picture files built in memory for the reader's tests: PNG, JPEG and BMP
// through stb_image_write, 16-bit PNGs and a header-only PNG chunk by
// chunk, CMYK and progressive JPEGs through libjpeg, GIFs, PPMs, PGMs and
// uncompressed TIFFs by hand, WebPs through libwebp's encoders; and
// the hostile files made from them (sizes the data does not hold, repeated
// scans, rows stored top first).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <stb/stb_image_write.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

namespace kelmarin::testing {

using Bytes = std::vector<std::uint8_t>;

inline void AppendToBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<Bytes*>(context);
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + size);
}

// RGBA, 4 bytes a pixel.
inline Bytes PngRgba(int width, int height, const std::vector<std::uint8_t>& rgba) {
  Bytes out;
  stbi_write_png_to_func(AppendToBytes, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

// RGB, 3 bytes a pixel.
inline Bytes JpegRgb(int width, int height, const std::vector<std::uint8_t>& rgb) {
  Bytes out;
  stbi_write_jpg_to_func(AppendToBytes, &out, width, height, 3, rgb.data(), 95);
  return out;
}

inline Bytes BmpRgb(int width, int height, const std::vector<std::uint8_t>& rgb) {
  Bytes out;
  stbi_write_bmp_to_func(AppendToBytes, &out, width, height, 3, rgb.data());
  return out;
}

inline void AppendBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void AppendPngChunk(Bytes& out, const char* type, const Bytes& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  AppendBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

inline Bytes PngStart(int width, int height, int depth, int colourType) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  AppendBigEndian(header, static_cast<std::uint32_t>(width));
  AppendBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
  AppendPngChunk(out, "IHDR", header);
  return out;
}

// A PNG whose header names a size and that holds no pixels at all.
inline Bytes PngHeaderOnly(int width, int height) {
  Bytes out = PngStart(width, height, 8, 2);
  AppendPngChunk(out, "IEND", {});
  return out;
}

// RGB at 16 bits a channel, 3 values a pixel.
inline Bytes Png16(int width, int height, const std::vector<std::uint16_t>& rgb) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int i = 0; i < width * 3; ++i) {
      const std::uint16_t v = rgb[std::size_t(y * width * 3 + i)];
      raw.push_back(static_cast<std::uint8_t>(v >> 8));
      raw.push_back(static_cast<std::uint8_t>(v));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  Bytes out = PngStart(width, height, 16, 2);
  AppendPngChunk(out, "IDAT", packed);
  AppendPngChunk(out, "IEND", {});
  return out;
}

enum class JpegKind { Cmyk, Progressive, ProgressiveFullColour };

// Through libjpeg: CMYK, 4 bytes a pixel (with the Adobe marker), or RGB, 3
// bytes a pixel, progressive with the usual scans (colour halved each way,
// or kept whole).
inline Bytes JpegWritten(int width, int height, const std::vector<std::uint8_t>& samples, JpegKind kind) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  const int channels = kind == JpegKind::Cmyk ? 4 : 3;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = channels;
  info.in_color_space = kind == JpegKind::Cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (kind != JpegKind::Cmyk) jpeg_simple_progression(&info);
  if (kind == JpegKind::ProgressiveFullColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() +
                                        std::size_t(info.next_scanline) * std::size_t(width) * std::size_t(channels));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

inline Bytes JpegCmyk(int width, int height, const std::vector<std::uint8_t>& cmyk) {
  return JpegWritten(width, height, cmyk, JpegKind::Cmyk);
}

// Where the last "FF hi" marker starts, or the size when there is none.
inline std::size_t LastMarker(const Bytes& jpeg, std::uint8_t type) {
  for (std::size_t i = jpeg.size() - 1; i-- > 0;)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == type) return i;
  return jpeg.size();
}

// The last scan written again before the end, times over: each copy is one
// more scan for a decoder to walk the picture through.
inline Bytes RepeatLastScan(const Bytes& jpeg, int times) {
  const std::size_t scan = LastMarker(jpeg, 0xDA), end = jpeg.size() - 2;  // before EOI
  Bytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(scan), jpeg.begin() + std::ptrdiff_t(end));
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// The frame header's size set to width x height, the data left as it is.
inline Bytes JpegClaiming(Bytes jpeg, int width, int height) {
  std::size_t frame = LastMarker(jpeg, 0xC2);
  if (frame == jpeg.size()) frame = LastMarker(jpeg, 0xC0);
  jpeg[frame + 5] = static_cast<std::uint8_t>(height >> 8);
  jpeg[frame + 6] = static_cast<std::uint8_t>(height);
  jpeg[frame + 7] = static_cast<std::uint8_t>(width >> 8);
  jpeg[frame + 8] = static_cast<std::uint8_t>(width);
  return jpeg;
}

// A GIF's start: the canvas and a palette of four colours (0xRRGGBB).
inline Bytes GifStart(int width, int height, const std::vector<std::uint32_t>& palette, int backgroundIndex = 0) {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  out.insert(out.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                         static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0xF1,
                         static_cast<std::uint8_t>(backgroundIndex), 0});
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
    out.insert(out.end(),
               {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  }
  return out;
}

// One frame after a delay, of palette indices (0 to 3) in the order they are
// stored (an interlaced frame's rows by pass), the LZW codes kept at three
// bits by a clear code every two pixels. transparent -1 for none.
inline void AppendGifFrame(Bytes& out, int left, int top, int width, int height, bool interlaced, int transparent,
                           const std::vector<int>& indices) {
  out.insert(out.end(), {0x21, 0xF9, 4, std::uint8_t(transparent >= 0 ? 1 : 0), 10, 0,
                         static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0), 0});
  out.insert(out.end(),
             {0x2C, static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(left >> 8),
              static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(top >> 8), static_cast<std::uint8_t>(width),
              static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(height),
              static_cast<std::uint8_t>(height >> 8), std::uint8_t(interlaced ? 0x40 : 0), 2});
  Bytes data;
  std::uint32_t bits = 0;
  int count = 0;
  const auto put = [&](int code) {
    bits |= std::uint32_t(code) << count;
    count += 3;
    while (count >= 8) {
      data.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t p = 0; p < indices.size(); ++p) {
    if (p % 2 == 0) put(4);
    put(indices[p]);
  }
  put(5);
  if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
  }
  out.push_back(0);
}

// A GIF of frames of one colour each (palette entries of 0xRRGGBB, four at
// most), looping for ever.
inline Bytes GifFrames(int width, int height, const std::vector<std::uint32_t>& palette,
                       const std::vector<int>& frameColours) {
  Bytes out = GifStart(width, height, palette);
  const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
  out.insert(out.end(), loop, loop + 19);
  for (int colour : frameColours)
    AppendGifFrame(out, 0, 0, width, height, false, -1,
                   std::vector<int>(std::size_t(width) * std::size_t(height), colour));
  out.push_back(0x3B);
  return out;
}

// The same picture with its rows stored top first, as a negative height says.
inline Bytes BmpTopDown(const Bytes& bottomUp) {
  Bytes out = bottomUp;
  const auto at32 = [&](std::size_t at) {
    return std::uint32_t(out[at]) | std::uint32_t(out[at + 1]) << 8 | std::uint32_t(out[at + 2]) << 16 |
           std::uint32_t(out[at + 3]) << 24;
  };
  const std::size_t offset = at32(10), width = at32(18), height = at32(22), bits = out[28];
  const std::size_t stride = (width * bits + 31) / 32 * 4;
  for (std::size_t y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + std::ptrdiff_t(offset + (height - 1 - y) * stride), stride,
                out.begin() + std::ptrdiff_t(offset + y * stride));
  const std::uint32_t negative = ~std::uint32_t(height) + 1;
  for (int i = 0; i < 4; ++i) out[22 + std::size_t(i)] = static_cast<std::uint8_t>(negative >> (8 * i));
  return out;
}

// A BMP by hand: a core (12-byte) or a 40-byte header with the given
// compression, palette (0xRRGGBB) and rows of rowBytes each, bottom row first.
inline Bytes BmpBuilt(int width, int height, int bits, int header, std::uint32_t compression,
                      const std::vector<std::uint32_t>& palette, const Bytes& rows) {
  const auto put = [](Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  const std::size_t entry = header == 12 ? 3 : 4, rowBytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
  const std::size_t stride = (rowBytes + 3) / 4 * 4, offset = 14 + std::size_t(header) + palette.size() * entry;
  Bytes out{'B', 'M'};
  put(out, static_cast<std::uint32_t>(offset + stride * std::size_t(height)), 4);
  put(out, 0, 4);
  put(out, static_cast<std::uint32_t>(offset), 4);
  put(out, static_cast<std::uint32_t>(header), 4);
  const int side = header == 12 ? 2 : 4;
  put(out, static_cast<std::uint32_t>(width), side);
  put(out, static_cast<std::uint32_t>(height), side);
  put(out, 1, 2);
  put(out, static_cast<std::uint32_t>(bits), 2);
  if (header != 12) {
    put(out, compression, 4);
    for (int i = 0; i < 5; ++i) put(out, 0, 4);
  }
  for (std::uint32_t colour : palette) put(out, colour, static_cast<int>(entry));  // blue, green, red (, 0)
  for (int y = 0; y < height; ++y) {
    out.insert(out.end(), rows.begin() + std::ptrdiff_t(std::size_t(y) * rowBytes),
               rows.begin() + std::ptrdiff_t(std::size_t(y + 1) * rowBytes));
    out.resize(out.size() + stride - rowBytes, 0);
  }
  return out;
}

// The header's width and height changed, the data left as it is.
inline Bytes BmpClaiming(Bytes bmp, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    bmp[18 + std::size_t(i)] = static_cast<std::uint8_t>(width >> (8 * i));
    bmp[22 + std::size_t(i)] = static_cast<std::uint8_t>(height >> (8 * i));
  }
  return bmp;
}

// A 35-byte GIF of one frame filling the canvas, whose codes give one pixel
// of red: a whole picture at 1 x 1, far too little data for a larger claim.
inline Bytes GifOnePixel(int width, int height) {
  const auto lo = [](int v) { return static_cast<std::uint8_t>(v); };
  const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8); };
  // Laid out by the GIF's blocks, one to a line.
  // clang-format off
  return {'G', 'I', 'F', '8', '9', 'a', lo(width), hi(width), lo(height), hi(height), 0x80, 0, 0,
          0xFF, 0, 0, 0, 0, 0,  // two colours: red, black
          0x2C, 0, 0, 0, 0, lo(width), hi(width), lo(height), hi(height), 0,
          2, 2, 0x44, 0x01, 0,  // codes of 3 bits: clear, 0, end
          0x3B};
  // clang-format on
}

// RGBA at 16 bits a channel, each row's values from row(y, values), the
// data deflated as it is made so that no picture-sized buffer is held.
template <typename RowMaker>
inline Bytes Png16Rgba(int width, int height, RowMaker row) {
  std::vector<std::uint16_t> values(std::size_t(width) * 4);
  Bytes raw(1 + values.size() * 2), packed;
  z_stream stream{};
  deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  std::uint8_t chunk[1 << 16];
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    if (!last) {
      row(y, values);
      raw[0] = 0;
      for (std::size_t i = 0; i < values.size(); ++i) {
        raw[1 + 2 * i] = static_cast<std::uint8_t>(values[i] >> 8);
        raw[2 + 2 * i] = static_cast<std::uint8_t>(values[i]);
      }
      stream.next_in = raw.data();
      stream.avail_in = static_cast<uInt>(raw.size());
    }
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      packed.insert(packed.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  Bytes out = PngStart(width, height, 16, 6);
  AppendPngChunk(out, "IDAT", packed);
  AppendPngChunk(out, "IEND", {});
  return out;
}

// width x height pixels of one colour, RGB or RGBA.
inline std::vector<std::uint8_t> Filled(int width, int height, std::initializer_list<std::uint8_t> pixel) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel);
  return out;
}

// A PPM or PGM: magic "P2", "P3", "P5" or "P6", a comment in the header,
// and the samples (one a pixel for grey, three for colour) as text or as
// bytes, two of them big-endian when maxValue is over 255.
inline Bytes Netpbm(const char* magic, int width, int height, int maxValue, const std::vector<std::uint16_t>& samples) {
  const std::string header = std::string(magic) + "\n# made by the tests\n" + std::to_string(width) + " " +
                             std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
  Bytes out(header.begin(), header.end());
  const bool text = magic[1] == '2' || magic[1] == '3';
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (text) {
      const std::string number = std::to_string(samples[i]) + (i % 12 == 11 ? "\n" : " ");
      out.insert(out.end(), number.begin(), number.end());
    } else {
      if (maxValue > 255) out.push_back(static_cast<std::uint8_t>(samples[i] >> 8));
      out.push_back(static_cast<std::uint8_t>(samples[i]));
    }
  }
  return out;
}

// An uncompressed TIFF of one picture in strips of rowsPerStrip rows, in
// either byte order: its samples as stored (bitsPerSample each, rows padded
// to a byte), the photometric kind (1 grey, 2 RGB, 3 palette), an extra
// sample's kind when there is one (1 alpha multiplied in, 2 alpha
// unassociated), and for a palette its 3 x 2^bits entries of 16 bits. With
// a compression other than 1 the data is the one strip, so encoded.
struct TiffLayout {
  int width = 1, height = 1;
  int samplesPerPixel = 3, bitsPerSample = 8, photometric = 2, extraSample = 0;
  int rowsPerStrip = 1 << 30;
  int compression = 1;
  bool bigEndian = false;
  std::vector<std::uint16_t> colourMap;
  Bytes data;
};

inline Bytes TiffBuilt(const TiffLayout& layout) {
  Bytes out;
  const auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = std::uint8_t(layout.bigEndian ? v >> 8 : v);
    out[at + 1] = std::uint8_t(layout.bigEndian ? v : v >> 8);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at + (layout.bigEndian ? 2 : 0), v & 0xFFFF);
    put16(at + (layout.bigEndian ? 0 : 2), v >> 16);
  };
  const auto append16 = [&](std::uint32_t v) {
    out.resize(out.size() + 2);
    put16(out.size() - 2, v);
  };
  const auto append32 = [&](std::uint32_t v) {
    out.resize(out.size() + 4);
    put32(out.size() - 4, v);
  };
  out = layout.bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
  append32(0);  // the directory's offset, written at the end
  const std::size_t dataAt = out.size();
  out.insert(out.end(), layout.data.begin(), layout.data.end());
  if (out.size() % 2) out.push_back(0);
  const int rows = layout.compression == 1 ? std::min(layout.rowsPerStrip, layout.height) : layout.height;
  const std::size_t rowBytes = (std::size_t(layout.width) * layout.samplesPerPixel * layout.bitsPerSample + 7) / 8;
  const int strips = (layout.height + rows - 1) / rows;
  // Values too long for an entry go here first.
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count;
    std::vector<std::uint32_t> values;
  };
  std::vector<std::uint32_t> offsets, counts;
  for (int s = 0; s < strips; ++s) {
    offsets.push_back(std::uint32_t(dataAt + std::size_t(s) * rows * rowBytes));
    const int stripRows = std::min(rows, layout.height - s * rows);
    counts.push_back(layout.compression == 1 ? std::uint32_t(std::size_t(stripRows) * rowBytes)
                                             : std::uint32_t(layout.data.size()));
  }
  std::vector<Entry> entries = {
      {256, 4, 1, {std::uint32_t(layout.width)}},
      {257, 4, 1, {std::uint32_t(layout.height)}},
      {258, 3, std::uint32_t(layout.samplesPerPixel),
       std::vector<std::uint32_t>(std::size_t(layout.samplesPerPixel), std::uint32_t(layout.bitsPerSample))},
      {259, 3, 1, {std::uint32_t(layout.compression)}},
      {262, 3, 1, {std::uint32_t(layout.photometric)}},
      {273, 4, std::uint32_t(strips), offsets},
      {277, 3, 1, {std::uint32_t(layout.samplesPerPixel)}},
      {278, 4, 1, {std::uint32_t(rows)}},
      {279, 4, std::uint32_t(strips), counts},
      {284, 3, 1, {1}},
  };
  if (!layout.colourMap.empty())
    entries.push_back(
        {320, 3, std::uint32_t(layout.colourMap.size()), {layout.colourMap.begin(), layout.colourMap.end()}});
  if (layout.extraSample != 0) entries.push_back({338, 3, 1, {std::uint32_t(layout.extraSample)}});
  std::vector<std::uint32_t> placed;
  for (const Entry& e : entries) {
    const std::size_t size = e.values.size() * (e.type == 3 ? 2 : 4);
    placed.push_back(std::uint32_t(out.size()));
    if (size > 4)
      for (std::uint32_t v : e.values) e.type == 3 ? append16(v) : append32(v);
  }
  if (out.size() % 2) out.push_back(0);
  put32(4, std::uint32_t(out.size()));
  append16(std::uint32_t(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    append16(e.tag);
    append16(e.type);
    append32(e.count);
    const std::size_t at = out.size();
    append32(0);
    if (e.values.size() * (e.type == 3 ? 2 : 4) > 4) put32(at, placed[i]);
    else if (e.type == 3)
      for (std::size_t v = 0; v < e.values.size(); ++v) put16(at + 2 * v, e.values[v]);
    else put32(at, e.values[0]);
  }
  append32(0);  // no further picture
  return out;
}

// A lossless WebP of RGBA pixels, exact to the byte.
inline Bytes WebpLossless(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
  Bytes out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

// A lossy WebP of RGB pixels.
inline Bytes WebpLossy(int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::uint8_t* encoded = nullptr;
  const std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 90, &encoded);
  Bytes out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

// An animated WebP of opaque frames filling the canvas, one colour
// (0xRRGGBB) each, losslessly.
inline Bytes WebpAnimated(int width, int height, const std::vector<std::uint32_t>& colours) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (std::uint32_t colour : colours) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPPictureAlloc(&picture);
    for (int i = 0; i < width * height; ++i) picture.argb[i] = 0xFF000000u | colour;
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

}  // namespace kelmarin::testing
