#include "display/render.h"

#include <gtest/gtest.h>

#include <random>

#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::RandomScreen;

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
constexpr std::uint32_t kGrey = Rgb(127, 127, 127);
constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
constexpr std::uint32_t kBlue = Rgb(0, 0, 255);

// A deliberately slow renderer written straight from the pixel rules, one
// canvas pixel at a time, to hold the fast one to.
// In the flash's second phase a flashing cell's ink and paper, as its view
// shows them, are exchanged before the highlight.
std::uint32_t ReferencePixel(const ScreenImage& s, bool colourView, ViewMode mode, bool grid, int col, int row, int cx,
                             int cy, bool flashSwapped = false) {
  if (grid && (cx % 16 == 0 || cy % 16 == 0)) return kBlue;
  const int x = cx / 2, y = cy / 2;
  const bool set = (s[PixelByteOffset(x, y)] >> (7 - x % 8)) & 1;
  const int attribute = s[AttributeOffset(x / 8, y / 8)];
  int a = colourView ? (attribute & ViewMask(mode)) : 7;
  if (flashSwapped && (attribute & 0x80)) a = (a & 0xC0) | ((a & 7) << 3) | ((a >> 3) & 7);
  if (x / 8 == col && y / 8 == row) a = 255 - a;
  const int colour = set ? (a & 7) : ((a >> 3) & 7);
  const int level = (a & 0x40) ? 255 : 127;
  return Rgb(colour & 2 ? level : 0, colour & 4 ? level : 0, colour & 1 ? level : 0);
}

void ExpectMatchesReference(const ScreenImage& s, ViewMode mode, bool grid, int col, int row,
                            bool flashSwapped = false) {
  Canvas bitmap(512, 384, 0), colour(512, 384, 0);
  RenderEditorViews(s, mode, grid, col, row, bitmap, colour, flashSwapped);
  for (int cy = 0; cy < 384; ++cy)
    for (int cx = 0; cx < 512; ++cx) {
      ASSERT_EQ(bitmap.at(cx, cy), ReferencePixel(s, false, mode, grid, col, row, cx, cy, flashSwapped))
          << "bitmap " << cx << "," << cy;
      ASSERT_EQ(colour.at(cx, cy), ReferencePixel(s, true, mode, grid, col, row, cx, cy, flashSwapped))
          << "colour " << cx << "," << cy;
    }
}

TEST(SpectrumColourTest, LevelsFollowTheColourBits) {
  struct Case {
    int colour;
    bool bright;
    int level;
    std::uint32_t rgb;
  };
  const Case cases[] = {{0, false, 127, Rgb(0, 0, 0)},     {1, false, 127, Rgb(0, 0, 127)},
                        {2, true, 127, Rgb(255, 0, 0)},    {3, false, 127, Rgb(127, 0, 127)},
                        {4, true, 127, Rgb(0, 255, 0)},    {5, false, 127, Rgb(0, 127, 127)},
                        {6, false, 192, Rgb(192, 192, 0)}, {7, false, 127, Rgb(127, 127, 127)},
                        {7, true, 192, Rgb(255, 255, 255)}};
  for (const Case& c : cases) EXPECT_EQ(SpectrumColour(c.colour, c.bright, c.level), c.rgb) << c.colour;
}

TEST(RenderEditorViewsTest, MatchesThePixelRulesInEveryModeWithGridAndCursor) {
  struct Case {
    unsigned seed;
    ViewMode mode;
    bool grid;
    int col, row;
  };
  const Case cases[] = {{1, ViewMode::Normal, false, -1, -1},
                        {2, ViewMode::Ink, true, 0, 0},
                        {3, ViewMode::Paper, false, 31, 23},
                        {4, ViewMode::Normal, true, 17, 9},
                        {5, ViewMode::Ink, false, 5, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    ExpectMatchesReference(RandomScreen(c.seed), c.mode, c.grid, c.col, c.row);
  }
}

TEST(RenderEditorViewsTest, MatchesThePixelRulesOnRealScreens) {
  const auto files = testing::CorpusFiles("scr");
  KELMARIN_REQUIRE_CORPUS(files);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const testing::Bytes bytes = testing::ReadBytes(file.string());
    ASSERT_EQ(bytes.size(), kScreenSize);
    ScreenImage s;
    std::copy(bytes.begin(), bytes.end(), s.begin());
    ExpectMatchesReference(s, ViewMode::Normal, false, 3, 4);
  }
}

TEST(RenderEditorViewsTest, NamedCases) {
  Canvas bitmap(512, 384, 0), colour(512, 384, 0);
  ScreenImage s{};
  RenderEditorViews(s, ViewMode::Normal, false, -1, -1, bitmap, colour);
  for (std::uint32_t p : bitmap.pixels) ASSERT_EQ(p, kBlack);
  for (std::uint32_t p : colour.pixels) ASSERT_EQ(p, kBlack);

  RenderEditorViews(s, ViewMode::Normal, true, -1, -1, bitmap, colour);
  EXPECT_EQ(bitmap.at(16, 5), kBlue);
  EXPECT_EQ(colour.at(7, 32), kBlue);
  EXPECT_EQ(colour.at(511, 383), kBlack);  // no line on the right or bottom edge
  EXPECT_EQ(colour.at(17, 17), kBlack);

  // Cell (0,0): attribute 71, its first pixel set, the second clear.
  s[0] = 0x80;
  s[AttributeOffset(0, 0)] = 71;
  RenderEditorViews(s, ViewMode::Normal, false, -1, -1, bitmap, colour);
  EXPECT_EQ(bitmap.at(0, 0), kGrey);
  EXPECT_EQ(bitmap.at(1, 1), kGrey);
  EXPECT_EQ(bitmap.at(2, 0), kBlack);
  EXPECT_EQ(colour.at(0, 0), kWhite);
  EXPECT_EQ(colour.at(2, 0), kBlack);
  RenderEditorViews(s, ViewMode::Normal, false, 0, 0, bitmap, colour);
  EXPECT_EQ(bitmap.at(0, 0), kBlack);  // highlighted: 248
  EXPECT_EQ(bitmap.at(2, 0), kWhite);
  EXPECT_EQ(colour.at(0, 0), kBlack);  // highlighted: 184
  EXPECT_EQ(colour.at(2, 0), kGrey);

  // Ink mode: clear pixels black; highlighted, white at 255 unless bright.
  s[AttributeOffset(1, 0)] = 0x3A;  // paper 7, ink 2, not bright
  s[AttributeOffset(2, 0)] = 0x7A;  // the same, bright
  RenderEditorViews(s, ViewMode::Ink, false, -1, -1, bitmap, colour);
  EXPECT_EQ(colour.at(16, 0), kBlack);
  RenderEditorViews(s, ViewMode::Ink, false, 1, 0, bitmap, colour);
  EXPECT_EQ(colour.at(16, 0), kWhite);
  RenderEditorViews(s, ViewMode::Ink, false, 2, 0, bitmap, colour);
  EXPECT_EQ(colour.at(32, 0), kGrey);

  // Flash changes nothing.
  Canvas b2(512, 384, 0), c2(512, 384, 0);
  ScreenImage flashing = s;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) flashing[i] |= 0x80;
  RenderEditorViews(s, ViewMode::Normal, false, -1, -1, bitmap, colour);
  RenderEditorViews(flashing, ViewMode::Normal, false, -1, -1, b2, c2);
  EXPECT_EQ(colour.pixels, c2.pixels);
}

// Moving the highlight by redrawing the cell it leaves and the cell it
// enters gives the full render with the new highlight, in every mode, with
// and without the grid, at the corners and edges; and a cell redraw writes
// nothing outside its own 16 x 16 square.
TEST(RenderEditorCellTest, MovingTheHighlightByTwoCellsEqualsAFullRender) {
  struct Move {
    int fromCol, fromRow, toCol, toRow;
  };
  const Move moves[] = {{-1, -1, 0, 0}, {0, 0, 31, 23}, {31, 23, 30, 23}, {5, 7, 5, 8},
                        {12, 0, 12, 0}, {0, 23, 31, 0}, {16, 12, 17, 13}};
  const ScreenImage s = RandomScreen(11);
  unsigned seed = 0;
  for (ViewMode mode : {ViewMode::Normal, ViewMode::Ink, ViewMode::Paper}) {
    for (bool grid : {false, true}) {
      for (const Move& m : moves) {
        SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << " grid " << grid << " from "
                                          << m.fromCol << "," << m.fromRow << " to " << m.toCol << "," << m.toRow);
        Canvas bitmap(512, 384, 0), colour(512, 384, 0);
        RenderEditorViews(s, mode, grid, m.fromCol, m.fromRow, bitmap, colour);
        RenderEditorCell(s, mode, grid, m.fromCol, m.fromRow, false, bitmap, colour);
        RenderEditorCell(s, mode, grid, m.toCol, m.toRow, true, bitmap, colour);
        Canvas fullBitmap(512, 384, 0), fullColour(512, 384, 0);
        RenderEditorViews(s, mode, grid, m.toCol, m.toRow, fullBitmap, fullColour);
        ASSERT_EQ(bitmap.pixels, fullBitmap.pixels);
        ASSERT_EQ(colour.pixels, fullColour.pixels);

        // Alone on a marked canvas: the cell's square and nothing else.
        const std::uint32_t mark = 0xFF123456u + ++seed;
        Canvas markedBitmap(512, 384, mark), markedColour(512, 384, mark);
        RenderEditorCell(s, mode, grid, m.toCol, m.toRow, true, markedBitmap, markedColour);
        for (int y = 0; y < 384; ++y) {
          for (int x = 0; x < 512; ++x) {
            const bool inside = x / 16 == m.toCol && y / 16 == m.toRow;
            ASSERT_EQ(markedBitmap.at(x, y), inside ? fullBitmap.at(x, y) : mark) << x << "," << y;
            ASSERT_EQ(markedColour.at(x, y), inside ? fullColour.at(x, y) : mark) << x << "," << y;
          }
        }
      }
    }
  }
}

// The flash's second phase in every mode, with the grid and a highlighted
// flashing cell; and going from one phase to the other by redrawing the
// flashing cells alone gives the full render of the other phase.
TEST(RenderEditorViewsTest, TheSecondFlashPhaseExchangesInkAndPaperOfFlashingCellsOnBothViews) {
  const ScreenImage s = RandomScreen(17);  // about half the cells flash
  int flashCol = 0;
  while ((s[AttributeOffset(flashCol, 3)] & 0x80) == 0) ++flashCol;
  for (ViewMode mode : {ViewMode::Normal, ViewMode::Ink, ViewMode::Paper}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ExpectMatchesReference(s, mode, mode == ViewMode::Ink, flashCol, 3, true);
    for (bool toSwapped : {true, false}) {
      Canvas bitmap(512, 384, 0), colour(512, 384, 0), fullBitmap(512, 384, 0), fullColour(512, 384, 0);
      RenderEditorViews(s, mode, true, flashCol, 3, bitmap, colour, !toSwapped);
      for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 32; ++col)
          if (s[AttributeOffset(col, row)] & 0x80)
            RenderEditorCell(s, mode, true, col, row, col == flashCol && row == 3, bitmap, colour, toSwapped);
      RenderEditorViews(s, mode, true, flashCol, 3, fullBitmap, fullColour, toSwapped);
      EXPECT_EQ(bitmap.pixels, fullBitmap.pixels);
      EXPECT_EQ(colour.pixels, fullColour.pixels);
      Canvas otherBitmap(512, 384, 0), otherColour(512, 384, 0);
      RenderEditorViews(s, mode, true, flashCol, 3, otherBitmap, otherColour, !toSwapped);
      EXPECT_NE(colour.pixels, otherColour.pixels);
      EXPECT_NE(bitmap.pixels, otherBitmap.pixels);
    }
  }
}

TEST(RenderEditorCellTest, CellsOffTheScreenAndWrongSizedCanvasesDrawNothing) {
  const ScreenImage s = RandomScreen(12);
  const std::pair<int, int> cells[] = {{-1, 0}, {0, -1}, {32, 0}, {0, 24}, {-1, -1}, {1 << 30, 3}, {3, -(1 << 30)}};
  Canvas bitmap(512, 384, kBlankCanvas), colour(512, 384, kBlankCanvas);
  for (auto [col, row] : cells) RenderEditorCell(s, ViewMode::Normal, true, col, row, true, bitmap, colour);
  for (std::uint32_t p : bitmap.pixels) ASSERT_EQ(p, kBlankCanvas);
  for (std::uint32_t p : colour.pixels) ASSERT_EQ(p, kBlankCanvas);
  Canvas small(256, 192, kBlankCanvas);
  RenderEditorCell(s, ViewMode::Normal, true, 31, 23, true, small, colour);
  RenderEditorCell(s, ViewMode::Normal, true, 31, 23, true, bitmap, small);
  for (std::uint32_t p : small.pixels) ASSERT_EQ(p, kBlankCanvas);
  for (std::uint32_t p : colour.pixels) ASSERT_EQ(p, kBlankCanvas);
}

TEST(RenderScreenAtScaleOneTest, UsesTheGivenNormalLevel) {
  ScreenImage s{};
  s[0] = 0x80;
  s[AttributeOffset(0, 0)] = 0x0E;  // paper 1, ink 6
  s[AttributeOffset(1, 0)] = 0x47;  // bright white ink on black
  s[PixelLineOffset(0) + 1] = 0x01;
  Canvas c(256, 192, 0);
  RenderScreenAtScaleOne(s, 192, c);
  EXPECT_EQ(c.at(0, 0), Rgb(192, 192, 0));
  EXPECT_EQ(c.at(1, 0), Rgb(0, 0, 192));
  EXPECT_EQ(c.at(15, 0), kWhite);
  EXPECT_EQ(c.at(14, 0), kBlack);
}

}  // namespace
}  // namespace kelmarin
