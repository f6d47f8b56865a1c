// JPEG pictures through libjpeg-turbo, the decoder Debian keeps fuzzed: any
// colour space it reads (grey, YCbCr, RGB, CMYK and YCCK, the Adobe
// inverted CMYK included) to RGBA, with the size known before decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelmarin::jpeg {

// The size from the header; false with reason when it cannot be read.
bool ReadSize(const std::uint8_t* bytes, std::size_t length, int& width, int& height, std::string& reason);

// RGBA, 4 bytes a pixel; false with reason when the data is damaged or cut
// short (libjpeg's warning that the data ended early counts as damage).
bool Decode(const std::uint8_t* bytes, std::size_t length, int& width, int& height, std::vector<std::uint8_t>& rgba,
            std::string& reason);

}  // namespace kelmarin::jpeg
