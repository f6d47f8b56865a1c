#include "editor/byte_commands.h"

#include <string>

#include "editor/operation.h"
#include "editor/toolkit.h"
#include "ops/byte_ops.h"

namespace kelmarin {
namespace {

void ByteOperationFromControls(WorkScreens& screens, const ScreenTables&, Toolkit& toolkit) {
  const int operation = toolkit.SelectedIndex(ControlId::ByteOpCombo);
  const std::uint8_t b1 = ParseByteOperand(toolkit.FieldText(ControlId::B1Field));
  const std::uint8_t b2 = ParseByteOperand(toolkit.FieldText(ControlId::B2Field));
  ApplyByteOperation(screens.current(), operation, b1, b2);
}

}  // namespace

void RunByteOperation(Editor& editor, Toolkit& toolkit) {
  RunScreenOperation(editor, toolkit, ByteOperationFromControls);
}

void PickOperandColour(Toolkit& toolkit, ControlId combo) {
  ControlId field;
  if (combo == ControlId::B1ColourCombo) field = ControlId::B1Field;
  else if (combo == ControlId::B2ColourCombo) field = ControlId::B2Field;
  else return;
  const int index = toolkit.SelectedIndex(combo);
  if (index < 0) return;
  toolkit.SetFieldText(field, std::to_string(index));
}

}  // namespace kelmarin
