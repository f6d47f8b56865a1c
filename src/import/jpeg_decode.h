// JPEG pictures through libjpeg-turbo, the decoder Debian keeps fuzzed: any
// colour space it reads (grey, YCbCr, RGB, CMYK and YCCK, the Adobe
// inverted CMYK included) to 0xRRGGBB, with the size known before decoding.
// A hostile file is bounded here: at most kMaxScans scans (each scan of a
// progressive picture walks every block of the picture again, so a small
// file of many scans would otherwise take minutes), and the decoder's own
// working memory capped by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::jpeg {

// Ten is usual for a progressive picture; no encoder writes more than a few dozen.
inline constexpr int kMaxScans = 100;

enum class Failure {
  None,
  Damaged,        // not a JPEG this reads, damaged, or cut short
  TooManyScans,   // more than kMaxScans
  OverBudget,     // needs more working memory than it was given
  OutOfMemory,    // the system refused an allocation
};

// The size from the header.
Failure ReadSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height);

// width x height pixels, row after row, into pixels (resized to fit). The
// decoder may use up to workingMemory bytes besides the pixels.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::size_t workingMemory,
               std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kelmarin::jpeg
