#include "editor/views.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "editor/editor.h"
#include "support/fake_toolkit.h"

namespace kelmarin {
namespace {

using testing::FakeToolkit;

ScreenImage RandomScreen(unsigned seed) {
  std::mt19937 gen(seed);
  ScreenImage s;
  for (auto& b : s) b = static_cast<std::uint8_t>(gen());
  return s;
}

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

}  // namespace
}  // namespace kelmarin
