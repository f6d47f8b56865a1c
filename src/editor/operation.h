// The frame of every whole-screen change: take the undo snapshot, transform
// the current screen, redraw with no highlighted cell. The transforms
// themselves are pure functions of the screen bytes.
#pragma once

#include "model/screen.h"
#include "ops/operation_list.h"

namespace kelmarin {

struct Editor;
class Toolkit;

using ScreenTransform = void (*)(WorkScreens& screens, const ScreenTables& tables);
// A transform whose operands come from the window's controls, read once the
// snapshot has been taken.
using ControlledScreenTransform = void (*)(WorkScreens& screens, const ScreenTables& tables, Toolkit& toolkit);

void RunScreenOperation(Editor& editor, Toolkit& toolkit, ScreenTransform transform);
void RunScreenOperation(Editor& editor, Toolkit& toolkit, ControlledScreenTransform transform);
// One step of the ops library's list on the current screen.
void RunScreenOperation(Editor& editor, Toolkit& toolkit, const OperationStep& step);

}  // namespace kelmarin
