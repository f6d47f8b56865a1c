// Picture files built in memory for the reader's tests: PNG, JPEG and BMP
// through stb_image_write, a 16-bit PNG and a header-only PNG chunk by
// chunk, a CMYK JPEG through libjpeg, and a two-frame GIF by hand.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <stb/stb_image_write.h>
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

// CMYK, 4 bytes a pixel, as libjpeg writes it (with the Adobe marker).
inline Bytes JpegCmyk(int width, int height, const std::vector<std::uint8_t>& cmyk) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + std::size_t(info.next_scanline) * std::size_t(width) * 4);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// A GIF of frames of one colour each (palette entries of 0xRRGGBB, four at
// most), the LZW codes kept at three bits by a clear code every two pixels.
inline Bytes GifFrames(int width, int height, const std::vector<std::uint32_t>& palette,
                       const std::vector<int>& frameColours) {
  Bytes out{'G', 'I', 'F', '8', '9', 'a'};
  out.insert(out.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                         static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0xF1, 0, 0});
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t c = i < int(palette.size()) ? palette[std::size_t(i)] : 0;
    out.insert(out.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  }
  // Loop for ever (the animation extension), then each frame after a delay.
  const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
  out.insert(out.end(), loop, loop + 19);
  for (int colour : frameColours) {
    out.insert(out.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0, 2});
    std::vector<int> codes;
    for (int p = 0; p < width * height; ++p) {
      if (p % 2 == 0) codes.push_back(4);
      codes.push_back(colour);
    }
    codes.push_back(5);
    Bytes data;
    std::uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
      bits |= std::uint32_t(code) << count;
      count += 3;
      while (count >= 8) {
        data.push_back(static_cast<std::uint8_t>(bits));
        bits >>= 8;
        count -= 8;
      }
    }
    if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - at);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

// width x height pixels of one colour, RGB or RGBA.
inline std::vector<std::uint8_t> Filled(int width, int height, std::initializer_list<std::uint8_t> pixel) {
  std::vector<std::uint8_t> out;
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel);
  return out;
}

}  // namespace kelmarin::testing
