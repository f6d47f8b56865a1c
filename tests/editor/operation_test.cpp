// The screen operations reached through the event dispatch, with the frame
// around them: snapshot, change, redraw, and Undo afterwards.
#include <gtest/gtest.h>

#include <memory>

#include "display/render.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "ops/bitmap.h"
#include "ops/optimize.h"
#include "support/fake_toolkit.h"
#include "support/ops_test_screens.h"

namespace kelmarin {
namespace {

using testing::FakeToolkit;
using testing::PatternScreen;

struct OperationsThroughDispatch : ::testing::Test {
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  void SetUp() override { BuildScreenTables(editor->tables); }

  static Event Menu(MenuId id) {
    Event event;
    event.kind = EventKind::Menu;
    event.id = static_cast<int>(id);
    return event;
  }
  static Event Control(ControlId id, ControlEventType type) {
    Event event;
    event.kind = EventKind::Control;
    event.id = static_cast<int>(id);
    event.type = type;
    return event;
  }
  const std::vector<ControlId> kBothCanvases{ControlId::BitmapCanvas, ControlId::ColourCanvas};

  void ExpectShown(const ScreenImage& screen, const std::string& what) {
    Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, 0), colour(kEditorCanvasWidth, kEditorCanvasHeight, 0);
    RenderEditorViews(screen, ViewMode::Normal, false, -1, -1, bitmap, colour);
    EXPECT_TRUE(editor->bitmapCanvas.pixels == bitmap.pixels) << what;
    EXPECT_TRUE(editor->colourCanvas.pixels == colour.pixels) << what;
  }
};

TEST_F(OperationsThroughDispatch, EachMenuItemRunsItsOperationAndUndoRestores) {
  const ScreenTables& tables = editor->tables;
  struct Case {
    MenuId item;
    void (*apply)(ScreenImage& screen, const ScreenTables& tables);
  };
  const Case cases[] = {
      {MenuId::OptimizeOld, [](ScreenImage& s, const ScreenTables&) { OptimizeOld(s); }},
      {MenuId::OptimizeVortak, [](ScreenImage& s, const ScreenTables&) { OptimizeVortak(s); }},
      {MenuId::Invert, [](ScreenImage& s, const ScreenTables&) { InvertScreen(s); }},
      {MenuId::FindContour,
       [](ScreenImage& s, const ScreenTables&) {
         ScreenImage scratch{};
         FindContour(s, scratch);
       }},
      {MenuId::CreateMask,
       [](ScreenImage& s, const ScreenTables& t) {
         ScreenImage scratch{};
         CreateMask(s, scratch, t);
       }},
      {MenuId::MirrorHorizontal, MirrorHorizontal},
      {MenuId::MirrorVertical, MirrorVertical},
  };
  for (const Case& c : cases) {
    const std::string what = "menu item " + std::to_string(static_cast<int>(c.item));
    const ScreenImage before = PatternScreen(20);
    ScreenImage expected = before;
    c.apply(expected, tables);
    ASSERT_NE(expected, before) << what << ": the fixture does not show the change";

    editor->screens.current() = before;
    editor->screens.snapshot() = PatternScreen(21);
    toolkit.repaints.clear();
    EXPECT_TRUE(HandleEvent(*editor, toolkit, Menu(c.item)));
    EXPECT_EQ(editor->screens.current(), expected) << what;
    EXPECT_EQ(editor->screens.snapshot(), before) << what;
    EXPECT_EQ(toolkit.repaints, kBothCanvases) << what;
    ExpectShown(expected, what);

    toolkit.repaints.clear();
    HandleEvent(*editor, toolkit, Menu(MenuId::Undo));
    EXPECT_EQ(editor->screens.current(), before) << what << " undone";
    EXPECT_EQ(toolkit.repaints, kBothCanvases) << what << " undone";
    ExpectShown(before, what + " undone");
  }
}

TEST_F(OperationsThroughDispatch, GoClickAppliesTheChosenOperation) {
  ScreenImage before = PatternScreen(22);
  std::fill(before.begin() + kAttributeStart, before.end(), std::uint8_t{0x49});
  before[AttributeOffset(3, 4)] = 0x3A;  // paper 7, ink 2: left alone
  editor->screens.current() = before;
  toolkit.fields[ControlId::B1Field] = "1";
  toolkit.fields[ControlId::B2Field] = "6";
  toolkit.selected[ControlId::ByteOpCombo] = 7;

  // Only a click of the button runs it; other reports and a new selection do nothing.
  HandleEvent(*editor, toolkit, Control(ControlId::GoButton, ControlEventType::Change));
  HandleEvent(*editor, toolkit, Control(ControlId::ByteOpCombo, ControlEventType::Change));
  EXPECT_EQ(editor->screens.current(), before);

  toolkit.repaints.clear();
  HandleEvent(*editor, toolkit, Control(ControlId::GoButton, ControlEventType::Click));
  ScreenImage expected = before;
  std::fill(expected.begin() + kAttributeStart, expected.end(), std::uint8_t{0x76});
  expected[AttributeOffset(3, 4)] = 0x3A;
  EXPECT_EQ(editor->screens.current(), expected);
  EXPECT_EQ(editor->screens.snapshot(), before);
  EXPECT_EQ(toolkit.repaints, kBothCanvases);
  ExpectShown(expected, "after go!");

  HandleEvent(*editor, toolkit, Menu(MenuId::Undo));
  EXPECT_EQ(editor->screens.current(), before);
}

TEST_F(OperationsThroughDispatch, GoInTheStartUpStateReplacesOnlyTheSnapshot) {
  const ScreenImage before = PatternScreen(23);
  editor->screens.current() = before;
  editor->screens.snapshot() = PatternScreen(24);
  HandleEvent(*editor, toolkit, Control(ControlId::GoButton, ControlEventType::Click));
  EXPECT_EQ(editor->screens.current(), before);
  EXPECT_EQ(editor->screens.snapshot(), before);
  EXPECT_EQ(toolkit.repaints, kBothCanvases);
}

TEST_F(OperationsThroughDispatch, ChoosingSwatchFiveInB2FillsTheFieldOnly) {
  const ScreenImage before = PatternScreen(25);
  editor->screens.current() = before;
  editor->screens.snapshot() = PatternScreen(26);
  toolkit.selected[ControlId::ByteOpCombo] = 4;
  toolkit.selected[ControlId::B2ColourCombo] = 5;

  HandleEvent(*editor, toolkit, Control(ControlId::B2ColourCombo, ControlEventType::Click));
  EXPECT_EQ(toolkit.fields[ControlId::B2Field], "b2");
  HandleEvent(*editor, toolkit, Control(ControlId::B2ColourCombo, ControlEventType::Change));
  EXPECT_EQ(toolkit.fields[ControlId::B2Field], "5");
  EXPECT_EQ(toolkit.fields[ControlId::B1Field], "b1");
  EXPECT_EQ(editor->screens.current(), before);
  EXPECT_EQ(editor->screens.snapshot(), PatternScreen(26));
  EXPECT_TRUE(toolkit.repaints.empty());

  // go! then uses it: xor with 5 on every attribute.
  HandleEvent(*editor, toolkit, Control(ControlId::GoButton, ControlEventType::Click));
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) ASSERT_EQ(editor->screens.current()[i], before[i] ^ 5);
}

}  // namespace
}  // namespace kelmarin
