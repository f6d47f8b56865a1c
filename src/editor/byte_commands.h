// The go! button and the colour pickers: the byte operation chosen in the
// drop-down with the b1/b2 fields' operands, and the swatch lists that fill
// those fields.
#pragma once

#include "editor/ids.h"

namespace kelmarin {

struct Editor;
class Toolkit;

void RunByteOperation(Editor& editor, Toolkit& toolkit);
void PickOperandColour(Toolkit& toolkit, ControlId combo);

}  // namespace kelmarin
