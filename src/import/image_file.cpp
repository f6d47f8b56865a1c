#include "import/image_file.h"

#include <climits>
#include <cstring>

#include "import/jpeg_decode.h"
#include "import/stb_decode.h"

namespace kelmarin {
namespace {

std::string SizeRefusal(std::uint64_t width, std::uint64_t height) {
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels; pictures of up to 40 million pixels are read";
}

// RGBA laid over the background, into the picture.
void Composite(const std::uint8_t* rgba, int width, int height, std::uint32_t background, DecodedImage& image) {
  image.width = width;
  image.height = height;
  image.pixels.resize(std::size_t(width) * std::size_t(height));
  const std::uint32_t back[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t* p = rgba + 4 * i;
    const std::uint32_t alpha = p[3];
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) rgb = rgb << 8 | (p[c] * alpha + back[c] * (255 - alpha) + 127) / 255;
    image.pixels[i] = rgb;
  }
}

// JPEG through libjpeg-turbo: stb_image 2.27 of Debian 12 writes past its
// Huffman tables on a table of more than 256 codes.
bool DecodeJpeg(std::span<const std::uint8_t> bytes, std::uint32_t background, DecodedImage& image,
                std::string& error) {
  int width = 0, height = 0;
  std::string reason;
  if (!jpeg::ReadSize(bytes.data(), bytes.size(), width, height, reason)) {
    error = "the JPEG file is damaged or cut short (" + reason + ")";
    return false;
  }
  if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) > kMaxImagePixels) {
    error = SizeRefusal(std::uint64_t(width), std::uint64_t(height));
    return false;
  }
  std::vector<std::uint8_t> rgba;
  if (!jpeg::Decode(bytes.data(), bytes.size(), width, height, rgba, reason)) {
    error = "the JPEG file is damaged or cut short (" + reason + ")";
    return false;
  }
  Composite(rgba.data(), width, height, background, image);
  return true;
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
    case ImageFormat::Jpeg:
      return false;  // the decoder reads it
  }
  return false;
}

}  // namespace

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Gif:
      return "GIF";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Bmp:
      return "BMP";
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
  if (HeaderSize(bytes, *format, headerWidth, headerHeight) && headerWidth * headerHeight > kMaxImagePixels) {
    error = SizeRefusal(headerWidth, headerHeight);
    return false;
  }
  if (*format == ImageFormat::Jpeg) return DecodeJpeg(bytes, background, image, error);
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0;
  if (!stb::Info(bytes.data(), length, width, height)) {
    // stb_image tries every format's header here, so its last reason may be another format's.
    error = "the " + name + " file is damaged or cut short";
    return false;
  }
  const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
  if (width <= 0 || height <= 0 || count > kMaxImagePixels) {
    error = SizeRefusal(std::uint64_t(width), std::uint64_t(height));
    return false;
  }
  std::uint8_t* rgba = stb::LoadRgba(bytes.data(), length, width, height);
  if (rgba == nullptr) {
    const std::string reason = stb::FailureReason();
    if (reason == "outofmem")
      error = "there is not enough memory to decode the " + name + " picture";
    else
      error = "the " + name + " file is damaged or cut short (" + reason + ")";
    return false;
  }
  Composite(rgba, width, height, background, image);
  stb::Free(rgba);
  return true;
}

}  // namespace kelmarin
