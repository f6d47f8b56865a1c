#include "editor/views.h"

#include "editor/editor.h"
#include "editor/toolkit.h"

namespace kelmarin {

ViewMode CurrentViewMode(Toolkit& toolkit) {
  if (toolkit.IsChecked(ControlId::ViewPaperOption)) return ViewMode::Paper;
  if (toolkit.IsChecked(ControlId::ViewInkOption)) return ViewMode::Ink;
  return ViewMode::Normal;
}

void RenderScreenViews(Editor& editor, Toolkit& toolkit, int cursorCol, int cursorRow) {
  RenderEditorViews(editor.screens.current(), CurrentViewMode(toolkit),
                    toolkit.IsChecked(ControlId::GridCheck), cursorCol, cursorRow,
                    editor.bitmapCanvas, editor.colourCanvas);
  toolkit.CanvasChanged(ControlId::BitmapCanvas);
  toolkit.CanvasChanged(ControlId::ColourCanvas);
}

}  // namespace kelmarin
