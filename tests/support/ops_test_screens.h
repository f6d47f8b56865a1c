// Screens for the operation tests: a built pattern that differs at every
// offset, pixel helpers, and the real screens of the corpus.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "model/screen.h"
#include "support/test_files.h"

namespace kelmarin::testing {

inline void SetPixel(ScreenImage& screen, int x, int y) {
  screen[PixelByteOffset(x, y)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

inline bool PixelAt(const ScreenImage& screen, int x, int y) {
  return (screen[PixelByteOffset(x, y)] & (0x80 >> (x & 7))) != 0;
}

using Pixels = std::vector<std::pair<int, int>>;

// The set pixels, line by line, left to right.
inline Pixels SetPixels(const ScreenImage& screen) {
  Pixels pixels;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      if (PixelAt(screen, x, y)) pixels.emplace_back(x, y);
  return pixels;
}

struct NamedScreen {
  std::string name;
  ScreenImage screen;
};

// Every 6912-byte file of the corpus's plain screens.
inline std::vector<NamedScreen> CorpusScreens() {
  std::vector<NamedScreen> screens;
  for (const auto& path : CorpusFiles("scr")) {
    const Bytes bytes = ReadBytes(path.string());
    if (bytes.size() != kScreenSize) continue;
    NamedScreen named{path.filename().string(), {}};
    std::copy(bytes.begin(), bytes.end(), named.screen.begin());
    screens.push_back(std::move(named));
  }
  return screens;
}

}  // namespace kelmarin::testing
