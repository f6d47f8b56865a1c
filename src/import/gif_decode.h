// GIF pictures, the first frame only, decoded here: the frame's LZW codes
// straight into the picture's pixels, so that the only picture-sized memory
// is the result. A frame whose codes end before its last pixel is refused
// as cut short, not padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::gif {

enum class Failure {
  None,
  Damaged,      // damaged or cut short
  OutOfMemory,  // the system refused the result's memory
};

// The canvas of width x height pixels of 0xRRGGBB into pixels (resized to
// fit): outside the first frame the global palette's background colour when
// the file names one (an index above 0), else the background given; the
// frame's transparent colour is the background given too. The caller has
// checked the header's size against its limit.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background,
               std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kelmarin::gif
