// TIFF pictures through libtiff: the first picture of the file, of any kind
// libtiff's RGBA reader takes (grey, palette, RGB, CMYK, YCbCr, CIELab; 1 to
// 16 bits a sample; strips or tiles; any compression the library has), any
// alpha laid over a background. libtiff is loaded the first time a TIFF is
// decoded, so that a program that never meets one does not load it and the
// many libraries it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::tiff {

enum class Failure {
  None,
  Damaged,      // damaged or cut short
  TooLarge,     // the size given is over the pixel limit, or has no pixels
  Unsupported,  // a kind of picture libtiff's RGBA reader does not take
  OverBudget,   // decoding would need more working memory than given
  OutOfMemory,  // the system refused the result's memory
  NoLibrary,    // libtiff could not be loaded
};

// width x height pixels of 0xRRGGBB, row after row from the top, into
// pixels (resized to fit). The size is read first and, when it has no
// pixels or more than maxPixels, the result is TooLarge with width and
// height set to it. budget bounds what the decode may hold at once, the
// file and the result included.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background, std::uint64_t maxPixels,
               std::uint64_t budget, std::vector<std::uint32_t>& pixels, std::uint64_t& width, std::uint64_t& height);

}  // namespace kelmarin::tiff
