// WebP pictures through libwebp: lossy and lossless, with or without alpha;
// of an animation its first frame, composed on its canvas by libwebp's
// animation decoder. A still picture is decoded straight into the
// picture's pixels; an animation's canvas is copied out of the decoder's
// own, so it holds three pictures' worth while it decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::webp {

enum class Failure {
  None,
  Damaged,      // damaged or cut short
  OverBudget,   // an animation's canvases, or a lossless picture's own buffer, over the working memory given
  OutOfMemory,  // the system refused the memory
};

// The canvas size; Damaged when the headers are not all there.
Failure ReadSize(const std::uint8_t* bytes, std::size_t length, std::uint64_t& width, std::uint64_t& height);

// width x height pixels of 0xRRGGBB, row after row, into pixels (resized to
// fit), any alpha laid over background. working bounds the memory beyond
// the file and the result that decoding may take. The caller has checked
// the size against its limit.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background, std::uint64_t working,
               std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kelmarin::webp
