// BMP pictures, decoded here: the core header and the Windows headers of
// 40 to 124 bytes, 1, 4 and 8 bits a pixel through a palette, 24 bits, and
// 16 or 32 bits through channel masks (an alpha mask included; a picture
// whose alpha is zero throughout is taken as opaque). Rows stored bottom
// first, or top first when the height is negative. Straight into the
// picture's pixels, so that the only picture-sized memory is the result;
// a file shorter than its rows is refused, not padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmarin::bmp {

enum class Failure {
  None,
  Damaged,      // damaged or cut short
  Compressed,   // run-length or embedded JPEG or PNG data, which this does not read
  OutOfMemory,  // the system refused the result's memory
};

// width x height pixels of 0xRRGGBB, row after row from the top, into
// pixels (resized to fit), any alpha laid over background. The caller has
// checked the header's size against its limit.
Failure Decode(const std::uint8_t* bytes, std::size_t length, std::uint32_t background,
               std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace kelmarin::bmp
