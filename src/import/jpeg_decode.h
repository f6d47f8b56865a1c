// JPEG pictures through libjpeg-turbo, the decoder Debian keeps fuzzed: any
// colour space it reads (grey, YCbCr, RGB, CMYK and YCCK, the Adobe
// inverted CMYK included) to 0xRRGGBB, with the size known before decoding.
// A hostile file is bounded here: each scan walks every block of the
// components it covers, however little data it holds, so a small file of
// many scans would take minutes. The scans may walk the picture's blocks
// kMaxPasses times over in all, and be kMaxScans at most; the decoder's own
// working memory is capped by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::jpeg {

// The usual progressive scans walk the picture's blocks 4.7 to 5.3 times over.
inline constexpr int kMaxPasses = 10;
// Ten scans are usual; no encoder writes more than a few dozen.
inline constexpr int kMaxScans = 100;

enum class Failure {
  None,
  Damaged,       // not a JPEG this reads, damaged, or cut short
  TooManyScans,  // more than kMaxScans, or more blocks than kMaxPasses times the picture's
  OverBudget,    // needs more working memory than it was given
  OutOfMemory,   // the system refused an allocation
};

// The size from the header.
Failure ReadSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height);

// width x height pixels, row after row, into pixels (resized to fit). The
// decoder may use up to workingMemory bytes besides the pixels.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::size_t workingMemory,
               std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kelmarin::jpeg
