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

// The bar as the window shows it: the original items in their order with
// their labels and ids, the picture, clipboard and flash items among them,
// Quit the last of File and Undo on the bar itself.
TEST(MenuBarItemsTest, OrderIdsAndLabels) {
  struct Row {
    std::string_view menu;
    int id;  // -1 for a separator
    std::string_view label;
  };
  const Row expected[] = {
      {"File", 0, "Open..\tCtrl+O"},
      {"File", 1, "Save\tCtrl+S"},
      {"File", 2, "Save As.."},
      {"File", 16, "Export picture.."},
      {"File", -1, ""},
      {"File", 17, "Copy\tCtrl+C"},
      {"File", 18, "Paste\tCtrl+V"},
      {"File", -1, ""},
      {"File", 3, "Quit\tCtrl+Q"},
      {"Operations", 4, "Optimize(old)"},
      {"Operations", 5, "Optimize(vortak)"},
      {"Operations", 6, "Invert"},
      {"Operations", 7, "Split picture+attributes"},
      {"Operations", 8, "Find contour"},
      {"Operations", 9, "Create Mask"},
      {"Operations", -1, ""},
      {"Operations", 10, "Mirror Horisontal"},
      {"Operations", 11, "Mirror Vertical"},
      {"View", 13, "Normal\tAlt+1"},
      {"View", 14, "ink\tAlt+2"},
      {"View", 15, "paper\tAlt+3"},
      {"View", -1, ""},
      {"View", 19, "Flash"},
      {"", 12, "Undo"},
  };
  const auto& items = MenuBarItems();
  ASSERT_EQ(items.size(), std::size(expected));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].menu, expected[i].menu) << i;
    EXPECT_EQ(items[i].id ? static_cast<int>(*items[i].id) : -1, expected[i].id) << i;
    EXPECT_EQ(items[i].label, expected[i].label) << i;
  }
  EXPECT_EQ(kCheckedMenuItem, MenuId::ViewFlash);
}

}  // namespace
}  // namespace kelmarin
