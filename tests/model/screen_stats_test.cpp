#include "model/screen_stats.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace kelmarin {
namespace {

TEST(ScreenStatistics, CountsAttributesOfABuiltScreen) {
  ScreenImage screen{};  // 768 cells of attribute 0: ink equals paper everywhere
  ScreenStatistics s = ComputeScreenStatistics(screen);
  EXPECT_EQ(s.distinctAttributes, 1);
  EXPECT_EQ(s.inkEqualsPaperCells, 768);
  EXPECT_EQ(s.brightCells, 0);
  EXPECT_EQ(s.flashCells, 0);

  std::fill(screen.begin() + kAttributeStart, screen.end(), std::uint8_t{0x38});  // paper 7, ink 0
  screen[AttributeOffset(0, 0)] = 0xC7;                                           // flash, bright, ink 7 paper 0
  screen[AttributeOffset(1, 0)] = 0x49;                                           // bright, ink 1 = paper 1
  screen[AttributeOffset(2, 0)] = 0x89;                                           // flash, ink 1 = paper 1
  screen[AttributeOffset(31, 23)] = 0x49;
  screen[0] = 0xFF;  // the bitmap plays no part
  s = ComputeScreenStatistics(screen);
  EXPECT_EQ(s.distinctAttributes, 4);
  EXPECT_EQ(s.inkEqualsPaperCells, 3);
  EXPECT_EQ(s.brightCells, 3);
  EXPECT_EQ(s.flashCells, 2);
}

TEST(ScreenStatistics, CorpusScreensShowTheirKnownFigures) {
  const auto files = testing::CorpusFiles("scr");
  KELMARIN_REQUIRE_CORPUS(files);
  struct Expectation {
    const char* file;
    int distinct, bright, flash;  // -1: not checked
  };
  const Expectation expectations[] = {
      {"evo_warning.scr", 2, 768, -1},         {"zximage_hwflash.scr", -1, -1, 495},
      {"gospeccy_flash.scr", -1, -1, 13},      {"gospeccy_initial.scr", 1, -1, -1},
      {"nirvanap_demo_screen.scr", 20, 0, -1}, {"hansolo_screen_bak.scr", -1, 0, -1},
  };
  for (const Expectation& e : expectations) {
    const testing::Bytes bytes = testing::ReadBytes((testing::CorpusDir() / "scr" / e.file).string());
    ASSERT_EQ(bytes.size(), kScreenSize) << e.file;
    ScreenImage screen;
    std::copy(bytes.begin(), bytes.end(), screen.begin());
    const ScreenStatistics s = ComputeScreenStatistics(screen);
    if (e.distinct >= 0) {
      EXPECT_EQ(s.distinctAttributes, e.distinct) << e.file;
    }
    if (e.bright >= 0) {
      EXPECT_EQ(s.brightCells, e.bright) << e.file;
    }
    if (e.flash >= 0) {
      EXPECT_EQ(s.flashCells, e.flash) << e.file;
    }
  }
}

}  // namespace
}  // namespace kelmarin
