#include "display/palette.h"

#include <cctype>

#include "display/render.h"

namespace kelmarin {

ScreenPalette LevelPalette(int normalLevel) {
  ScreenPalette palette{};
  for (int colour = 1; colour < 8; ++colour) {
    palette[std::size_t(PaletteIndex(colour, false))] = SpectrumColour(colour, false, normalLevel) & 0xFFFFFFu;
    palette[std::size_t(PaletteIndex(colour, true))] = SpectrumColour(colour, true, normalLevel) & 0xFFFFFFu;
  }
  return palette;
}

ScreenPalette EditorPalette() { return LevelPalette(kEditorNormalLevel); }

const char* PaletteNamesHelp() {
  return "editor (normal level 127, the default), preview (192, as the disk-image preview), emulator (215), or 15 "
         "colours RRGGBB,RRGGBB,... in the order black, colours 1-7, bright colours 1-7";
}

bool ParsePalette(const std::string& text, ScreenPalette& palette, std::string& error) {
  if (text == "editor") return palette = EditorPalette(), true;
  if (text == "preview") return palette = LevelPalette(192), true;
  if (text == "emulator") return palette = LevelPalette(kEmulatorNormalLevel), true;
  ScreenPalette read{};
  std::size_t at = 0;
  for (int index = 0; index < kPaletteSize; ++index) {
    if (index > 0) {
      if (at >= text.size() || text[at] != ',') break;
      ++at;
    }
    std::uint32_t colour = 0;
    int digits = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0 && digits < 7; ++at, ++digits) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      colour = colour << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (digits != 6) {
      error = "colour " + std::to_string(index + 1) + " of the palette is not RRGGBB";
      return false;
    }
    read[std::size_t(index)] = colour;
    if (index == kPaletteSize - 1 && at == text.size()) {
      palette = read;
      return true;
    }
  }
  error = "a palette is editor, preview, emulator or 15 colours RRGGBB separated by commas";
  return false;
}

}  // namespace kelmarin
