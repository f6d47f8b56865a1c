// Pictures of a screen for export: the editor's colour view in one of its
// view modes, or its bitmap view, at 1 to 8 times the screen's size, with
// the editor's grid and either flash phase. At scale 2 a picture is pixel
// for pixel what the editor's canvas shows; other scales show the same
// Spectrum pixels as larger or smaller squares, with the grid scaled alike.
#pragma once

#include "display/palette.h"
#include "display/render.h"
#include "model/screen.h"

namespace kelmarin {

enum class PictureView { Normal, Ink, Paper, Bitmap };

inline constexpr int kMinPictureScale = 1;
inline constexpr int kMaxPictureScale = 8;

struct PictureOptions {
  PictureView view = PictureView::Normal;
  int scale = 2;
  bool grid = false;
  // 0 shows flashing cells as the editor does; 1 with ink and paper exchanged.
  int flashPhase = 0;
  // The colours of the colour views; nullptr for the editor's.
  const ScreenPalette* palette = nullptr;
};

// Buffers reused from one picture to the next, so a run over many screens
// allocates only once.
struct PictureWork {
  Canvas bitmapView{kEditorCanvasWidth, kEditorCanvasHeight, 0};
  Canvas colourView{kEditorCanvasWidth, kEditorCanvasHeight, 0};
  ScreenImage shown{};  // the second flash phase's attributes, for another palette
};

// out becomes 256 * scale by 192 * scale pixels (scale kept within 1-8).
void RenderPicture(const ScreenImage& screen, const PictureOptions& options, PictureWork& work, Canvas& out);

}  // namespace kelmarin
