// The attribute byte operations driven by the b1/b2 fields, the operation
// drop-down and the go! button, and the colour pickers that fill the fields.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/ids.h"
#include "model/screen.h"

namespace kelmarin {

struct Editor;
class Toolkit;

enum class ByteOperation : int {
  None = 0,
  Replace = 1,
  And = 2,
  Or = 3,
  Xor = 4,
  ChangeInk = 5,
  ChangePaper = 6,
  ChangeBoth = 7,
};

std::uint8_t ParseByteOperand(std::string_view text);
// operation: the drop-down's index; anything outside 1-7 changes nothing.
void ApplyByteOperation(ScreenImage& screen, int operation, std::uint8_t b1, std::uint8_t b2);
void RunByteOperation(Editor& editor, Toolkit& toolkit);
void PickOperandColour(Editor& editor, Toolkit& toolkit, ControlId combo);

}  // namespace kelmarin
