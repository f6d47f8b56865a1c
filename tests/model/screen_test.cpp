#include "model/screen.h"

#include <gtest/gtest.h>

namespace kelmarin {
namespace {

TEST(ScreenOffsets, PixelLineOffsetMatchesTheInterleavedLayoutAndTheTable) {
  struct Case {
    int y;
    std::uint16_t offset;
  };
  const Case cases[] = {{0, 0},           {1, 256},   {7, 1792},   {8, 32},
                        {63, 1792 + 224}, {64, 2048}, {128, 4096}, {191, 4096 + 1792 + 224}};
  ScreenTables tables;
  BuildScreenTables(tables);
  for (const Case& c : cases) {
    EXPECT_EQ(PixelLineOffset(c.y), c.offset) << "y=" << c.y;
    EXPECT_EQ(tables.LineAddressTable[c.y], c.offset) << "y=" << c.y;
  }
  for (int y = 0; y < 192; ++y) EXPECT_EQ(tables.LineAddressTable[y], PixelLineOffset(y));
}

TEST(ScreenOffsets, EveryLineOffsetIsDistinctAndInsideTheBitmap) {
  std::array<int, kBitmapSize> hits{};
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; x += 8) ++hits.at(PixelByteOffset(x, y));
  for (int count : hits) EXPECT_EQ(count, 1);
}

TEST(ScreenOffsets, NextLineOffsetStepsThroughRowsAndThirds) {
  struct Case {
    std::uint16_t from, to;
  };
  const Case cases[] = {{0, 256}, {1792, 32}, {1792 + 224, 2048}, {6143, 6144 + 31}, {4096 + 1792 + 224, 6144}};
  for (const Case& c : cases) EXPECT_EQ(NextLineOffset(c.from), c.to) << c.from;
  for (int y = 0; y < 191; ++y)
    for (int col = 0; col < 32; col += 31)
      EXPECT_EQ(NextLineOffset(static_cast<std::uint16_t>(PixelLineOffset(y) + col)), PixelLineOffset(y + 1) + col);
}

TEST(ScreenOffsets, CellLineOffsetAndAttributeOffset) {
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) {
      for (int k = 0; k < 8; ++k) ASSERT_EQ(CellLineOffset(col, row, k), PixelLineOffset(8 * row + k) + col);
      ASSERT_EQ(AttributeOffset(col, row), 6144 + row * 32 + col);
    }
  EXPECT_EQ(AttributeOffset(31, 23), 6911);
}

TEST(ScreenPixels, IsPixelSetReadsTheAddressedBit) {
  struct Case {
    int x, y;
    std::size_t byte;
    std::uint8_t mask;
  };
  const Case cases[] = {{0, 0, 0, 0x80}, {255, 191, 6143, 0x01}, {255, 5, 1311, 0x01}, {9, 8, 33, 0x40}};
  for (const Case& c : cases) {
    ScreenImage screen{};
    EXPECT_EQ(IsPixelSet(screen, c.x, c.y), 0);
    screen[c.byte] = c.mask;
    EXPECT_EQ(IsPixelSet(screen, c.x, c.y), c.mask) << c.x << "," << c.y;
    screen[c.byte] = static_cast<std::uint8_t>(~c.mask);
    EXPECT_EQ(IsPixelSet(screen, c.x, c.y), 0);
  }
}

TEST(ScreenTablesTest, BitReverseTable) {
  ScreenTables tables;
  BuildScreenTables(tables);
  const std::pair<int, int> cases[] = {{0, 0}, {1, 128}, {2, 64}, {18, 72}, {85, 170}, {240, 15}, {255, 255}};
  for (auto [in, out] : cases) EXPECT_EQ(tables.BitReverseTable[in], out) << in;
  for (int i = 0; i < 256; ++i) EXPECT_EQ(tables.BitReverseTable[tables.BitReverseTable[i]], i);
}

TEST(ScreenCells, SwapInkPaperAndFlipCell) {
  EXPECT_EQ(SwapInkPaper(0x47), 0x78);
  for (int a = 0; a < 256; ++a) EXPECT_EQ(SwapInkPaper(SwapInkPaper(static_cast<std::uint8_t>(a))), a);
  EXPECT_EQ(SwapInkPaper(0xC7), 0xF8);

  ScreenImage screen{};
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 13);
  const ScreenImage before = screen;
  FlipCell(screen, 5, 9);
  for (std::size_t i = 0; i < screen.size(); ++i) {
    bool inCell = i == AttributeOffset(5, 9);
    for (int k = 0; k < 8; ++k) inCell = inCell || i == CellLineOffset(5, 9, k);
    if (!inCell) {
      ASSERT_EQ(screen[i], before[i]) << i;
    }
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(screen[CellLineOffset(5, 9, k)], 255 - before[CellLineOffset(5, 9, k)]);
  EXPECT_EQ(screen[AttributeOffset(5, 9)], SwapInkPaper(before[AttributeOffset(5, 9)]));
  FlipCell(screen, 5, 9);
  EXPECT_EQ(screen, before);
}

TEST(ScreenUndo, SnapshotIsOneLevelAndNotConsumed) {
  WorkScreens screens;
  // The block layout: the snapshot directly behind the current screen.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&screens.snapshot()),
            reinterpret_cast<const std::uint8_t*>(&screens.current()) + kScreenSize);
  RestoreUndoSnapshot(screens);
  EXPECT_EQ(screens.current(), ScreenImage{});  // undo before anything: all zero

  screens.current().fill(1);
  TakeUndoSnapshot(screens);
  screens.current().fill(2);
  RestoreUndoSnapshot(screens);
  EXPECT_EQ(screens.current()[100], 1);
  screens.current().fill(3);
  RestoreUndoSnapshot(screens);
  EXPECT_EQ(screens.current()[6911], 1);
  EXPECT_EQ(screens.snapshot()[0], 1);
}

}  // namespace
}  // namespace kelmarin
