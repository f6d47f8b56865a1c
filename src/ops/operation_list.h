// The one list of whole-screen operations: each with its name on the command
// line and its operands. The command-line tool reads lists of them in text
// ("optimize-old,xor:$80,mirror-h"); the editor's menu rows name their
// entries by kind; both run a step through ApplyOperationStep, so the two
// programs change a screen the same way to the byte.
#pragma once

#include <array>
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

// One entry of the list.
struct NamedOperation {
  std::string_view name;  // as the command line writes it
  OperationKind kind;
  ByteOperation byteOperation;  // for OperationKind::Byte; None otherwise
  int operands;                 // 0, 1 (b2 only) or 2 (b1 and b2)
  std::string_view form;        // the name with its operands, for messages and help
};

inline constexpr auto kOperations = std::to_array<NamedOperation>({
    {"optimize-old", OperationKind::OptimizeOld, ByteOperation::None, 0, "optimize-old"},
    {"optimize-vortak", OperationKind::OptimizeVortak, ByteOperation::None, 0, "optimize-vortak"},
    {"invert", OperationKind::Invert, ByteOperation::None, 0, "invert"},
    {"contour", OperationKind::Contour, ByteOperation::None, 0, "contour"},
    {"mask", OperationKind::Mask, ByteOperation::None, 0, "mask"},
    {"mirror-h", OperationKind::MirrorHorizontal, ByteOperation::None, 0, "mirror-h"},
    {"mirror-v", OperationKind::MirrorVertical, ByteOperation::None, 0, "mirror-v"},
    {"replace", OperationKind::Byte, ByteOperation::Replace, 2, "replace:B1:B2"},
    {"and", OperationKind::Byte, ByteOperation::And, 1, "and:B2"},
    {"or", OperationKind::Byte, ByteOperation::Or, 1, "or:B2"},
    {"xor", OperationKind::Byte, ByteOperation::Xor, 1, "xor:B2"},
    {"ink", OperationKind::Byte, ByteOperation::ChangeInk, 2, "ink:B1:B2"},
    {"paper", OperationKind::Byte, ByteOperation::ChangePaper, 2, "paper:B1:B2"},
    {"both", OperationKind::Byte, ByteOperation::ChangeBoth, 2, "both:B1:B2"},
});

// The entry of an operation without operands, as a menu row names it; a
// kind the list lacks (or OperationKind::Byte, which has several entries)
// fails to compile.
consteval const NamedOperation& OperationOfKind(OperationKind kind) {
  for (const NamedOperation& operation : kOperations)
    if (operation.kind == kind && operation.operands == 0) return operation;
  throw "no operation of this kind without operands";
}

// The step that runs an operation without operands.
constexpr OperationStep StepOf(const NamedOperation& operation) {
  return {operation.kind, operation.byteOperation, 0, 0};
}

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

// Runs one step on the screen; contour and mask build their bitmap in the
// scratch screen.
void ApplyOperationStep(const OperationStep& step, ScreenImage& screen, ScreenImage& scratch,
                        const ScreenTables& tables);

// Runs the steps in order on the screen.
void ApplyOperationSteps(std::span<const OperationStep> steps, ScreenImage& screen, ScreenImage& scratch,
                         const ScreenTables& tables);

}  // namespace kelmarin
