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

// View › Flash: turns the flashing on or off; off shows the first phase.
void ToggleFlash(Editor& editor, Toolkit& toolkit);
// Whether the window's flash timer has anything to do: Flash is on and some
// cell of the current screen flashes.
bool FlashWanted(const Editor& editor);
// One tick of the flash timer: the other phase, drawn into the flashing cells
// alone (and the first phase again once nothing flashes any more).
void AdvanceFlash(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
