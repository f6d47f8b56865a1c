#include "editor/byte_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/editor.h"
#include "support/fake_toolkit.h"
#include "support/ops_test_screens.h"

namespace kelmarin {
namespace {

using testing::FakeToolkit;
using testing::PatternScreen;

struct Handlers : ::testing::Test {
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  void SetUp() override { BuildScreenTables(editor->tables); }
};

TEST_F(Handlers, GoAppliesTheSelectedOperationToTheParsedFields) {
  struct Case {
    int operation;
    const char* b1;
    const char* b2;
    std::uint8_t result;
  };
  const Case cases[] = {
      {7, "1", "6", 0x76}, {6, " +1", "$06", 0x71}, {3, "junk", "%110", 0x4F}, {5, "-255", "6abc", 0x4E},
      {0, "1", "6", 0x49}, {-1, "1", "6", 0x49},    {5, "b1", "b2", 0x49},     {0, "b1", "b2", 0x49},
  };
  for (const Case& c : cases) {
    ScreenImage before = PatternScreen(14);
    std::fill(before.begin() + kAttributeStart, before.end(), std::uint8_t{0x49});
    editor->screens.current() = before;
    editor->screens.snapshot() = PatternScreen(15);
    toolkit.selected[ControlId::ByteOpCombo] = c.operation;
    toolkit.fields[ControlId::B1Field] = c.b1;
    toolkit.fields[ControlId::B2Field] = c.b2;
    toolkit.repaints.clear();

    RunByteOperation(*editor, toolkit);

    ScreenImage expected = before;
    std::fill(expected.begin() + kAttributeStart, expected.end(), c.result);
    EXPECT_EQ(editor->screens.current(), expected) << c.operation << " " << c.b1 << " " << c.b2;
    EXPECT_EQ(editor->screens.snapshot(), before);
    EXPECT_EQ(toolkit.repaints, (std::vector{ControlId::BitmapCanvas, ControlId::ColourCanvas}));
    EXPECT_EQ(toolkit.fields[ControlId::B1Field], c.b1);
  }
}

TEST_F(Handlers, PickingAColourFillsOnlyItsField) {
  struct Case {
    ControlId combo;
    int index;
    const char* b1;
    const char* b2;
  };
  const Case cases[] = {
      {ControlId::B2ColourCombo, 5, "b1", "5"}, {ControlId::B1ColourCombo, 0, "0", "b2"},
      {ControlId::B1ColourCombo, 7, "7", "b2"}, {ControlId::B2ColourCombo, -1, "b1", "b2"},
      {ControlId::ByteOpCombo, 3, "b1", "b2"},
  };
  for (const Case& c : cases) {
    FakeToolkit fresh;
    fresh.selected[c.combo] = c.index;
    editor->screens.current() = PatternScreen(16);
    editor->screens.snapshot() = PatternScreen(17);
    PickOperandColour(fresh, c.combo);
    EXPECT_EQ(fresh.fields[ControlId::B1Field], c.b1);
    EXPECT_EQ(fresh.fields[ControlId::B2Field], c.b2);
    EXPECT_EQ(editor->screens.current(), PatternScreen(16));
    EXPECT_EQ(editor->screens.snapshot(), PatternScreen(17));
    EXPECT_TRUE(fresh.repaints.empty());
  }
}

}  // namespace
}  // namespace kelmarin
