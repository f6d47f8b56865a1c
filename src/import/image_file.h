// Picture files in memory: PNG, GIF (its first frame), JPEG, BMP, PPM and
// PGM, TIFF (its first picture) and WebP (an animation's first frame),
// recognised by their content, checked for size before they are decoded,
// and decoded to 0xRRGGBB pixels with any transparency laid over a
// background colour. The decoding is libjpeg-turbo's (JPEG), libpng's
// (PNG), libtiff's (TIFF), libwebp's (WebP) and this folder's own (GIF,
// BMP, PPM, PGM); this unit owns the table of the formats, what is
// accepted, the bounds on time and memory, and the messages: no decoder's
// own reason reaches the user.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelmarin {

enum class ImageFormat { Png, Gif, Jpeg, Bmp, Ppm, Pgm, Tiff, Webp };

// "PNG", "GIF", "JPEG", "BMP", "PPM", "PGM", "TIFF" or "WebP".
const char* ImageFormatName(ImageFormat format);

// Every format's name as a list reads: "PNG, GIF, ... or WebP", for the
// messages and help texts that name what is read.
const std::string& ImageFormatList();

// The format by the file's first bytes, whatever its name.
std::optional<ImageFormat> DetectImageFormat(std::span<const std::uint8_t> bytes);

// Larger pictures are refused before their pixels are decoded.
inline constexpr std::uint64_t kMaxImagePixels = 40'000'000;

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row after row
};

// false, with error saying why (one line, no file name), when the bytes are
// not a picture this reads, are damaged or cut short, or are too large.
bool DecodeImage(std::span<const std::uint8_t> bytes, std::uint32_t background, DecodedImage& image,
                 std::string& error);

}  // namespace kelmarin
