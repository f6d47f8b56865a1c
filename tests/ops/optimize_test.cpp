#include "ops/optimize.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/render.h"
#include "support/ops_test_screens.h"

namespace kelmarin {
namespace {

using testing::CorpusScreens;
using testing::PatternScreen;

constexpr std::uint8_t kFiller = 0x38;  // ink 0, paper 7: never paired with itself

struct RowResult {
  std::vector<std::uint8_t> attributes;  // columns from 0; the rest hold `rest`
  std::uint8_t rest;
  std::uint32_t flipped;  // bit c: the pixels of column c are inverted
};

struct RowCase {
  const char* name;
  std::vector<std::uint8_t> row;  // columns from 0; the rest hold kFiller
  RowResult old;
  RowResult vortak;
};

const RowCase kRowCases[] = {
    // The left cell is read as flipped: column 2 would flip against the
    // unflipped 0x1A. Column 3 has ink = paper: only the old optimizer flips it.
    {"in-place scan and one-colour cell",
     {0x11, 0x1A, 0x13, 0x12},
     {{0x11, 0x13, 0x13, 0x12}, kFiller, 0b1010},
     {{0x11, 0x13, 0x13, 0x12}, kFiller, 0b0010}},
    {"flash and bright stay", {kFiller, 0xC7}, {{kFiller, 0xF8}, kFiller, 0b10}, {{kFiller, 0xF8}, kFiller, 0b10}},
    // After a one-colour cell the old optimizer flips and the flips cascade
    // along the row; vortak never flips the cell to the right of one.
    {"one-colour left cell", {0x12, 0x10}, {{0x12, 0x02}, 0x07, 0xFFFFFFFEu}, {{0x12, 0x10}, kFiller, 0}},
    // Column 0 is never flipped, though it would pair with the filler that
    // ends the row above; every flip makes the next cell pair in turn.
    {"column 0 stays, flips cascade", {0x07}, {{0x07}, 0x07, 0xFFFFFFFEu}, {{0x07}, 0x07, 0xFFFFFFFEu}},
};

std::uint8_t At(const std::vector<std::uint8_t>& prefix, std::uint8_t rest, int col) {
  return col < static_cast<int>(prefix.size()) ? prefix[col] : rest;
}

TEST(Optimizers, RowCasesInEveryThird) {
  for (const RowCase& c : kRowCases) {
    for (int row : {0, 7, 8, 15, 16, 23}) {
      ScreenImage before = PatternScreen();
      for (int i = 0; i < 768; ++i) before[kAttributeStart + i] = kFiller;
      for (int col = 0; col < 32; ++col) before[AttributeOffset(col, row)] = At(c.row, kFiller, col);

      const std::pair<void (*)(ScreenImage&), const RowResult*> runs[] = {{OptimizeOld, &c.old},
                                                                          {OptimizeVortak, &c.vortak}};
      for (const auto& [optimize, result] : runs) {
        ScreenImage expected = before;
        for (int col = 0; col < 32; ++col) {
          expected[AttributeOffset(col, row)] = At(result->attributes, result->rest, col);
          if (result->flipped & (1u << col))
            for (int k = 0; k < 8; ++k) expected[CellLineOffset(col, row, k)] ^= 0xFF;
        }
        ScreenImage screen = before;
        optimize(screen);
        EXPECT_EQ(screen, expected) << c.name << ", row " << row << (result == &c.old ? ", old" : ", vortak");
      }
    }
  }
}

TEST(Optimizers, AllZeroScreen) {
  ScreenImage screen{};
  OptimizeOld(screen);
  int inverted = 0;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col)
      for (int k = 0; k < 8; ++k) {
        const std::uint8_t b = screen[CellLineOffset(col, row, k)];
        EXPECT_EQ(b, col == 0 ? 0 : 255) << col << "," << row;
        inverted += b == 255;
      }
  EXPECT_EQ(inverted, 5952);
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) ASSERT_EQ(screen[i], 0);

  ScreenImage untouched{};
  OptimizeVortak(untouched);
  EXPECT_EQ(untouched, ScreenImage{});
}

// The colour view as the user sees it: Normal mode, no grid, no cursor.
Canvas ColourView(const ScreenImage& screen) {
  Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, kBlankCanvas);
  Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, kBlankCanvas);
  RenderEditorViews(screen, ViewMode::Normal, false, -1, -1, bitmap, colour);
  return colour;
}

void ExpectPictureKept(const ScreenImage& before, const ScreenImage& after, const std::string& what) {
  EXPECT_TRUE(ColourView(before).pixels == ColourView(after).pixels) << what << ": colour view changed";
  for (int row = 0; row < 24; ++row) {
    EXPECT_EQ(before[AttributeOffset(0, row)], after[AttributeOffset(0, row)]) << what << " row " << row;
    for (int k = 0; k < 8; ++k)
      EXPECT_EQ(before[CellLineOffset(0, row, k)], after[CellLineOffset(0, row, k)]) << what << " row " << row;
    for (int col = 0; col < 32; ++col)
      EXPECT_EQ(before[AttributeOffset(col, row)] & 0xC0, after[AttributeOffset(col, row)] & 0xC0) << what;
  }
}

TEST(Optimizers, RealScreensKeepTheirPicture) {
  const auto screens = CorpusScreens();
  KELMARIN_REQUIRE_CORPUS(screens);
  for (const auto& [name, original] : screens) {
    ScreenImage old = original;
    OptimizeOld(old);
    ExpectPictureKept(original, old, name + " old");

    ScreenImage vortak = original;
    OptimizeVortak(vortak);
    ExpectPictureKept(original, vortak, name + " vortak");
    ScreenImage twice = vortak;
    OptimizeVortak(twice);
    EXPECT_EQ(twice, vortak) << name << ": a second vortak run changed the screen";
  }
}

TEST(Optimizers, PatternScreenKeepsItsPicture) {
  const ScreenImage original = PatternScreen(3);
  ScreenImage old = original, vortak = original;
  OptimizeOld(old);
  OptimizeVortak(vortak);
  EXPECT_NE(old, original);
  EXPECT_NE(vortak, original);
  ExpectPictureKept(original, old, "pattern old");
  ExpectPictureKept(original, vortak, "pattern vortak");
  ScreenImage twice = vortak;
  OptimizeVortak(twice);
  EXPECT_EQ(twice, vortak);
}

}  // namespace
}  // namespace kelmarin
