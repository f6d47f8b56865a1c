// Encoding a canvas as PNG through libpng: a 4-bit palette image when the
// picture has at most 16 colours (every picture of a screen has), 8-bit RGB
// otherwise. Either way a reader gets back exactly the canvas's colours.
#pragma once

#include <cstdint>
#include <vector>

#include "display/render.h"

namespace kelmarin::cli {

// false when libpng fails (out of memory); png then holds nothing useful.
bool EncodePng(const Canvas& canvas, std::vector<std::uint8_t>& png);

}  // namespace kelmarin::cli
