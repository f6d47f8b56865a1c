// Encoding a canvas as PNG through Qt's image writer.
#pragma once

#include <cstdint>
#include <vector>

#include "display/render.h"

namespace kelmarin::cli {

bool EncodePng(const Canvas& canvas, std::vector<std::uint8_t>& png);

}  // namespace kelmarin::cli
