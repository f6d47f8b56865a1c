// Drawing the screen into pixel buffers: the bare-pixel and colour editor
// views (enlarged two times), the colour mapping, view modes and the grid.
// The shell only shows these buffers.
#pragma once

#include <cstdint>
#include <vector>

#include "model/screen.h"

namespace kelmarin {

// Pixels as 0xFFRRGGBB, row after row: the layout of QImage::Format_RGB32.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Canvas() = default;
  Canvas(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

inline constexpr int kEditorCanvasWidth = 512;
inline constexpr int kEditorCanvasHeight = 384;
inline constexpr int kEditorCellSize = 16;                  // one attribute cell on an editor canvas
inline constexpr std::uint32_t kBlankCanvas = 0xFFFFFFFFu;  // white until first drawn
inline constexpr std::uint32_t kGridColour = 0xFF0000FFu;
inline constexpr int kEditorNormalLevel = 127;

enum class ViewMode { Normal, Ink, Paper };

constexpr std::uint8_t ViewMask(ViewMode mode) {
  return mode == ViewMode::Ink ? 199 : mode == ViewMode::Paper ? 248 : 255;
}

constexpr std::uint32_t SpectrumColour(int colour, bool bright, int normalLevel) {
  const std::uint32_t level = bright ? 255u : static_cast<std::uint32_t>(normalLevel);
  return 0xFF000000u | ((colour & 2) ? level << 16 : 0u) | ((colour & 4) ? level << 8 : 0u) |
         ((colour & 1) ? level : 0u);
}

// The editor's grid over a whole canvas at any scale: one pixel of
// kGridColour over the first column and the first row of every cell of
// cellSize canvas pixels.
void DrawCellGrid(Canvas& canvas, int cellSize);

// Pure rendering of both editor views; (col, row) = (-1, -1) highlights no cell.
// With flashSwapped, the views show the flash's second phase: every flashing
// cell has ink and paper exchanged as its view shows them (on the bitmap view
// black on grey), before the highlight complements it. Both canvases must be
// 512 x 384. Allocates nothing.
void RenderEditorViews(const ScreenImage& screen, ViewMode mode, bool grid, int cursorCol, int cursorRow,
                       Canvas& bitmapCanvas, Canvas& colourCanvas, bool flashSwapped = false);

// Redraws one cell of both editor views as RenderEditorViews draws it with the
// same mode and grid, highlighted or not: with the cursor moving from one cell
// to another, redrawing the two cells leaves the canvases exactly as a full
// render with the new cursor would. A cell outside 32 x 24 draws nothing.
// Both canvases must be 512 x 384. Allocates nothing.
void RenderEditorCell(const ScreenImage& screen, ViewMode mode, bool grid, int col, int row, bool highlighted,
                      Canvas& bitmapCanvas, Canvas& colourCanvas, bool flashSwapped = false);

// Scale-1 colour view of a screen into a 256 x 192 canvas (the disk-image preview).
void RenderScreenAtScaleOne(const ScreenImage& screen, int normalLevel, Canvas& canvas);

}  // namespace kelmarin
