#include "import/image_file.h"

#include <climits>
#include <cstring>

#include "import/bmp_decode.h"
#include "import/gif_decode.h"
#include "import/jpeg_decode.h"
#include "import/png_decode.h"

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
    case jpeg::Failure::OverBudget:
      error =
          "the JPEG picture needs more than " + std::to_string(kDecodeBudget / 1'000'000) + " MB of memory to decode";
      return false;
    case jpeg::Failure::OutOfMemory: error = NoMemory("JPEG"); return false;
    case jpeg::Failure::Damaged: break;
  }
  error = Damaged("JPEG");
  return false;
}

// The PNG, GIF and BMP decoders answer alike.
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
    case ImageFormat::Jpeg: return false;  // the decoder reads it
  }
  return false;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Gif: return "GIF";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::Bmp: return "BMP";
  }
  return "picture";
}

std::optional<ImageFormat> DetectImageFormat(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
  if (StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6)) return ImageFormat::Gif;
  if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
  // "BM" alone is too weak a sign: the header's own size field must be one of BMP's.
  if (StartsWith(bytes, "BM", 2) && bytes.size() >= 18) {
    const std::uint32_t header = bytes[14] | bytes[15] << 8 | bytes[16] << 16 | std::uint32_t(bytes[17]) << 24;
    if (header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124)
      return ImageFormat::Bmp;
  }
  return std::nullopt;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, std::uint32_t background, DecodedImage& image,
                 std::string& error) {
  const std::optional<ImageFormat> format = DetectImageFormat(bytes);
  if (!format) {
    error = "not a PNG, GIF, JPEG or BMP picture";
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
