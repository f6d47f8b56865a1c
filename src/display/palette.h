// The colours a screen is seen in. A palette holds the 15 distinct colours
// a screen can show: index 0 black (bright black is black), 1-7 colours 1-7
// at the normal level, 8-14 the same at the bright level. Importing matches
// a picture against one, and rendering draws a screen in one, so a user can
// match and view in the same colours.
//
// The named palettes:
//   editor    the editor's own colours, normal level 127, bright 255;
//   preview   the disk-image preview's, normal level 192, bright 255;
//   emulator  normal level 0xD7 (215), bright 255: the values of the table
//             of colours in Wikipedia's article on the machine's graphic
//             modes, the level many emulators show.
// Any other palette is written as its 15 colours, RRGGBB in hexadecimal
// separated by commas, in index order.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kelmarin {

inline constexpr int kPaletteSize = 15;
using ScreenPalette = std::array<std::uint32_t, kPaletteSize>;  // 0xRRGGBB

inline constexpr int kEmulatorNormalLevel = 0xD7;

// The palette index of colour 0-7 at a brightness.
constexpr int PaletteIndex(int colour, bool bright) { return colour == 0 ? 0 : colour + (bright ? 7 : 0); }

// Black, colours 1-7 at normalLevel and at 255.
ScreenPalette LevelPalette(int normalLevel);
// The editor's colours, the default everywhere.
ScreenPalette EditorPalette();

// The names a palette option takes, for help texts.
const char* PaletteNamesHelp();

// A named palette or 15 colours; false, saying why, for anything else.
bool ParsePalette(const std::string& text, ScreenPalette& palette, std::string& error);

}  // namespace kelmarin
