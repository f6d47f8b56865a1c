// The one translation unit that compiles stb_image, for BMP only, from
// memory; built without this project's warnings, as the
// library's code is not ours to change.
#pragma once

#include <cstdint>

namespace kelmarin::stb {

// RGBA, 4 bytes a pixel, to be released with Free; nullptr on failure.
std::uint8_t* LoadRgba(const std::uint8_t* bytes, int length, int& width, int& height);
void Free(std::uint8_t* pixels);
// stb_image's reason for the last failure.
const char* FailureReason();

}  // namespace kelmarin::stb
