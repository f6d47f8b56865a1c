#include "display/render.h"

#include <algorithm>
#include <cstring>

namespace kelmarin {
namespace {

// Paints the 8 bits of one cell's pixel line as 16 canvas pixels, each bit
// two wide.
inline void DrawCellBits(unsigned bits, std::uint32_t ink, std::uint32_t paper, std::uint32_t* out) {
  for (int bit = 0; bit < 8; ++bit) {
    const std::uint32_t c = (bits & (0x80u >> bit)) ? ink : paper;
    out[2 * bit] = c;
    out[2 * bit + 1] = c;
  }
}

inline std::uint32_t InkColour(std::uint8_t a) { return SpectrumColour(a & 7, (a & 0x40) != 0, kEditorNormalLevel); }
inline std::uint32_t PaperColour(std::uint8_t a) {
  return SpectrumColour((a >> 3) & 7, (a & 0x40) != 0, kEditorNormalLevel);
}

// The attribute a cell is drawn with on each view: the bitmap view shows
// grey ink on black paper, the colour view the cell's own attribute through
// the view mask; in the flash's second phase a flashing cell has the ink and
// paper of that exchanged; the highlighted cell is complemented on both.
inline bool ShownSwapped(const ScreenImage& screen, int col, int row, bool flashSwapped) {
  return flashSwapped && (screen[AttributeOffset(col, row)] & 0x80) != 0;
}
inline std::uint8_t BitmapViewAttribute(bool highlighted, bool swapped) {
  constexpr std::uint8_t kPlain = 7;
  const std::uint8_t shown = swapped ? SwapInkPaper(kPlain) : kPlain;
  return highlighted ? static_cast<std::uint8_t>(255 - shown) : shown;
}
inline std::uint8_t ColourViewAttribute(const ScreenImage& screen, std::uint8_t mask, int col, int row,
                                        bool highlighted, bool swapped) {
  std::uint8_t coloured = static_cast<std::uint8_t>(screen[AttributeOffset(col, row)] & mask);
  if (swapped) coloured = SwapInkPaper(coloured);
  return highlighted ? static_cast<std::uint8_t>(255 - coloured) : coloured;
}

// Paints one enlarged pixel line (two canvas rows) of one view. Every cell of
// the line contributes 8 bits; each bit becomes a 2 x 2 square.
inline void DrawLine(const ScreenImage& screen, int y, const std::uint8_t* attributes, std::uint32_t* rowOut) {
  const std::uint16_t line = PixelLineOffset(y);
  for (int col = 0; col < 32; ++col) {
    const std::uint8_t a = attributes[col];
    DrawCellBits(screen[line + col], InkColour(a), PaperColour(a), rowOut + col * kEditorCellSize);
  }
  std::memcpy(rowOut + kEditorCanvasWidth, rowOut, kEditorCanvasWidth * sizeof(std::uint32_t));
}

// One cell of one view: its 8 pixel lines, then its part of the grid (the
// grid's lines run along the top and the left edge of every cell).
void DrawCell(const ScreenImage& screen, int col, int row, std::uint8_t attribute, bool grid, Canvas& canvas) {
  const std::uint32_t ink = InkColour(attribute);
  const std::uint32_t paper = PaperColour(attribute);
  std::uint32_t* cell = canvas.pixels.data() + std::size_t(row) * kEditorCellSize * kEditorCanvasWidth +
                        std::size_t(col) * kEditorCellSize;
  for (int k = 0; k < 8; ++k) {
    std::uint32_t* out = cell + std::size_t(2 * k) * kEditorCanvasWidth;
    DrawCellBits(screen[PixelLineOffset(row * 8 + k) + col], ink, paper, out);
    std::memcpy(out + kEditorCanvasWidth, out, kEditorCellSize * sizeof(std::uint32_t));
  }
  if (!grid) return;
  std::fill(cell, cell + kEditorCellSize, kGridColour);
  for (int y = 1; y < kEditorCellSize; ++y) cell[std::size_t(y) * kEditorCanvasWidth] = kGridColour;
}

}  // namespace

void DrawCellGrid(Canvas& canvas, int cellSize) {
  for (int y = 0; y < canvas.height; ++y) {
    std::uint32_t* row = canvas.pixels.data() + std::size_t(y) * std::size_t(canvas.width);
    if (y % cellSize == 0) {
      std::fill(row, row + canvas.width, kGridColour);
    } else {
      for (int x = 0; x < canvas.width; x += cellSize) row[x] = kGridColour;
    }
  }
}

void RenderEditorViews(const ScreenImage& screen, ViewMode mode, bool grid, int cursorCol, int cursorRow,
                       Canvas& bitmapCanvas, Canvas& colourCanvas, bool flashSwapped) {
  const int cursorIndex = cursorRow * 32 + cursorCol;
  const std::uint8_t mask = ViewMask(mode);
  std::array<std::uint8_t, 32> bitmapAttributes;
  std::array<std::uint8_t, 32> colourAttributes;
  for (int row = 0; row < 24; ++row) {
    for (int col = 0; col < 32; ++col) {
      const bool highlighted = row * 32 + col == cursorIndex;
      const bool swapped = ShownSwapped(screen, col, row, flashSwapped);
      bitmapAttributes[col] = BitmapViewAttribute(highlighted, swapped);
      colourAttributes[col] = ColourViewAttribute(screen, mask, col, row, highlighted, swapped);
    }
    for (int k = 0; k < 8; ++k) {
      const int y = row * 8 + k;
      const std::size_t rowStart = std::size_t(2 * y) * kEditorCanvasWidth;
      DrawLine(screen, y, bitmapAttributes.data(), bitmapCanvas.pixels.data() + rowStart);
      DrawLine(screen, y, colourAttributes.data(), colourCanvas.pixels.data() + rowStart);
    }
  }
  if (grid) {
    DrawCellGrid(bitmapCanvas, kEditorCellSize);
    DrawCellGrid(colourCanvas, kEditorCellSize);
  }
}

void RenderEditorCell(const ScreenImage& screen, ViewMode mode, bool grid, int col, int row, bool highlighted,
                      Canvas& bitmapCanvas, Canvas& colourCanvas, bool flashSwapped) {
  if (col < 0 || col >= 32 || row < 0 || row >= 24) return;
  const std::size_t size = std::size_t(kEditorCanvasWidth) * kEditorCanvasHeight;
  if (bitmapCanvas.pixels.size() < size || colourCanvas.pixels.size() < size) return;
  const bool swapped = ShownSwapped(screen, col, row, flashSwapped);
  DrawCell(screen, col, row, BitmapViewAttribute(highlighted, swapped), grid, bitmapCanvas);
  DrawCell(screen, col, row, ColourViewAttribute(screen, ViewMask(mode), col, row, highlighted, swapped), grid,
           colourCanvas);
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
