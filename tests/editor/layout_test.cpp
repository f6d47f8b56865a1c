#include "editor/layout.h"

#include <gtest/gtest.h>

namespace kelmarin {
namespace {

// The window keeps its given corner where its whole frame fits the available
// area, moves the least that makes it fit, and goes to the area's start on an
// axis where it cannot fit at all.
TEST(PlaceWindow, KeepsTheGivenCornerWhereTheFrameFitsAndMovesTheLeastOtherwise) {
  struct Case {
    const char* what;
    int width, height;
    ScreenRect area;
    int left, top;
  };
  const Case cases[] = {
      {"fits on 1600x900", 1075, 554, {0, 0, 1600, 900}, 381, 118},
      {"fits exactly", 1366 - 381, 768 - 118, {0, 0, 1366, 768}, 381, 118},
      {"one pixel too wide", 1366 - 380, 554, {0, 0, 1366, 768}, 380, 118},
      {"1366x768: the right edge", 1075, 554, {0, 0, 1366, 768}, 291, 118},
      {"too tall at y 118", 1075, 700, {0, 0, 1600, 768}, 381, 68},
      {"both axes", 1300, 700, {0, 0, 1366, 768}, 66, 68},
      {"a panel above and to the left", 1075, 554, {400, 200, 1200, 700}, 400, 200},
      {"a second screen to the right", 1075, 554, {1920, 0, 1366, 768}, 1920, 118},
      {"wider than the area", 1400, 554, {0, 30, 1366, 738}, 0, 118},
      {"larger than the area", 2200, 1200, {10, 30, 2048, 1100}, 10, 30},
      {"2x scale on 2560x1600 (1280x800 to Qt)", 1075, 554, {0, 0, 1280, 800}, 205, 118},
  };
  for (const Case& c : cases) {
    const ScreenRect place = PlaceWindow(c.width, c.height, c.area);
    EXPECT_EQ(place, (ScreenRect{c.left, c.top, c.width, c.height})) << c.what;
  }
}

}  // namespace
}  // namespace kelmarin
