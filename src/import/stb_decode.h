// The one translation unit that compiles stb_image, for PNG, GIF and BMP
// only, from memory; built without this project's warnings, as the
// library's code is not ours to change.
#pragma once

#include <cstdint>

namespace kelmarin::stb {

// The size and channel count from the header, without decoding; false when unreadable.
bool Info(const std::uint8_t* bytes, int length, int& width, int& height);
// RGBA, 4 bytes a pixel, to be released with Free; nullptr on failure.
std::uint8_t* LoadRgba(const std::uint8_t* bytes, int length, int& width, int& height);
void Free(std::uint8_t* pixels);
// stb_image's reason for the last failure.
const char* FailureReason();

}  // namespace kelmarin::stb
