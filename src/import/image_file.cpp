#include "import/image_file.h"

#include <climits>
#include <cstring>

#include "import/stb_decode.h"

namespace kelmarin {
namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, const char* signature, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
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
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0;
  if (!stb::Info(bytes.data(), length, width, height)) {
    error = "the " + name + " file is damaged or cut short (" + stb::FailureReason() + ")";
    return false;
  }
  const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
  if (width <= 0 || height <= 0 || count > kMaxImagePixels) {
    error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; pictures of up to 40 million pixels are read";
    return false;
  }
  std::uint8_t* rgba = stb::LoadRgba(bytes.data(), length, width, height);
  if (rgba == nullptr) {
    const std::string reason = stb::FailureReason();
    if (reason == "outofmem")
      error = "there is not enough memory to decode the " + name + " picture";
    else if (*format == ImageFormat::Png && reason == "16-bit")
      error = "the PNG has 16 bits a channel in a layout that is not read";
    else
      error = "the " + name + " file is damaged or cut short (" + reason + ")";
    return false;
  }
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(count));
  const std::uint32_t back[3] = {(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint8_t* p = rgba + 4 * i;
    const std::uint32_t alpha = p[3];
    std::uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t mixed = (p[c] * alpha + back[c] * (255 - alpha) + 127) / 255;
      rgb = rgb << 8 | mixed;
    }
    image.pixels[i] = rgb;
  }
  stb::Free(rgba);
  return true;
}

}  // namespace kelmarin
