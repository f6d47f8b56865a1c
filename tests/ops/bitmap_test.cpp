#include "ops/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ops_test_screens.h"

namespace kelmarin {
namespace {

using testing::CorpusScreens;
using testing::PatternScreen;
using testing::PixelAt;
using testing::Pixels;
using testing::SetPixel;
using testing::SetPixels;

ScreenTables Tables() {
  ScreenTables tables;
  BuildScreenTables(tables);
  return tables;
}

// A screen with the given pixels set and a pattern in the attribute area.
ScreenImage ScreenWith(const Pixels& pixels) {
  ScreenImage screen = PatternScreen(9);
  std::fill(screen.begin(), screen.begin() + kBitmapSize, std::uint8_t{0});
  for (const auto& [x, y] : pixels) SetPixel(screen, x, y);
  return screen;
}

Pixels Sorted(Pixels pixels) {
  std::sort(pixels.begin(), pixels.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return pixels;
}

Pixels Block(int x0, int x1, int y0, int y1) {
  Pixels block;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) block.emplace_back(x, y);
  return block;
}

bool SameAttributes(const ScreenImage& a, const ScreenImage& b) {
  return std::equal(a.begin() + kAttributeStart, a.end(), b.begin() + kAttributeStart);
}

// The pixel-or-any-8-neighbour picture, computed pixel by pixel.
ScreenImage NaiveMask(const ScreenImage& screen) {
  ScreenImage mask = screen;
  std::fill(mask.begin(), mask.begin() + kBitmapSize, std::uint8_t{0});
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      bool any = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && nx < 256 && ny >= 0 && ny < 192 && PixelAt(screen, nx, ny)) any = true;
        }
      if (any) SetPixel(mask, x, y);
    }
  return mask;
}

// Clear pixels touching a set pixel horizontally or vertically; line 0 stays blank.
ScreenImage NaiveContour(const ScreenImage& screen) {
  ScreenImage contour = screen;
  std::fill(contour.begin(), contour.begin() + kBitmapSize, std::uint8_t{0});
  const int dx[] = {-1, 1, 0, 0}, dy[] = {0, 0, -1, 1};
  for (int y = 1; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      if (PixelAt(screen, x, y)) continue;
      for (int i = 0; i < 4; ++i) {
        const int nx = x + dx[i], ny = y + dy[i];
        if (nx >= 0 && nx < 256 && ny < 192 && PixelAt(screen, nx, ny)) {
          SetPixel(contour, x, y);
          break;
        }
      }
    }
  return contour;
}

TEST(InvertScreen, FlipsEveryCell) {
  ScreenImage zero{};
  InvertScreen(zero);
  for (std::size_t i = 0; i < kScreenSize; ++i) ASSERT_EQ(zero[i], i < kBitmapSize ? 255 : 0) << i;

  const ScreenImage original = PatternScreen(1);
  ScreenImage inverted = original, flipped = original;
  InvertScreen(inverted);
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) FlipCell(flipped, col, row);
  EXPECT_EQ(inverted, flipped);
}

TEST(BitmapTransforms, SelfInverseOnPatternAndRealScreens) {
  const ScreenTables tables = Tables();
  std::vector<testing::NamedScreen> screens = CorpusScreens();
  screens.push_back({"pattern", PatternScreen(5)});
  struct Transform {
    const char* name;
    void (*apply)(ScreenImage&, const ScreenTables&);
  };
  const Transform transforms[] = {
      {"invert", [](ScreenImage& s, const ScreenTables&) { InvertScreen(s); }},
      {"mirror horizontal", MirrorHorizontal},
      {"mirror vertical", MirrorVertical},
  };
  for (const auto& [name, original] : screens)
    for (const Transform& t : transforms) {
      ScreenImage screen = original;
      t.apply(screen, tables);
      EXPECT_NE(screen, original) << name << " " << t.name;
      t.apply(screen, tables);
      EXPECT_EQ(screen, original) << name << " " << t.name << " twice";
    }
}

TEST(BitmapTransforms, MirrorsMovePixelsAndAttributes) {
  const ScreenTables tables = Tables();
  const ScreenImage original = PatternScreen(2);
  ScreenImage horizontal = original, vertical = original;
  MirrorHorizontal(horizontal, tables);
  MirrorVertical(vertical, tables);
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(PixelAt(horizontal, 255 - x, y), PixelAt(original, x, y)) << x << "," << y;
      ASSERT_EQ(PixelAt(vertical, x, 191 - y), PixelAt(original, x, y)) << x << "," << y;
    }
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) {
      EXPECT_EQ(horizontal[AttributeOffset(31 - col, row)], original[AttributeOffset(col, row)]);
      EXPECT_EQ(vertical[AttributeOffset(col, 23 - row)], original[AttributeOffset(col, row)]);
    }
}

struct PixelCase {
  int x, y;
  Pixels contour;
  Pixels mask;
};

const PixelCase kPixelCases[] = {
    {100, 50, {{100, 49}, {99, 50}, {101, 50}, {100, 51}}, Block(99, 101, 49, 51)},
    {0, 5, {{0, 4}, {1, 5}, {0, 6}}, Block(0, 1, 4, 6)},
    {255, 191, {{255, 190}, {254, 191}}, Block(254, 255, 190, 191)},
    {7, 1, {{6, 1}, {8, 1}, {7, 2}}, Block(6, 8, 0, 2)},  // across a byte boundary
    {10, 0, {{10, 1}}, Block(9, 11, 0, 1)},
    {248, 63, {{248, 62}, {247, 63}, {249, 63}, {248, 64}}, Block(247, 249, 62, 64)},  // across thirds
};

TEST(FindContour, SinglePixels) {
  for (const PixelCase& c : kPixelCases) {
    for (std::uint8_t dirt : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x5A}}) {
      ScreenImage screen = ScreenWith({{c.x, c.y}});
      const ScreenImage before = screen;
      ScreenImage scratch{};
      scratch.fill(dirt);
      FindContour(screen, scratch);
      EXPECT_EQ(SetPixels(screen), Sorted(c.contour)) << c.x << "," << c.y << " dirt " << int(dirt);
      EXPECT_TRUE(SameAttributes(screen, before));
    }
  }
}

TEST(FindContour, EmptyAndFullBitmapsGiveNothing) {
  for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    ScreenImage screen = PatternScreen();
    std::fill(screen.begin(), screen.begin() + kBitmapSize, fill);
    ScreenImage scratch = PatternScreen(4);
    FindContour(screen, scratch);
    EXPECT_TRUE(SetPixels(screen).empty()) << int(fill);
  }
}

TEST(FindContour, AfterAnEarlierMaskOrContourOnAnotherPicture) {
  const ScreenTables tables = Tables();
  const ScreenImage picture = ScreenWith({{100, 50}, {0, 5}});
  ScreenImage expected = picture, scratch{};
  FindContour(expected, scratch);

  ScreenImage other = PatternScreen(6);
  CreateMask(other, scratch, tables);
  ScreenImage screen = picture;
  FindContour(screen, scratch);
  EXPECT_EQ(screen, expected);

  other = PatternScreen(7);
  FindContour(other, scratch);
  screen = picture;
  FindContour(screen, scratch);
  EXPECT_EQ(screen, expected);
}

TEST(CreateMask, SinglePixels) {
  const ScreenTables tables = Tables();
  for (const PixelCase& c : kPixelCases) {
    for (std::uint8_t dirt : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xA5}}) {
      ScreenImage screen = ScreenWith({{c.x, c.y}});
      const ScreenImage before = screen;
      ScreenImage scratch{};
      scratch.fill(dirt);
      CreateMask(screen, scratch, tables);
      EXPECT_EQ(SetPixels(screen), c.mask) << c.x << "," << c.y << " dirt " << int(dirt);
      EXPECT_TRUE(SameAttributes(screen, before));
      EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + kBitmapSize, scratch.begin()));
      EXPECT_TRUE(std::all_of(scratch.begin() + kAttributeStart, scratch.end(), [dirt](std::uint8_t b) {
        return b == dirt;
      })) << "the scratch attribute area was written";
    }
  }
}

TEST(CreateMask, GrowsAgainAndLeavesAFullBitmap) {
  const ScreenTables tables = Tables();
  ScreenImage screen = ScreenWith({{100, 50}});
  ScreenImage scratch{};
  CreateMask(screen, scratch, tables);
  CreateMask(screen, scratch, tables);
  EXPECT_EQ(SetPixels(screen), Block(98, 102, 48, 52));

  ScreenImage full = PatternScreen();
  std::fill(full.begin(), full.begin() + kBitmapSize, std::uint8_t{0xFF});
  const ScreenImage before = full;
  CreateMask(full, scratch, tables);
  EXPECT_EQ(full, before);
}

void ExpectMaskAndContourMatchNaive(const std::string& name, const ScreenImage& original) {
  const ScreenTables tables = Tables();
  ScreenImage mask = original, scratch = PatternScreen(8);
  CreateMask(mask, scratch, tables);
  EXPECT_EQ(mask, NaiveMask(original)) << name;
  for (std::size_t i = 0; i < kBitmapSize; ++i)
    ASSERT_EQ(mask[i] & original[i], original[i]) << name << ": a set pixel was lost at byte " << i;

  ScreenImage contour = original;
  FindContour(contour, scratch);
  EXPECT_EQ(contour, NaiveContour(original)) << name;
  for (std::size_t i = 0; i < kBitmapSize; ++i)
    ASSERT_EQ(contour[i] & original[i], 0) << name << ": contour and picture share byte " << i;
}

TEST(BitmapTransforms, MaskAndContourMatchNaiveComputation) {
  // A sparse built picture (one pixel in eight) first, then the real screens.
  ScreenImage sparse = PatternScreen(11);
  const ScreenImage other = PatternScreen(12);
  for (std::size_t i = 0; i < kBitmapSize; ++i) sparse[i] &= static_cast<std::uint8_t>(other[i] & 0x11);
  ExpectMaskAndContourMatchNaive("sparse pattern", sparse);

  const auto screens = CorpusScreens();
  KELMARIN_REQUIRE_CORPUS(screens);
  for (const auto& [name, original] : screens) ExpectMaskAndContourMatchNaive(name, original);
}

}  // namespace
}  // namespace kelmarin
