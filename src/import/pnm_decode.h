// PPM and PGM pictures (the portable pixmap and greymap), decoded here: the
// binary kinds (P6, P5) and the plain-text ones (P3, P2), of any maximum
// sample value from 1 to 65535, each sample scaled to 8 bits. The first
// picture of a file is read; anything after it is left alone. Straight into
// the picture's pixels, so that the only picture-sized memory is the
// result; a file too short for its samples is refused before that memory
// is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::pnm {

enum class Failure {
  None,
  Damaged,      // a header or a sample that is not as the format has it, or cut short
  OutOfMemory,  // the system refused the result's memory
};

// The size the header gives; Damaged when the header is not all there or
// not well formed.
Failure ReadSize(const std::uint8_t* bytes, std::size_t length, std::uint64_t& width, std::uint64_t& height);

// width x height pixels of 0xRRGGBB, row after row, into pixels (resized to
// fit). The caller has checked the header's size against its limit.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::vector<std::uint32_t>& pixels, int& width,
               int& height);

}  // namespace kelmarin::pnm
