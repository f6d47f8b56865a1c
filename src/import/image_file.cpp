#include "import/image_file.h"

#include <array>
#include <climits>
#include <cstring>

#include "import/bmp_decode.h"
#include "import/gif_decode.h"
#include "import/jpeg_decode.h"
#include "import/png_decode.h"
#include "import/pnm_decode.h"
#include "import/tiff_decode.h"
#include "import/webp_decode.h"

namespace kelmarin {
namespace {

std::string SizeRefusal(std::uint64_t width, std::uint64_t height) {
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; pictures of up to 40 million pixels are read";
}

// What a decode may hold at once, the file's bytes and the picture's pixels
// included: a progressive JPEG keeps every coefficient until its last scan.
constexpr std::uint64_t kDecodeBudget = 300'000'000;

std::string Damaged(const std::string& name) { return "the " + name + " file is damaged or cut short"; }
std::string NoMemory(const std::string& name) {
  return "there is not enough memory to decode the " + name + " picture";
}

std::string OverBudget(const std::string& name) {
  return "the " + name + " picture needs more than " + std::to_string(kDecodeBudget / 1'000'000) +
         " MB of memory to decode";
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedImage& image, std::string& error) {
  int width = 0, height = 0;
  if (jpeg::ReadSize(bytes.data(), bytes.size(), width, height) != jpeg::Failure::None) {
    error = Damaged("JPEG");
    return false;
  }
  const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
  if (width <= 0 || height <= 0 || count > kMaxImagePixels) {
    error = SizeRefusal(std::uint64_t(width), std::uint64_t(height));
    return false;
  }
  const std::uint64_t held = 4 * count + bytes.size();
  const std::size_t working = held < kDecodeBudget ? std::size_t(kDecodeBudget - held) : 1;
  switch (jpeg::Decode(bytes.data(), bytes.size(), working, image.pixels, width, height)) {
    case jpeg::Failure::None:
      image.width = width;
      image.height = height;
      return true;
    case jpeg::Failure::TooManyScans:
      error = "the JPEG file has too many scans: more than " + std::to_string(jpeg::kMaxScans) + ", or more than " +
              std::to_string(jpeg::kMaxPasses) + " passes over the picture";
      return false;
    case jpeg::Failure::OverBudget: error = OverBudget("JPEG"); return false;
    case jpeg::Failure::OutOfMemory: error = NoMemory("JPEG"); return false;
    case jpeg::Failure::Damaged: break;
  }
  error = Damaged("JPEG");
  return false;
}

bool DecodeTiff(std::span<const std::uint8_t> bytes, std::uint32_t background, DecodedImage& image,
                std::string& error) {
  std::uint64_t width = 0, height = 0;
  switch (tiff::Decode(bytes.data(), bytes.size(), background, kMaxImagePixels, kDecodeBudget, image.pixels, width,
                       height)) {
    case tiff::Failure::None:
      image.width = static_cast<int>(width);
      image.height = static_cast<int>(height);
      return true;
    case tiff::Failure::TooLarge: error = SizeRefusal(width, height); return false;
    case tiff::Failure::Unsupported:
      error = "the TIFF file holds a kind of picture that is not read, such as one of floating-point samples";
      return false;
    case tiff::Failure::OverBudget: error = OverBudget("TIFF"); return false;
    case tiff::Failure::OutOfMemory: error = NoMemory("TIFF"); return false;
    case tiff::Failure::NoLibrary: error = "TIFF pictures cannot be read: libtiff could not be loaded"; return false;
    case tiff::Failure::Damaged: break;
  }
  error = Damaged("TIFF");
  return false;
}

bool DecodeWebp(std::span<const std::uint8_t> bytes, std::uint32_t background, DecodedImage& image,
                std::string& error) {
  // The caller has read the size from the headers and checked it.
  std::uint64_t w = 0, h = 0;
  webp::ReadSize(bytes.data(), bytes.size(), w, h);
  const std::uint64_t held = 4 * w * h + bytes.size();
  int width = 0, height = 0;
  const std::uint64_t working = held < kDecodeBudget ? kDecodeBudget - held : 0;
  switch (webp::Decode(bytes.data(), bytes.size(), background, working, image.pixels, width, height)) {
    case webp::Failure::None:
      image.width = width;
      image.height = height;
      return true;
    case webp::Failure::OverBudget: error = OverBudget("WebP"); return false;
    case webp::Failure::OutOfMemory: error = NoMemory("WebP"); return false;
    case webp::Failure::Damaged: break;
  }
  error = Damaged("WebP");
  return false;
}

// The PNG, GIF, BMP and PPM/PGM decoders answer alike.
template <typename Failure>
bool Answer(Failure failure, int width, int height, const std::string& name, DecodedImage& image, std::string& error) {
  if (failure == Failure::None) {
    image.width = width;
    image.height = height;
    return true;
  }
  error = failure == Failure::OutOfMemory ? NoMemory(name) : Damaged(name);
  return false;
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char* signature, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

std::uint32_t BigEndian16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 8 | b[at + 1];
}
std::uint32_t LittleEndian16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t BigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return BigEndian16(b, at) << 16 | BigEndian16(b, at + 2);
}
std::uint32_t LittleEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return LittleEndian16(b, at) | LittleEndian16(b, at + 2) << 16;
}

bool IsPng(std::span<const std::uint8_t> b) { return StartsWith(b, "\x89PNG\r\n\x1a\n", 8); }
bool IsGif(std::span<const std::uint8_t> b) { return StartsWith(b, "GIF87a", 6) || StartsWith(b, "GIF89a", 6); }
bool IsJpeg(std::span<const std::uint8_t> b) { return StartsWith(b, "\xFF\xD8\xFF", 3); }
// "BM" alone is too weak a sign: the header's own size field must be one of BMP's.
bool IsBmp(std::span<const std::uint8_t> b) {
  if (!StartsWith(b, "BM", 2) || b.size() < 18) return false;
  const std::uint32_t header = LittleEndian32(b, 14);
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124;
}
// "P6" or "P3" (PPM), "P5" or "P2" (PGM), then a blank and a digit or a
// comment: two letters alone would match too much text.
bool IsNetpbm(std::span<const std::uint8_t> b, std::uint8_t binary, std::uint8_t text) {
  if (b.size() < 4 || b[0] != 'P' || (b[1] != binary && b[1] != text)) return false;
  const std::uint8_t blank = b[2], next = b[3];
  const bool isBlank = blank == ' ' || blank == '\t' || blank == '\n' || blank == '\r';
  const bool nextOk =
      (next >= '0' && next <= '9') || next == '#' || next == ' ' || next == '\t' || next == '\n' || next == '\r';
  return isBlank && nextOk;
}
bool IsPpm(std::span<const std::uint8_t> b) { return IsNetpbm(b, '6', '3'); }
bool IsPgm(std::span<const std::uint8_t> b) { return IsNetpbm(b, '5', '2'); }
// Classic TIFF and BigTIFF, in either byte order.
bool IsTiff(std::span<const std::uint8_t> b) {
  return StartsWith(b, "II*\0", 4) || StartsWith(b, "MM\0*", 4) || StartsWith(b, "II+\0", 4) ||
         StartsWith(b, "MM\0+", 4);
}
bool IsWebp(std::span<const std::uint8_t> b) {
  return StartsWith(b, "RIFF", 4) && b.size() >= 12 && std::memcmp(b.data() + 8, "WEBP", 4) == 0;
}

// The formats read, in the order messages name them, each with its name in
// messages and how its content is told.
struct PictureFormat {
  ImageFormat format;
  const char* name;
  bool (*recognise)(std::span<const std::uint8_t> bytes);
};
constexpr std::array<PictureFormat, 8> kPictureFormats{{
    {ImageFormat::Png, "PNG", IsPng},
    {ImageFormat::Gif, "GIF", IsGif},
    {ImageFormat::Jpeg, "JPEG", IsJpeg},
    {ImageFormat::Bmp, "BMP", IsBmp},
    {ImageFormat::Ppm, "PPM", IsPpm},
    {ImageFormat::Pgm, "PGM", IsPgm},
    {ImageFormat::Tiff, "TIFF", IsTiff},
    {ImageFormat::Webp, "WebP", IsWebp},
}};

// The size the file's header gives, read here so that a picture too large
// to decode is refused naming it. false when the header is not all there.
bool HeaderSize(std::span<const std::uint8_t> b, ImageFormat format, std::uint64_t& width, std::uint64_t& height) {
  switch (format) {
    case ImageFormat::Png:
      if (b.size() < 24) return false;
      width = BigEndian32(b, 16);
      height = BigEndian32(b, 20);
      return true;
    case ImageFormat::Gif:
      if (b.size() < 10) return false;
      width = LittleEndian16(b, 6);
      height = LittleEndian16(b, 8);
      return true;
    case ImageFormat::Bmp: {
      if (b.size() < 26) return false;
      if (LittleEndian32(b, 14) == 12) {
        width = LittleEndian16(b, 18);
        height = LittleEndian16(b, 20);
        return true;
      }
      const auto w = static_cast<std::int32_t>(LittleEndian32(b, 18));
      const auto h = static_cast<std::int32_t>(LittleEndian32(b, 22));
      // A negative height is a picture stored top row first.
      width = static_cast<std::uint64_t>(w < 0 ? -std::int64_t(w) : w);
      height = static_cast<std::uint64_t>(h < 0 ? -std::int64_t(h) : h);
      return true;
    }
    case ImageFormat::Ppm:
    case ImageFormat::Pgm: return pnm::ReadSize(b.data(), b.size(), width, height) == pnm::Failure::None;
    case ImageFormat::Webp: return webp::ReadSize(b.data(), b.size(), width, height) == webp::Failure::None;
    case ImageFormat::Jpeg:
    case ImageFormat::Tiff: return false;  // the decoder reads it
  }
  return false;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
  for (const PictureFormat& row : kPictureFormats)
    if (row.format == format) return row.name;
  return "picture";
}

const std::string& ImageFormatList() {
  static const std::string list = [] {
    std::string text;
    for (std::size_t i = 0; i < kPictureFormats.size(); ++i) {
      if (i > 0) text += i + 1 == kPictureFormats.size() ? " or " : ", ";
      text += kPictureFormats[i].name;
    }
    return text;
  }();
  return list;
}

std::optional<ImageFormat> DetectImageFormat(std::span<const std::uint8_t> bytes) {
  for (const PictureFormat& row : kPictureFormats)
    if (row.recognise(bytes)) return row.format;
  return std::nullopt;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, std::uint32_t background, DecodedImage& image,
                 std::string& error) {
  const std::optional<ImageFormat> format = DetectImageFormat(bytes);
  if (!format) {
    error = "not a " + ImageFormatList() + " picture";
    return false;
  }
  const std::string name = ImageFormatName(*format);
  if (bytes.size() > std::size_t(INT_MAX)) {
    error = "the " + name + " file is too large to read";
    return false;
  }
  std::uint64_t headerWidth = 0, headerHeight = 0;
  const bool header = HeaderSize(bytes, *format, headerWidth, headerHeight);
  if (header && headerWidth * headerHeight > kMaxImagePixels) {
    error = SizeRefusal(headerWidth, headerHeight);
    return false;
  }
  switch (*format) {
    case ImageFormat::Jpeg: return DecodeJpeg(bytes, image, error);
    case ImageFormat::Png: {
      int width = 0, height = 0;
      const auto failure = png::Decode(bytes.data(), bytes.size(), background, image.pixels, width, height);
      return Answer(failure, width, height, name, image, error);
    }
    case ImageFormat::Gif: {
      if (header && (headerWidth == 0 || headerHeight == 0)) {
        error = SizeRefusal(headerWidth, headerHeight);
        return false;
      }
      int width = 0, height = 0;
      const auto failure = gif::Decode(bytes.data(), bytes.size(), background, image.pixels, width, height);
      return Answer(failure, width, height, name, image, error);
    }
    case ImageFormat::Ppm:
    case ImageFormat::Pgm: {
      if (!header) {
        error = Damaged(name);
        return false;
      }
      if (headerWidth == 0 || headerHeight == 0) {
        error = SizeRefusal(headerWidth, headerHeight);
        return false;
      }
      int width = 0, height = 0;
      const auto failure = pnm::Decode(bytes.data(), bytes.size(), image.pixels, width, height);
      return Answer(failure, width, height, name, image, error);
    }
    case ImageFormat::Tiff: return DecodeTiff(bytes, background, image, error);
    case ImageFormat::Webp: return DecodeWebp(bytes, background, image, error);
    case ImageFormat::Bmp: break;
  }
  if (header && (headerWidth == 0 || headerHeight == 0)) {
    error = SizeRefusal(headerWidth, headerHeight);
    return false;
  }
  int width = 0, height = 0;
  const bmp::Failure failure = bmp::Decode(bytes.data(), bytes.size(), background, image.pixels, width, height);
  if (failure == bmp::Failure::Compressed) {
    error = "the BMP file is compressed, which is not read; save it uncompressed";
    return false;
  }
  return Answer(failure, width, height, name, image, error);
}

}  // namespace kelmarin
