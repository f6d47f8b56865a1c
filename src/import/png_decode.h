// PNG pictures through libpng, row by row: every colour type and depth to
// RGBA (16-bit channels cut to their high byte as each row comes in), laid
// over a background, so that the only picture-sized memory is the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::png {

enum class Failure {
  None,
  Damaged,      // damaged or cut short, a checksum wrong, or no IEND
  OutOfMemory,  // the system refused the result's memory
};

// width x height pixels of 0xRRGGBB, row after row, into pixels (resized to
// fit). The caller has checked the header's size against its limit.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background,
               std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kelmarin::png
