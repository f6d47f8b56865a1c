#include "editor/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/dispatch.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::RandomScreen;

using testing::FakeToolkit;

TEST(RenderScreenViewsTest, ReadsTheControlsAndRepaintsBothCanvases) {
  auto editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  editor->screens.current() = RandomScreen(9);
  toolkit.checked[ControlId::ViewInkOption] = true;
  toolkit.checked[ControlId::ViewPaperOption] = true;  // both read as selected: paper wins
  toolkit.checked[ControlId::GridCheck] = true;
  EXPECT_EQ(CurrentViewMode(toolkit), ViewMode::Paper);
  RenderScreenViews(*editor, toolkit, 4, 6);
  Canvas bitmap(512, 384, 0), colour(512, 384, 0);
  RenderEditorViews(editor->screens.current(), ViewMode::Paper, true, 4, 6, bitmap, colour);
  EXPECT_EQ(editor->bitmapCanvas.pixels, bitmap.pixels);
  EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
  EXPECT_EQ(toolkit.repaints, (std::vector<ControlId>{ControlId::BitmapCanvas, ControlId::ColourCanvas}));
  toolkit.checked[ControlId::ViewPaperOption] = false;
  EXPECT_EQ(CurrentViewMode(toolkit), ViewMode::Ink);
  toolkit.checked[ControlId::ViewInkOption] = false;
  EXPECT_EQ(CurrentViewMode(toolkit), ViewMode::Normal);
}

// ---- the canvases after any sequence of events ------------------------------

using CellRepaint = FakeToolkit::CellRepaint;

// Random event scripts through the real dispatch: pointer motions in a cell,
// to another cell and off the canvases, presses, operations, view and grid
// changes, loads (and a refused one), Undo and a disk-image entry taken.
// After every step both canvases must be what a full render of the current
// screen shows, with the controls' mode and grid and the cell highlighted
// that today's events leave highlighted; a motion within the cell already
// shown must change nothing, and a move to another cell must repaint only the
// two cells of each canvas.
struct EventScript {
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  testing::TempDir dir;
  std::mt19937 random;
  std::vector<std::string> screenFiles;
  std::string wrongSizeFile;
  std::string diskImage;
  // The model: whether anything was drawn yet and the highlighted cell.
  bool drawn = false;
  int highlightCol = -1;
  int highlightRow = -1;
  int lastMotionCol = -1;  // the cell of the last event if it was a motion on a canvas
  int lastMotionRow = -1;
  int recentCol = -1;  // the cell of the last motion or press on a canvas
  int recentRow = -1;
  Canvas bitmap{kEditorCanvasWidth, kEditorCanvasHeight, 0};
  Canvas colour{kEditorCanvasWidth, kEditorCanvasHeight, 0};

  explicit EventScript(unsigned seed) : random(seed) {
    for (std::uint8_t n = 0; n < 3; ++n) {
      testing::Bytes bytes = testing::PatternBytes(kScreenSize, static_cast<std::uint8_t>(seed * 3 + n));
      if (n == 2) bytes.insert(bytes.begin(), 17, 0);  // a Hobeta file
      screenFiles.push_back(dir.file("screen" + std::to_string(n) + (n == 2 ? ".$c" : ".scr")));
      testing::WriteBytes(screenFiles.back(), bytes);
    }
    wrongSizeFile = dir.file("short.scr");
    testing::WriteBytes(wrongSizeFile, testing::Bytes(100, 0x55));
    testing::FixtureBytes image = testing::BlankTrdImage();
    const testing::Bytes picture = testing::PatternBytes(kScreenSize, static_cast<std::uint8_t>(seed + 100));
    testing::AppendTrdFile(image, "picture", 'C', 16384, 6912, 27, picture);
    diskImage = dir.file("disk.trd");
    testing::WriteBytes(diskImage, image);
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  void Control(ControlId id, ControlEventType type, int x = 0, int y = 0) {
    Event event;
    event.kind = EventKind::Control;
    event.id = static_cast<int>(id);
    event.type = type;
    event.x = x;
    event.y = y;
    HandleEvent(*editor, toolkit, event);
  }
  void Menu(MenuId id) {
    Event event;
    event.kind = EventKind::Menu;
    event.id = static_cast<int>(id);
    HandleEvent(*editor, toolkit, event);
  }
  void Drop(ControlId id, const std::string& path) {
    Event event;
    event.kind = EventKind::FileDrop;
    event.id = static_cast<int>(id);
    event.text = path;
    HandleEvent(*editor, toolkit, event);
  }
  void Redrawn(int col = -1, int row = -1) {
    drawn = true;
    highlightCol = col;
    highlightRow = row;
  }
  ControlId AnyCanvas() { return Pick(2) == 0 ? ControlId::BitmapCanvas : ControlId::ColourCanvas; }

  // A pointer position: in the cell of the last motion or press, in any
  // cell, or off the canvases.
  std::pair<int, int> Position(bool offAllowed) {
    const int kind = Pick(offAllowed ? 10 : 8);
    if (kind >= 8) {
      const std::pair<int, int> off[] = {{-1, 5}, {512, 0}, {3, 384}, {-40, -40}, {600, 100}};
      return off[Pick(5)];
    }
    if (kind < 4 && recentCol >= 0) return {recentCol * 16 + Pick(16), recentRow * 16 + Pick(16)};
    return {Pick(512), Pick(384)};
  }

  void Motion() {
    const auto [x, y] = Position(true);
    const bool inside = x >= 0 && x < 512 && y >= 0 && y < 384;
    const int col = x >> 4, row = y >> 4;
    const std::size_t titles = toolkit.titles.size();
    const std::size_t repaints = toolkit.repaints.size();
    const std::size_t cells = toolkit.cellRepaints.size();
    const bool sameAsLast = inside && col == lastMotionCol && row == lastMotionRow;
    const bool partial = inside && drawn && !(col == highlightCol && row == highlightRow);
    std::vector<CellRepaint> expectedCells;
    if (partial) {
      for (ControlId canvas : {ControlId::BitmapCanvas, ControlId::ColourCanvas}) {
        if (highlightCol >= 0) expectedCells.push_back({canvas, highlightCol, highlightRow});
        expectedCells.push_back({canvas, col, row});
      }
    }
    Control(AnyCanvas(), ControlEventType::MouseMove, x, y);
    if (!inside) {
      EXPECT_EQ(toolkit.titles.size(), titles);
      EXPECT_EQ(toolkit.repaints.size(), repaints);
      EXPECT_EQ(toolkit.cellRepaints.size(), cells);
      return;  // the last cell stays the last motion's
    }
    if (sameAsLast) {
      EXPECT_EQ(toolkit.titles.size(), titles) << "retitled within the cell";
    }
    ASSERT_FALSE(toolkit.titles.empty());
    EXPECT_EQ(toolkit.titles.back(), FormatStatusTitle(col, row, editor->screens.current()[AttributeOffset(col, row)],
                                                       editor->document.CurrentFileName));
    if (drawn) {
      EXPECT_EQ(toolkit.repaints.size(), repaints) << "a motion repainted a whole canvas";
      std::vector<CellRepaint> got(toolkit.cellRepaints.begin() + static_cast<std::ptrdiff_t>(cells),
                                   toolkit.cellRepaints.end());
      const auto order = [](const CellRepaint& a, const CellRepaint& b) {
        return std::tie(a.canvas, a.col, a.row) < std::tie(b.canvas, b.col, b.row);
      };
      std::sort(got.begin(), got.end(), order);
      std::sort(expectedCells.begin(), expectedCells.end(), order);
      EXPECT_EQ(got, expectedCells);
    }
    Redrawn(col, row);
    lastMotionCol = recentCol = col;
    lastMotionRow = recentRow = row;
  }

  void Step() {
    const int kind = Pick(20);
    if (kind < 9) {  // motions are most of what a window gets
      Motion();
      return;
    }
    lastMotionCol = lastMotionRow = -1;
    switch (kind) {
      case 9: {
        const auto [x, y] = Position(true);
        Control(AnyCanvas(), Pick(2) == 0 ? ControlEventType::LeftButtonDown : ControlEventType::RightButtonDown, x, y);
        if (x >= 0 && x < 512 && y >= 0 && y < 384) {
          Redrawn(x >> 4, y >> 4);
          recentCol = x >> 4;
          recentRow = y >> 4;
        }
        break;
      }
      case 10: {
        const MenuId operations[] = {MenuId::OptimizeOld,   MenuId::OptimizeVortak, MenuId::Invert,
                                     MenuId::FindContour,   MenuId::CreateMask,     MenuId::MirrorHorizontal,
                                     MenuId::MirrorVertical};
        Menu(operations[Pick(7)]);
        Redrawn();
        break;
      }
      case 11:
        toolkit.selected[ControlId::ByteOpCombo] = Pick(8);
        toolkit.fields[ControlId::B1Field] = std::to_string(Pick(256));
        toolkit.fields[ControlId::B2Field] = std::to_string(Pick(256));
        Control(ControlId::GoButton, ControlEventType::Click);
        Redrawn();
        break;
      case 12: {
        const MenuId views[] = {MenuId::ViewNormal, MenuId::ViewInk, MenuId::ViewPaper};
        Menu(views[Pick(3)]);
        Redrawn();
        break;
      }
      case 13: {  // an option button clicked: the group leaves it alone selected
        const ControlId options[] = {ControlId::ViewNormalOption, ControlId::ViewInkOption, ControlId::ViewPaperOption};
        const ControlId chosen = options[Pick(3)];
        for (ControlId option : options) toolkit.checked[option] = option == chosen;
        Control(chosen, ControlEventType::Click);
        Redrawn();
        break;
      }
      case 14:
        toolkit.checked[ControlId::GridCheck] = !toolkit.checked[ControlId::GridCheck];
        Control(ControlId::GridCheck, ControlEventType::Click);
        Redrawn();
        break;
      case 15:
        Drop(AnyCanvas(), screenFiles[static_cast<std::size_t>(Pick(3))]);
        Redrawn();
        break;
      case 16:
        toolkit.dialogAnswers.push_back({screenFiles[static_cast<std::size_t>(Pick(2))], 1});
        Menu(MenuId::Open);
        Redrawn();
        break;
      case 17:  // refused with a message: nothing drawn
        Drop(AnyCanvas(), wrongSizeFile);
        break;
      case 18:
        Menu(MenuId::Undo);
        Redrawn();
        break;
      case 19:
        Drop(ControlId::TrdList, diskImage);
        toolkit.selected[ControlId::TrdList] = 0;
        Control(ControlId::TrdList, ControlEventType::Click);
        if (Pick(2) == 0) {
          Control(ControlId::TrdList, ControlEventType::DoubleClick);
          Redrawn();
        }
        break;
    }
  }

  void ExpectCanvasesAsAFullRender() {
    if (!drawn) {
      for (std::uint32_t p : editor->colourCanvas.pixels) ASSERT_EQ(p, kBlankCanvas);
      return;
    }
    RenderEditorViews(editor->screens.current(), CurrentViewMode(toolkit), toolkit.checked[ControlId::GridCheck],
                      highlightCol, highlightRow, bitmap, colour);
    ASSERT_TRUE(editor->bitmapCanvas.pixels == bitmap.pixels) << "bitmap canvas";
    ASSERT_TRUE(editor->colourCanvas.pixels == colour.pixels) << "colour canvas";
  }
};

TEST(CanvasesAfterEvents, EveryRandomScriptLeavesThemAsAFullRenderWouldDrawThem) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    EventScript script(seed);
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " step " << step);
      script.Step();
      script.ExpectCanvasesAsAFullRender();
      if (::testing::Test::HasFailure()) return;
    }
    // The script went through every kind of event, the dialogs and messages
    // included.
    EXPECT_FALSE(script.toolkit.messages.empty());
    EXPECT_FALSE(script.toolkit.cellRepaints.empty());
  }
}

// A control that changed without its report being handled (it came while a
// dialog held the window) leaves the canvases drawn the old way; the next
// motion draws them whole in the controls' state, as before.
TEST(CanvasesAfterEvents, AMotionAfterAnUnreportedControlChangeDrawsEverything) {
  auto editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  editor->screens.current() = RandomScreen(5);
  DispatchControlEvent(*editor, toolkit, static_cast<int>(ControlId::ColourCanvas), ControlEventType::MouseMove, 40,
                       40);
  toolkit.checked[ControlId::GridCheck] = true;
  toolkit.checked[ControlId::ViewNormalOption] = false;
  toolkit.checked[ControlId::ViewInkOption] = true;
  toolkit.repaints.clear();
  DispatchControlEvent(*editor, toolkit, static_cast<int>(ControlId::ColourCanvas), ControlEventType::MouseMove, 70,
                       40);
  EXPECT_EQ(toolkit.repaints, (std::vector<ControlId>{ControlId::BitmapCanvas, ControlId::ColourCanvas}));
  Canvas bitmap(512, 384, 0), colour(512, 384, 0);
  RenderEditorViews(editor->screens.current(), ViewMode::Ink, true, 4, 2, bitmap, colour);
  EXPECT_EQ(editor->bitmapCanvas.pixels, bitmap.pixels);
  EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
}

}  // namespace
}  // namespace kelmarin
