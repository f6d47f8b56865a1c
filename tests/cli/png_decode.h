// Reading a PNG back with libpng, independently of how it was written: its
// pixels as 0xFFRRGGBB (the layout of a Canvas) and the form of its header.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace kelmarin::testing {

struct DecodedPng {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitDepth = 0;    // from the header
  int colourType = 0;  // PNG_COLOR_TYPE_*
  std::vector<std::uint32_t> pixels;
};

inline DecodedPng DecodePngBytes(const Bytes& bytes) {
  DecodedPng decoded;
  if (bytes.size() < 26) return decoded;
  // IHDR is the first chunk: width, height, then bit depth and colour type.
  decoded.bitDepth = bytes[24];
  decoded.colourType = bytes[25];
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded;
  image.format = PNG_FORMAT_BGRA;  // bytes B, G, R, A: 0xAARRGGBB read as a little-endian word
  std::vector<std::uint8_t> raw(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, raw.data(), 0, nullptr)) {
    png_image_free(&image);
    return decoded;
  }
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.pixels.resize(raw.size() / 4);
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i)
    decoded.pixels[i] = std::uint32_t{raw[4 * i]} | std::uint32_t{raw[4 * i + 1]} << 8 |
                        std::uint32_t{raw[4 * i + 2]} << 16 | std::uint32_t{raw[4 * i + 3]} << 24;
  decoded.ok = true;
  return decoded;
}

inline DecodedPng DecodePngFile(const std::string& path) { return DecodePngBytes(ReadBytes(path)); }

}  // namespace kelmarin::testing
