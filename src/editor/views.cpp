#include "editor/views.h"

#include "display/gif_encode.h"
#include "editor/editor.h"
#include "editor/toolkit.h"

namespace kelmarin {
namespace {

bool FlashSwapped(const Editor& editor) { return editor.flashShown && editor.flashSwapped; }

}  // namespace

ViewMode CurrentViewMode(Toolkit& toolkit) {
  if (toolkit.IsChecked(ControlId::ViewPaperOption)) return ViewMode::Paper;
  if (toolkit.IsChecked(ControlId::ViewInkOption)) return ViewMode::Ink;
  return ViewMode::Normal;
}

void RenderScreenViews(Editor& editor, Toolkit& toolkit, int cursorCol, int cursorRow) {
  const ViewMode mode = CurrentViewMode(toolkit);
  const bool grid = toolkit.IsChecked(ControlId::GridCheck);
  RenderEditorViews(editor.screens.current(), mode, grid, cursorCol, cursorRow, editor.bitmapCanvas,
                    editor.colourCanvas, FlashSwapped(editor));
  const bool onScreen = cursorCol >= 0 && cursorCol < kScreenColumns && cursorRow >= 0 && cursorRow < kScreenRows;
  editor.shownViews = {true, mode, grid, onScreen ? cursorCol : -1, onScreen ? cursorRow : -1};
  toolkit.CanvasChanged(ControlId::BitmapCanvas);
  toolkit.CanvasChanged(ControlId::ColourCanvas);
}

void ShowHighlightedCell(Editor& editor, Toolkit& toolkit, int col, int row) {
  if (col < 0 || col >= kScreenColumns || row < 0 || row >= kScreenRows) col = row = -1;  // no cell: no highlight
  ShownViews& shown = editor.shownViews;
  const ViewMode mode = CurrentViewMode(toolkit);
  const bool grid = toolkit.IsChecked(ControlId::GridCheck);
  // A control changed without its report reaching the dispatch (one that came
  // while a dialog was open) leaves the canvases drawn the old way: all of
  // them is drawn again, as the motion would have before.
  if (!shown.drawn || shown.mode != mode || shown.grid != grid) {
    RenderScreenViews(editor, toolkit, col, row);
    return;
  }
  if (shown.highlightCol == col && shown.highlightRow == row) return;
  const ScreenImage& screen = editor.screens.current();
  const int oldCol = shown.highlightCol;
  const int oldRow = shown.highlightRow;
  const bool swapped = FlashSwapped(editor);
  RenderEditorCell(screen, mode, grid, oldCol, oldRow, false, editor.bitmapCanvas, editor.colourCanvas, swapped);
  RenderEditorCell(screen, mode, grid, col, row, true, editor.bitmapCanvas, editor.colourCanvas, swapped);
  shown.highlightCol = col;
  shown.highlightRow = row;
  for (ControlId canvas : {ControlId::BitmapCanvas, ControlId::ColourCanvas}) {
    if (oldCol >= 0) toolkit.CanvasCellChanged(canvas, oldCol, oldRow);
    if (col >= 0) toolkit.CanvasCellChanged(canvas, col, row);
  }
}

void ToggleFlash(Editor& editor, Toolkit& toolkit) {
  editor.flashShown = !editor.flashShown;
  editor.flashSwapped = false;
  RenderScreenViews(editor, toolkit, -1, -1);
}

bool FlashWanted(const Editor& editor) { return editor.flashShown && ScreenHasFlash(editor.screens.current()); }

void AdvanceFlash(Editor& editor, Toolkit& toolkit) {
  const bool swapped = FlashWanted(editor) && !editor.flashSwapped;
  if (swapped == editor.flashSwapped) return;
  editor.flashSwapped = swapped;
  const ShownViews& shown = editor.shownViews;
  if (!shown.drawn) return;  // the canvases are blank until a screen is drawn
  // Only the flashing cells change, drawn in the mode and grid they were
  // drawn in, the highlighted one highlighted still.
  const ScreenImage& screen = editor.screens.current();
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      if ((screen[AttributeOffset(col, row)] & 0x80) == 0) continue;
      const bool highlighted = col == shown.highlightCol && row == shown.highlightRow;
      RenderEditorCell(screen, shown.mode, shown.grid, col, row, highlighted, editor.bitmapCanvas, editor.colourCanvas,
                       swapped);
      toolkit.CanvasCellChanged(ControlId::BitmapCanvas, col, row);
      toolkit.CanvasCellChanged(ControlId::ColourCanvas, col, row);
    }
  }
}

}  // namespace kelmarin
