#include "display/picture.h"

#include <algorithm>

namespace kelmarin {
namespace {

ViewMode ModeOf(PictureView view) {
  switch (view) {
    case PictureView::Ink: return ViewMode::Ink;
    case PictureView::Paper: return ViewMode::Paper;
    default: return ViewMode::Normal;
  }
}

// The colour view in a palette, each Spectrum pixel a square of scale x scale.
void DrawInPalette(const ScreenImage& screen, ViewMode mode, const ScreenPalette& palette, int scale, Canvas& out) {
  const std::uint8_t mask = ViewMask(mode);
  for (int y = 0; y < 192; ++y) {
    std::uint32_t* row = out.pixels.data() + std::size_t(y) * std::size_t(scale) * std::size_t(out.width);
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t a = static_cast<std::uint8_t>(screen[AttributeOffset(x / 8, y / 8)] & mask);
      const bool ink = (screen[PixelByteOffset(x, y)] & (0x80u >> (x & 7))) != 0;
      const int colour = ink ? (a & 7) : ((a >> 3) & 7);
      std::fill_n(row + x * scale, scale, 0xFF000000u | palette[std::size_t(PaletteIndex(colour, (a & 0x40) != 0))]);
    }
    for (int k = 1; k < scale; ++k) std::copy_n(row, out.width, row + std::size_t(k) * std::size_t(out.width));
  }
}

}  // namespace

void RenderPicture(const ScreenImage& screen, const PictureOptions& options, PictureWork& work, Canvas& out) {
  const int scale = std::clamp(options.scale, kMinPictureScale, kMaxPictureScale);
  const bool bitmapView = options.view == PictureView::Bitmap;
  // The second phase exchanges ink and paper of the flashing cells as the
  // colour view shows them; the bare pixels do not flash.
  const bool flashSwapped = options.flashPhase == 1 && !bitmapView;
  if (options.palette != nullptr && !bitmapView) {
    // Drawing in another palette takes the attributes as they are, so the
    // second phase's exchange is made first, after the view's mask.
    const ScreenImage* source = &screen;
    ViewMode mode = ModeOf(options.view);
    if (flashSwapped) {
      work.shown = screen;
      const std::uint8_t mask = ViewMask(mode);
      for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) {
        const std::uint8_t a = static_cast<std::uint8_t>(work.shown[i] & mask);
        work.shown[i] = (a & 0x80) ? SwapInkPaper(a) : a;
      }
      source = &work.shown;
      mode = ViewMode::Normal;
    }
    out.width = 256 * scale;
    out.height = 192 * scale;
    out.pixels.resize(std::size_t(out.width) * out.height);
    DrawInPalette(*source, mode, *options.palette, scale, out);
    if (options.grid) DrawCellGrid(out, 8 * scale);
    return;
  }
  RenderEditorViews(screen, ModeOf(options.view), options.grid && scale == 2, -1, -1, work.bitmapView, work.colourView,
                    flashSwapped);
  const Canvas& view = bitmapView ? work.bitmapView : work.colourView;

  out.width = 256 * scale;
  out.height = 192 * scale;
  out.pixels.resize(std::size_t(out.width) * out.height);
  if (scale == 2) {
    std::copy(view.pixels.begin(), view.pixels.end(), out.pixels.begin());
    return;
  }
  // Every Spectrum pixel is a 2 x 2 square of the editor's view; it becomes
  // a square of scale x scale: one row is made, then copied below itself.
  for (int line = 0; line < 192; ++line) {
    const std::uint32_t* from = view.pixels.data() + std::size_t(line) * 2 * kEditorCanvasWidth;
    std::uint32_t* row = out.pixels.data() + std::size_t(line) * scale * out.width;
    for (int x = 0; x < 256; ++x) std::fill_n(row + x * scale, scale, from[2 * x]);
    for (int k = 1; k < scale; ++k) std::copy_n(row, out.width, row + std::size_t(k) * out.width);
  }
  if (options.grid) DrawCellGrid(out, 8 * scale);
}

}  // namespace kelmarin
