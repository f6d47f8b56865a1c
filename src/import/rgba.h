// The readers' pixels: their memory taken without an exception, and RGBA
// bytes laid over a background colour, into 0xRRGGBB. A reader decodes RGBA straight into the memory of
// its 0xRRGGBB pixels (four bytes each either way) and then lays it over in
// place, so that no second copy of a large picture is ever held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace kelmarin {

// count pixels of value, or false (nothing thrown) when the system has not the memory.
inline bool AllocatePixels(std::vector<std::uint32_t>& pixels, std::size_t count, std::uint32_t value = 0) noexcept {
  try {
    pixels.assign(count, value);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// One pixel's red, green, blue and alpha over the background. Most pixels
// are opaque, and take no arithmetic.
inline std::uint32_t OverBackground(const std::uint8_t* rgba, std::uint32_t background) {
  const std::uint32_t alpha = rgba[3];
  if (alpha == 255) return std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 | rgba[2];
  std::uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t back = (background >> (16 - 8 * c)) & 0xFF;
    rgb = rgb << 8 | (rgba[c] * alpha + back * (255 - alpha) + 127) / 255;
  }
  return rgb;
}

// count pixels whose memory holds RGBA bytes, turned into 0xRRGGBB where they lie.
inline void LayOverInPlace(std::uint32_t* pixels, std::size_t count, std::uint32_t background) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t rgba[4];
    std::memcpy(rgba, &pixels[i], 4);
    pixels[i] = OverBackground(rgba, background);
  }
}

}  // namespace kelmarin
