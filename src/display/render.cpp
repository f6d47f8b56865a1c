#include "display/render.h"

#include <algorithm>
#include <cstring>

namespace kelmarin {
namespace {

// Paints one enlarged pixel line (two canvas rows) of one view. Every cell of
// the line contributes 8 bits; each bit becomes a 2 x 2 square.
inline void DrawLine(const ScreenImage& screen, int y, const std::uint8_t* attributes,
                     std::uint32_t* rowOut) {
  const std::uint16_t line = PixelLineOffset(y);
  for (int col = 0; col < 32; ++col) {
    const std::uint8_t a = attributes[col];
    const bool bright = (a & 0x40) != 0;
    const std::uint32_t ink = SpectrumColour(a & 7, bright, kEditorNormalLevel);
    const std::uint32_t paper = SpectrumColour((a >> 3) & 7, bright, kEditorNormalLevel);
    const unsigned bits = screen[line + col];
    std::uint32_t* out = rowOut + col * 16;
    for (int bit = 0; bit < 8; ++bit) {
      const std::uint32_t c = (bits & (0x80u >> bit)) ? ink : paper;
      out[2 * bit] = c;
      out[2 * bit + 1] = c;
    }
  }
  std::memcpy(rowOut + kEditorCanvasWidth, rowOut, kEditorCanvasWidth * sizeof(std::uint32_t));
}

void DrawGrid(Canvas& canvas) {
  for (int y = 0; y < kEditorCanvasHeight; ++y) {
    std::uint32_t* row = canvas.pixels.data() + std::size_t(y) * kEditorCanvasWidth;
    if (y % 16 == 0) {
      std::fill(row, row + kEditorCanvasWidth, kGridColour);
    } else {
      for (int x = 0; x < kEditorCanvasWidth; x += 16) row[x] = kGridColour;
    }
  }
}

}  // namespace

void RenderEditorViews(const ScreenImage& screen, ViewMode mode, bool grid, int cursorCol,
                       int cursorRow, Canvas& bitmapCanvas, Canvas& colourCanvas) {
  const int cursorIndex = cursorRow * 32 + cursorCol;
  const std::uint8_t mask = ViewMask(mode);
  std::array<std::uint8_t, 32> bitmapAttributes;
  std::array<std::uint8_t, 32> colourAttributes;
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 32; ++col) {
      const bool highlighted = row * 32 + col == cursorIndex;
      const std::uint8_t plain = 7;
      const std::uint8_t coloured = static_cast<std::uint8_t>(screen[AttributeOffset(col, row)] & mask);
      bitmapAttributes[col] = highlighted ? static_cast<std::uint8_t>(255 - plain) : plain;
      colourAttributes[col] = highlighted ? static_cast<std::uint8_t>(255 - coloured) : coloured;
    }
    for (int k = 0; k < 8; ++k) {
      const int y = row * 8 + k;
      const std::size_t rowStart = std::size_t(2 * y) * kEditorCanvasWidth;
      DrawLine(screen, y, bitmapAttributes.data(), bitmapCanvas.pixels.data() + rowStart);
      DrawLine(screen, y, colourAttributes.data(), colourCanvas.pixels.data() + rowStart);
    }
  }
  if (grid) {
    DrawGrid(bitmapCanvas);
    DrawGrid(colourCanvas);
  }
}

void RenderScreenAtScaleOne(const ScreenImage& screen, int normalLevel, Canvas& canvas) {
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0xFF000000u);
  for (int y = 0; y < 192; ++y) {
    const std::uint16_t line = PixelLineOffset(y);
    std::uint32_t* out = canvas.pixels.data() + std::size_t(y) * canvas.width;
    for (int col = 0; col < 32; ++col) {
      const std::uint8_t a = screen[AttributeOffset(col, y / 8)];
      const bool bright = (a & 0x40) != 0;
      const std::uint32_t ink = SpectrumColour(a & 7, bright, normalLevel);
      const std::uint32_t paper = SpectrumColour((a >> 3) & 7, bright, normalLevel);
      const unsigned bits = screen[line + col];
      for (int bit = 0; bit < 8; ++bit) out[col * 8 + bit] = (bits & (0x80u >> bit)) ? ink : paper;
    }
  }
}

}  // namespace kelmarin
