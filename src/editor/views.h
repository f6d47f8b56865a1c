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

}  // namespace kelmarin
