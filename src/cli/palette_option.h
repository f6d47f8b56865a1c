// The --palette option that import and render share: a palette's name or
// its 15 colours, checked when the command line is read.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "display/palette.h"

namespace kelmarin::cli {

inline CLI::Validator PaletteCheck() {
  return CLI::Validator(
      [](std::string& text) {
        ScreenPalette palette{};
        std::string error;
        return ParsePalette(text, palette, error) ? std::string() : error;
      },
      "PALETTE");
}

// The palette of a checked option's text.
inline ScreenPalette PaletteOf(const std::string& text) {
  ScreenPalette palette = EditorPalette();
  std::string error;
  ParsePalette(text, palette, error);
  return palette;
}

}  // namespace kelmarin::cli
