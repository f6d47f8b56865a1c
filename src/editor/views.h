// Showing the current screen: the view mode the option buttons select and
// the redraw of both editor canvases from the screen and the controls.
#pragma once

#include "display/render.h"

namespace kelmarin {

struct Editor;
class Toolkit;

// The view mode the option buttons select: Paper before Ink before Normal.
ViewMode CurrentViewMode(Toolkit& toolkit);

// Redraws both editor canvases from the current screen and the control
// states (grid, view mode), then has the window show them.
void RenderScreenViews(Editor& editor, Toolkit& toolkit, int cursorCol, int cursorRow);

// The canvases as RenderScreenViews would draw them with (col, row)
// highlighted, drawing as little as that takes: nothing when that cell is
// highlighted already, the two cells the highlight leaves and enters when the
// canvases are drawn in the mode and grid the controls select, and a full
// render otherwise.
void ShowHighlightedCell(Editor& editor, Toolkit& toolkit, int col, int row);

}  // namespace kelmarin
