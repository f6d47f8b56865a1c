#include "editor/dispatch.h"

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::FakeToolkit;

struct DispatchFixture : ::testing::Test {
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;

  bool Send(EventKind kind, int id, ControlEventType type = ControlEventType::Other, std::string text = {}) {
    Event event;
    event.kind = kind;
    event.id = id;
    event.type = type;
    event.text = std::move(text);
    return HandleEvent(*editor, toolkit, event);
  }
  bool Menu(MenuId id) { return Send(EventKind::Menu, static_cast<int>(id)); }
};

TEST_F(DispatchFixture, ViewItemsSelectExactlyOneOptionAndRedraw) {
  editor->screens.current()[6144] = 0x3A;  // paper 7, ink 2
  struct Case {
    MenuId item;
    ControlId selected;
    std::uint32_t clearPixel;  // a clear pixel of cell (0,0) on the colour canvas
  };
  const Case cases[] = {{MenuId::ViewInk, ControlId::ViewInkOption, 0xFF000000u},
                        {MenuId::ViewPaper, ControlId::ViewPaperOption, 0xFF7F7F7Fu},
                        {MenuId::ViewNormal, ControlId::ViewNormalOption, 0xFF7F7F7Fu}};
  for (const Case& c : cases) {
    toolkit.repaints.clear();
    EXPECT_TRUE(Menu(c.item));
    for (ControlId option : {ControlId::ViewNormalOption, ControlId::ViewInkOption, ControlId::ViewPaperOption})
      EXPECT_EQ(toolkit.checked[option], option == c.selected);
    EXPECT_EQ(toolkit.repaints.size(), 2u);
    EXPECT_EQ(editor->colourCanvas.at(0, 0), c.clearPixel);
  }
}

TEST_F(DispatchFixture, UndoRestoresTheSnapshotEveryTimeAndRedraws) {
  editor->screens.snapshot().fill(7);
  editor->screens.current().fill(9);
  EXPECT_TRUE(Menu(MenuId::Undo));
  EXPECT_EQ(editor->screens.current(), editor->screens.snapshot());
  editor->screens.current().fill(1);
  EXPECT_TRUE(Menu(MenuId::Undo));
  EXPECT_EQ(editor->screens.current()[0], 7);
  EXPECT_EQ(toolkit.repaints.size(), 4u);
  // Every byte 7: pixels 5-7 of each byte are ink (white), the rest paper (black).
  EXPECT_EQ(editor->colourCanvas.at(10, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(editor->colourCanvas.at(8, 0), 0xFF000000u);
}

TEST_F(DispatchFixture, QuitAndCloseEndTheLoopWithoutAQuestion) {
  editor->screens.current().fill(3);  // unsaved changes do not matter
  EXPECT_FALSE(Send(EventKind::CloseWindow, 0));
  EXPECT_FALSE(Menu(MenuId::Quit));
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_TRUE(toolkit.dialogs.empty());
}

TEST_F(DispatchFixture, MenuAndControlNumbersDoNotMix) {
  // Control 12 is the Normal option (a redraw), menu 12 is Undo.
  editor->screens.snapshot().fill(0xFF);
  EXPECT_TRUE(Send(EventKind::Control, 12, ControlEventType::Click));
  EXPECT_EQ(editor->screens.current()[0], 0);
  EXPECT_EQ(toolkit.repaints.size(), 2u);
  // Control 0 is a canvas; a click on it is no report the table takes, while menu 0 is Open.
  EXPECT_TRUE(Send(EventKind::Control, 0, ControlEventType::Click));
  EXPECT_TRUE(toolkit.dialogs.empty());
  EXPECT_TRUE(Menu(MenuId::Open));
  ASSERT_EQ(toolkit.dialogs.size(), 1u);
  // Controls without handlers and unknown ids do nothing.
  toolkit.repaints.clear();
  for (int id : {4, 5, 6, 8, 10, 11, 42}) EXPECT_TRUE(Send(EventKind::Control, id, ControlEventType::Change));
  EXPECT_TRUE(Send(EventKind::Menu, 99));
  EXPECT_TRUE(toolkit.repaints.empty());
}

TEST_F(DispatchFixture, MenuNumbersOutsideTheTableDoNothing) {
  // The menu table is indexed by the number: those just outside it are refused, not read.
  for (int id : {-1, kMenuIdCount}) EXPECT_TRUE(Send(EventKind::Menu, id));
  EXPECT_TRUE(toolkit.repaints.empty());
  EXPECT_TRUE(toolkit.dialogs.empty());
}

TEST_F(DispatchFixture, GridAndViewOptionsRedrawOnAnyReport) {
  toolkit.checked[ControlId::GridCheck] = true;
  for (int id : {3, 12, 13, 14}) {
    toolkit.repaints.clear();
    EXPECT_TRUE(Send(EventKind::Control, id, ControlEventType::Other));
    EXPECT_EQ(toolkit.repaints.size(), 2u) << id;
  }
  EXPECT_EQ(editor->bitmapCanvas.at(16, 3), 0xFF0000FFu);
}

TEST_F(DispatchFixture, DropsOnCanvasesLoadAndOtherControlsIgnoreThem) {
  testing::TempDir dir;
  const auto bytes = testing::PatternBytes(6912, 4);
  testing::WriteBytes(dir.file("a.scr"), bytes);
  EXPECT_TRUE(Send(EventKind::FileDrop, 3, ControlEventType::Other, dir.file("a.scr")));
  EXPECT_EQ(editor->document.CurrentFileName, "");
  for (int canvas : {0, 1}) {
    editor->document.CurrentFileName.clear();
    EXPECT_TRUE(Send(EventKind::FileDrop, canvas, ControlEventType::Other, dir.file("a.scr")));
    EXPECT_EQ(editor->document.CurrentFileName, dir.file("a.scr"));
    EXPECT_EQ(editor->screens.current()[100], bytes[100]);
  }
}

TEST(StartEditorTest, LoadsTheArgumentThenBuildsTheTables) {
  testing::TempDir dir;
  testing::WriteBytes(dir.file("s.scr"), testing::PatternBytes(6912, 5));
  auto editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  EXPECT_EQ(editor->tables.LineAddressTable[1], 0);
  StartEditor(*editor, toolkit, {dir.file("s.scr")});
  EXPECT_EQ(editor->document.CurrentFileName, dir.file("s.scr"));
  EXPECT_EQ(editor->tables.LineAddressTable[1], 256);
  EXPECT_EQ(editor->tables.BitReverseTable[1], 128);
  // Undo after a command-line load brings back the all-zero screen.
  DispatchMenuCommand(*editor, toolkit, static_cast<int>(MenuId::Undo));
  EXPECT_EQ(editor->screens.current(), ScreenImage{});
}

TEST(MenuBarItemsTest, OrderIdsAndLabels) {
  const auto& items = MenuBarItems();
  ASSERT_EQ(items.size(), 18u);
  EXPECT_EQ(items.front().label, "Open..\tCtrl+O");
  EXPECT_EQ(items[3].id, std::nullopt);
  EXPECT_EQ(items[11].id, std::nullopt);
  EXPECT_EQ(items[12].label, "Mirror Horisontal");
  EXPECT_EQ(items.back().menu, "");
  EXPECT_EQ(items.back().label, "Undo");
  EXPECT_EQ(items.back().id, MenuId::Undo);
  for (const auto& item : items) {
    if (item.id) {
      EXPECT_FALSE(item.label.empty());
    }
  }
}

}  // namespace
}  // namespace kelmarin
