#include "ops/operation_list.h"

#include "ops/bitmap.h"
#include "ops/optimize.h"

namespace kelmarin {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The operand as the b1 and b2 fields read it, but only when the whole text
// is one number the field reads as written: an optional sign, then decimal
// digits, $ and hex digits, or % and binary digits, of at most 255. Text the
// field would quietly turn into some other number ("zz" into 0, "12abc" into
// 12, "300" into 44) is refused.
bool ParseWholeOperand(std::string_view text, std::uint8_t& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  unsigned base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == '%')) base = text[i++] == '$' ? 16 : 2;
  if (i == text.size()) return false;
  unsigned magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > 255) return false;
  }
  value = ParseByteOperand(text);
  return true;
}

}  // namespace

bool ParseOperationList(std::string_view text, std::vector<OperationStep>& steps, std::string& error) {
  steps.clear();
  for (const std::string_view item : Split(text, ',')) {
    const std::vector<std::string_view> parts = Split(item, ':');
    const NamedOperation* named = nullptr;
    for (const NamedOperation& candidate : kOperations)
      if (candidate.name == parts.front()) named = &candidate;
    if (named == nullptr) {
      error = item.empty() ? "an empty operation in \"" + std::string(text) + "\""
                           : "unknown operation \"" + std::string(parts.front()) + "\"";
      steps.clear();
      return false;
    }
    const int operands = static_cast<int>(parts.size()) - 1;
    if (operands != named->operands) {
      error = "\"" + std::string(item) + "\": write it as " + std::string(named->form);
      steps.clear();
      return false;
    }
    OperationStep step;
    step.kind = named->kind;
    step.byteOperation = named->byteOperation;
    std::uint8_t* const targets[2] = {operands == 2 ? &step.b1 : &step.b2, &step.b2};
    for (int k = 0; k < operands; ++k) {
      const std::string_view operand = parts[std::size_t(k) + 1];
      if (!ParseWholeOperand(operand, *targets[k])) {
        error = "\"" + std::string(item) + "\": the operand \"" + std::string(operand) +
                "\" is not a number from -255 to 255 written in decimal, $hex or %binary";
        steps.clear();
        return false;
      }
    }
    steps.push_back(step);
  }
  return true;
}

std::string_view OperationListHelp() {
  static const std::string help = [] {
    std::string text;
    for (const NamedOperation& operation : kOperations) {
      if (!text.empty()) text += ", ";
      text += operation.form;
    }
    return text;
  }();
  return help;
}

namespace {

// Shared by the two entry points below and inlined into the loop of the
// second, so a list costs no call per step more than the transforms'.
inline void ApplyStep(const OperationStep& step, ScreenImage& screen, ScreenImage& scratch,
                      const ScreenTables& tables) {
  switch (step.kind) {
    case OperationKind::OptimizeOld: OptimizeOld(screen); break;
    case OperationKind::OptimizeVortak: OptimizeVortak(screen); break;
    case OperationKind::Invert: InvertScreen(screen); break;
    case OperationKind::Contour: FindContour(screen, scratch); break;
    case OperationKind::Mask: CreateMask(screen, scratch, tables); break;
    case OperationKind::MirrorHorizontal: MirrorHorizontal(screen, tables); break;
    case OperationKind::MirrorVertical: MirrorVertical(screen, tables); break;
    case OperationKind::Byte: ApplyByteOperation(screen, static_cast<int>(step.byteOperation), step.b1, step.b2); break;
  }
}

}  // namespace

void ApplyOperationStep(const OperationStep& step, ScreenImage& screen, ScreenImage& scratch,
                        const ScreenTables& tables) {
  ApplyStep(step, screen, scratch, tables);
}

void ApplyOperationSteps(std::span<const OperationStep> steps, ScreenImage& screen, ScreenImage& scratch,
                         const ScreenTables& tables) {
  for (const OperationStep& step : steps) ApplyStep(step, screen, scratch, tables);
}

}  // namespace kelmarin
