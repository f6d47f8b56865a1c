#include "display/picture.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::PatternScreen;

struct EditorViews {
  Canvas bitmap{kEditorCanvasWidth, kEditorCanvasHeight, 0};
  Canvas colour{kEditorCanvasWidth, kEditorCanvasHeight, 0};
};

EditorViews RenderLikeTheEditor(const ScreenImage& screen, ViewMode mode, bool grid) {
  EditorViews views;
  RenderEditorViews(screen, mode, grid, -1, -1, views.bitmap, views.colour);
  return views;
}

TEST(Picture, ScaleTwoIsTheEditorsCanvasInEveryViewWithAndWithoutGrid) {
  const ScreenImage screen = PatternScreen(3);  // every attribute value, flash included
  struct Case {
    PictureView view;
    ViewMode mode;
  };
  PictureWork work;
  Canvas out;
  for (const Case c : {Case{PictureView::Normal, ViewMode::Normal}, Case{PictureView::Ink, ViewMode::Ink},
                       Case{PictureView::Paper, ViewMode::Paper}, Case{PictureView::Bitmap, ViewMode::Normal}}) {
    for (bool grid : {false, true}) {
      RenderPicture(screen, {c.view, 2, grid, 0}, work, out);
      const EditorViews editor = RenderLikeTheEditor(screen, c.mode, grid);
      const Canvas& expected = c.view == PictureView::Bitmap ? editor.bitmap : editor.colour;
      ASSERT_EQ(out.width, 512);
      ASSERT_EQ(out.height, 384);
      EXPECT_EQ(out.pixels, expected.pixels) << int(c.view) << " grid " << grid;
    }
  }
}

TEST(Picture, OtherScalesShowTheSamePixelsAsSquaresOfTheirSize) {
  const ScreenImage screen = PatternScreen(8);
  const EditorViews editor = RenderLikeTheEditor(screen, ViewMode::Normal, false);
  PictureWork work;
  Canvas out;
  for (int scale : {1, 3, 4}) {
    RenderPicture(screen, {PictureView::Normal, scale, false, 0}, work, out);
    ASSERT_EQ(out.width, 256 * scale);
    ASSERT_EQ(out.height, 192 * scale);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x)
        ASSERT_EQ(out.at(x, y), editor.colour.at(x / scale * 2, y / scale * 2)) << scale << " " << x << "," << y;
  }
  RenderPicture(screen, {PictureView::Normal, 9, false, 0}, work, out);
  EXPECT_EQ(out.width, 256 * kMaxPictureScale);
  RenderPicture(screen, {PictureView::Normal, 0, false, 0}, work, out);
  EXPECT_EQ(out.width, 256 * kMinPictureScale);
}

TEST(Picture, TheGridCoversTheFirstColumnAndRowOfEveryCellAtEachScale) {
  ScreenImage screen{};
  std::fill(screen.begin() + kAttributeStart, screen.end(), std::uint8_t{0x38});  // white paper
  PictureWork work;
  Canvas out;
  for (int scale : {1, 3, 4}) {
    RenderPicture(screen, {PictureView::Normal, scale, true, 0}, work, out);
    const int cell = 8 * scale;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const bool line = x % cell == 0 || y % cell == 0;
        ASSERT_EQ(out.at(x, y), line ? kGridColour : SpectrumColour(7, false, 127)) << scale << " " << x << "," << y;
      }
  }
}

TEST(Picture, FlashPhaseOneExchangesInkAndPaperOfFlashingCellsAsTheViewShowsThem) {
  ScreenImage screen{};
  screen[PixelByteOffset(0, 0)] = 0x80;  // pixel (0,0) set in cell (0,0)
  screen[PixelByteOffset(8, 0)] = 0x80;  // pixel (8,0) set in cell (1,0)
  screen[AttributeOffset(0, 0)] = 0x8A;  // flash, paper 1, ink 2
  screen[AttributeOffset(1, 0)] = 0x0A;  // the same without flash
  const std::uint32_t red = SpectrumColour(2, false, 127);
  const std::uint32_t blue = SpectrumColour(1, false, 127);
  const std::uint32_t black = SpectrumColour(0, false, 127);
  struct Case {
    PictureView view;
    int phase;
    std::uint32_t flashingSet, flashingClear, steadySet, steadyClear;
  };
  const Case cases[] = {
      {PictureView::Normal, 0, red, blue, red, blue},
      {PictureView::Normal, 1, blue, red, red, blue},
      {PictureView::Ink, 1, black, red, red, black},
      {PictureView::Paper, 1, blue, black, black, blue},
      {PictureView::Bitmap, 1, SpectrumColour(7, false, 127), black, SpectrumColour(7, false, 127), black},
  };
  PictureWork work;
  Canvas out;
  for (const Case& c : cases) {
    RenderPicture(screen, {c.view, 1, false, c.phase}, work, out);
    EXPECT_EQ(out.at(0, 0), c.flashingSet) << int(c.view) << " phase " << c.phase;
    EXPECT_EQ(out.at(1, 0), c.flashingClear) << int(c.view) << " phase " << c.phase;
    EXPECT_EQ(out.at(8, 0), c.steadySet) << int(c.view) << " phase " << c.phase;
    EXPECT_EQ(out.at(9, 0), c.steadyClear) << int(c.view) << " phase " << c.phase;
  }
  // The input screen itself is left as it was.
  EXPECT_EQ(screen[AttributeOffset(0, 0)], 0x8A);
}

}  // namespace
}  // namespace kelmarin
