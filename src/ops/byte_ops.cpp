#include "ops/byte_ops.h"
namespace kelmarin {
std::uint8_t ParseByteOperand(std::string_view) { return 0; }
void ApplyByteOperation(ScreenImage&, int, std::uint8_t, std::uint8_t) {}
void RunByteOperation(Editor&, Toolkit&) {}
void PickOperandColour(Editor&, Toolkit&, ControlId) {}
}  // namespace kelmarin
