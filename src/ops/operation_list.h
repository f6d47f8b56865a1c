// A list of whole-screen operations named in text, as the command-line tool
// takes them ("optimize-old,xor:$80,mirror-h"), and running such a list on a
// screen through the very functions the editor's menu and go! button call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"
#include "ops/byte_ops.h"

namespace kelmarin {

enum class OperationKind {
  OptimizeOld,
  OptimizeVortak,
  Invert,
  Contour,
  Mask,
  MirrorHorizontal,
  MirrorVertical,
  Byte,
};

struct OperationStep {
  OperationKind kind = OperationKind::Invert;
  ByteOperation byteOperation = ByteOperation::None;  // for OperationKind::Byte
  std::uint8_t b1 = 0;
  std::uint8_t b2 = 0;
};

// Names separated by commas; the byte operations take their operands after
// colons (replace:B1:B2, and:B2, or:B2, xor:B2, ink:B1:B2, paper:B1:B2,
// both:B1:B2), each read by ParseByteOperand as the b1 and b2 fields are.
// An operand must be exactly one number of magnitude 255 at most: decimal,
// $hex or %binary, with an optional sign. False, with steps empty and error
// saying why, for an unknown name, a wrong number of operands or an operand
// that is not such a number (naming it).
bool ParseOperationList(std::string_view text, std::vector<OperationStep>& steps, std::string& error);

// The names the list understands, for help texts.
std::string_view OperationListHelp();

// Runs the steps in order on the screen; contour and mask build their
// bitmap in the scratch screen.
void ApplyOperationSteps(std::span<const OperationStep> steps, ScreenImage& screen, ScreenImage& scratch,
                         const ScreenTables& tables);

}  // namespace kelmarin
