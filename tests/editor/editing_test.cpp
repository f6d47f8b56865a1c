#include "editor/editing.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "display/render.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::FakeToolkit;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

struct EditingFixture : ::testing::Test {
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  ScreenImage screen{};
  ScreenImage snapshot{};

  void SetUp() override {
    const auto pattern = PatternBytes(kScreenSize, 3);
    std::copy(pattern.begin(), pattern.end(), screen.begin());
    snapshot.fill(0x42);
    editor->screens.current() = screen;
    editor->screens.snapshot() = snapshot;
  }

  // The canvases as the renderer draws the current screen with (col, row) highlighted.
  void ExpectCanvasesHighlight(int col, int row) {
    Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, 0);
    Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, 0);
    RenderEditorViews(editor->screens.current(), ViewMode::Normal, false, col, row, bitmap, colour);
    EXPECT_EQ(editor->bitmapCanvas.pixels, bitmap.pixels);
    EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
    EXPECT_EQ(toolkit.repaints, (std::vector<ControlId>{ControlId::BitmapCanvas, ControlId::ColourCanvas}));
  }
};

TEST_F(EditingFixture, PressFlipsOneCellOrTheRunToTheRowEndAndHighlightsIt) {
  struct Case {
    int x, y;
    MouseButton button;
    int col, row, lastCol;
  };
  const Case cases[] = {
      {31 * 16 + 15, 5 * 16, MouseButton::Left, 31, 5, 31},
      {0, 7 * 16 + 9, MouseButton::Right, 0, 7, 31},
      {31 * 16, 0, MouseButton::Right, 31, 0, 31},
      {10 * 16 + 3, 23 * 16 + 15, MouseButton::Right, 10, 23, 31},
      {4 * 16 + 8, 12 * 16 + 8, MouseButton::Left, 4, 12, 4},
      {511, 383, MouseButton::Left, 31, 23, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " y " << c.y);
    editor->screens.current() = screen;
    toolkit.repaints.clear();
    PressCanvasCell(*editor, toolkit, c.x, c.y, c.button);
    ScreenImage expected = screen;
    for (int col = c.col; col <= c.lastCol; ++col) FlipCell(expected, col, c.row);
    EXPECT_EQ(editor->screens.current(), expected);
    EXPECT_EQ(editor->screens.snapshot(), snapshot);  // flips take no snapshot
    ExpectCanvasesHighlight(c.col, c.row);
    // The second press of a double click undoes the first.
    PressCanvasCell(*editor, toolkit, c.x, c.y, c.button);
    EXPECT_EQ(editor->screens.current(), screen);
  }
  EXPECT_TRUE(toolkit.titles.empty());
}

TEST_F(EditingFixture, BothCanvasesEditThroughTheDispatch) {
  for (ControlId canvas : {ControlId::BitmapCanvas, ControlId::ColourCanvas}) {
    editor->screens.current() = screen;
    DispatchControlEvent(*editor, toolkit, static_cast<int>(canvas), ControlEventType::RightButtonDown, 30 * 16, 16);
    DispatchControlEvent(*editor, toolkit, static_cast<int>(canvas), ControlEventType::LeftButtonDown, 5 * 16, 2 * 16);
    ScreenImage expected = screen;
    FlipCell(expected, 30, 1);
    FlipCell(expected, 31, 1);
    FlipCell(expected, 5, 2);
    EXPECT_EQ(editor->screens.current(), expected);
  }
}

TEST(StatusTitle, ShowsPositionAttributeBitsAndFileName) {
  struct Case {
    int col, row;
    std::uint8_t attribute;
    const char* file;
    const char* title;
  };
  const Case cases[] = {
      {3, 5, 71, "", "Kelmarin 1.0h,x:3 y:5 attribute:01:000:111 file:"},
      {0, 0, 0, "", "Kelmarin 1.0h,x:0 y:0 attribute:00:000:000 file:"},
      {31, 23, 135, "/pics/a b.scr", "Kelmarin 1.0h,x:31 y:23 attribute:10:000:111 file:/pics/a b.scr"},
      {10, 9, 255, "t\xC3\xA9.$c", "Kelmarin 1.0h,x:10 y:9 attribute:11:111:111 file:t\xC3\xA9.$c"},
      {1, 12, 0x38, "x", "Kelmarin 1.0h,x:1 y:12 attribute:00:111:000 file:x"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatStatusTitle(c.col, c.row, c.attribute, c.file), c.title);
}

TEST_F(EditingFixture, MotionSetsTheTitleAndHighlightsTheCellUnderThePointer) {
  editor->screens.current().fill(0);
  editor->screens.current()[AttributeOffset(3, 5)] = 71;
  screen = editor->screens.current();
  editor->document.CurrentFileName = "/pics/title.scr";
  TrackCanvasPointer(*editor, toolkit, 3 * 16 + 15, 5 * 16 + 7);
  EXPECT_EQ(toolkit.titles,
            (std::vector<std::string>{"Kelmarin 1.0h,x:3 y:5 attribute:01:000:111 file:/pics/title.scr"}));
  EXPECT_EQ(editor->screens.current(), screen);
  ExpectCanvasesHighlight(3, 5);
  // Clear pixels of the highlighted cell: white on the bitmap view, grey
  // (attribute 71 complemented: paper 7, not bright) on the colour view;
  // black in the cells around it.
  EXPECT_EQ(editor->bitmapCanvas.at(3 * 16, 5 * 16), 0xFFFFFFFFu);
  EXPECT_EQ(editor->colourCanvas.at(3 * 16 + 15, 5 * 16 + 15), 0xFF7F7F7Fu);
  EXPECT_EQ(editor->bitmapCanvas.at(3 * 16 - 1, 5 * 16), 0xFF000000u);
  EXPECT_EQ(editor->colourCanvas.at(3 * 16, 5 * 16 + 16), 0xFF000000u);
}

TEST_F(EditingFixture, ReportsOutsideTheCanvasTouchNothing) {
  const std::pair<int, int> positions[] = {
      {-1, 0},      {0, -1},      {512, 0},       {0, 384},
      {511, 384},   {512, 383},   {-16, -16},     {INT_MAX, INT_MAX},
      {INT_MIN, 5}, {5, INT_MIN}, {1 << 20, 100}, {100, 1 << 20},
  };
  const auto bitmapBefore = editor->bitmapCanvas.pixels;
  const auto colourBefore = editor->colourCanvas.pixels;
  for (auto [x, y] : positions) {
    SCOPED_TRACE(::testing::Message() << "x " << x << " y " << y);
    PressCanvasCell(*editor, toolkit, x, y, MouseButton::Left);
    PressCanvasCell(*editor, toolkit, x, y, MouseButton::Right);
    TrackCanvasPointer(*editor, toolkit, x, y);
    EXPECT_EQ(editor->screens.current(), screen);
    EXPECT_EQ(editor->screens.snapshot(), snapshot);
  }
  EXPECT_TRUE(toolkit.titles.empty());
  EXPECT_TRUE(toolkit.repaints.empty());
  EXPECT_EQ(editor->bitmapCanvas.pixels, bitmapBefore);
  EXPECT_EQ(editor->colourCanvas.pixels, colourBefore);
}

// Each command that replaces the file the title names, or the screen whose
// attribute it shows, writes the title again for the cell of the last
// motion; before any motion the title is left as the window opened it.
TEST_F(EditingFixture, TheTitleIsWrittenAgainForTheLastCellWhenItsFileOrScreenIsReplaced) {
  TempDir dir;
  const auto first = PatternBytes(kScreenSize, 20);
  const auto second = PatternBytes(kScreenSize, 40);
  WriteBytes(dir.file("first.scr"), first);
  WriteBytes(dir.file("second.scr"), second);
  const testing::FixtureBytes entry = testing::FilledBytes(kScreenSize, 60);
  const testing::FixtureBytes image = testing::ThreeFileTrdImage(entry);
  WriteBytes(dir.file("disk.trd"), image);

  toolkit.dialogAnswers.push_back({dir.file("first.scr"), 1});
  DispatchMenuCommand(*editor, toolkit, static_cast<int>(MenuId::Open));
  EXPECT_TRUE(toolkit.titles.empty());

  TrackCanvasPointer(*editor, toolkit, 7 * 16, 9 * 16);
  const auto expectTitle = [&](const std::string& file, const char* what) {
    const std::uint8_t attribute = editor->screens.current()[AttributeOffset(7, 9)];
    ASSERT_FALSE(toolkit.titles.empty()) << what;
    EXPECT_EQ(toolkit.titles.back(), FormatStatusTitle(7, 9, attribute, file)) << what;
  };
  toolkit.titles.clear();
  DispatchFileDrop(*editor, toolkit, static_cast<int>(ControlId::BitmapCanvas), dir.file("second.scr"));
  expectTitle(dir.file("second.scr"), "drop");
  EXPECT_EQ(editor->screens.current()[AttributeOffset(7, 9)], second[AttributeOffset(7, 9)]);

  toolkit.dialogAnswers.push_back({dir.file("first.scr"), 1});
  DispatchMenuCommand(*editor, toolkit, static_cast<int>(MenuId::Open));
  expectTitle(dir.file("first.scr"), "open");

  toolkit.dialogAnswers.push_back({dir.file("copy"), 2});
  DispatchMenuCommand(*editor, toolkit, static_cast<int>(MenuId::SaveAs));
  expectTitle(dir.file("copy.$c"), "save as");

  // Taking an entry keeps the file name but brings the entry's attribute.
  DispatchFileDrop(*editor, toolkit, static_cast<int>(ControlId::TrdList), dir.file("disk.trd"));
  toolkit.selected[ControlId::TrdList] = 0;  // "pic", the one screen-sized entry
  DispatchControlEvent(*editor, toolkit, static_cast<int>(ControlId::TrdList), ControlEventType::Click, 0, 0);
  const std::size_t before = toolkit.titles.size();
  DispatchControlEvent(*editor, toolkit, static_cast<int>(ControlId::TrdList), ControlEventType::DoubleClick, 0, 0);
  ASSERT_EQ(toolkit.titles.size(), before + 1);
  EXPECT_EQ(editor->screens.current()[AttributeOffset(7, 9)], entry[AttributeOffset(7, 9)]);
  expectTitle(dir.file("copy.$c"), "take");
}

TEST_F(EditingFixture, RefreshingBeforeAnyMotionLeavesTheTitleAlone) {
  editor->document.CurrentFileName = "/pics/title.scr";
  RefreshStatusTitle(*editor, toolkit);
  EXPECT_TRUE(toolkit.titles.empty());
  EXPECT_TRUE(toolkit.repaints.empty());
}

}  // namespace
}  // namespace kelmarin
