// The attribute byte operations: parsing an operand as the b1/b2 fields take
// it, and applying one of the seven operations to every attribute byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/screen.h"

namespace kelmarin {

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

}  // namespace kelmarin
