#include "ops/optimize.h"

namespace kelmarin {
namespace {

constexpr unsigned Ink(std::uint8_t a) { return a & 7u; }
constexpr unsigned Paper(std::uint8_t a) { return (a >> 3) & 7u; }

// Exchanging C's ink and paper would make one of its fields match the same
// field of L: C's paper would take L's ink, or C's ink would take L's paper.
constexpr bool SharesAfterFlip(std::uint8_t left, std::uint8_t cell) {
  return Ink(left) == Paper(cell) || Paper(left) == Ink(cell);
}

void InvertCellPixels(ScreenImage& screen, unsigned topLine) {
  for (unsigned k = 0; k < 8; ++k) screen[topLine + 256 * k] ^= 0xFF;
}

}  // namespace

// Every pair is read afresh from the screen, so the left cell is seen as the
// previous test left it.
void OptimizeOld(ScreenImage& screen) {
  for (unsigned r = 0; r < 24; ++r) {
    for (unsigned i = 0; i < 31; ++i) {
      const std::uint8_t left = screen[kAttributeStart + 32 * r + i];
      std::uint8_t& right = screen[kAttributeStart + 32 * r + i + 1];
      if (!SharesAfterFlip(left, right)) continue;
      right = SwapInkPaper(right);
      InvertCellPixels(screen, (((r & 7) << 5) | (i + 1)) + ((r & 0x18) << 8));
    }
  }
}

// Walks the attribute area with A and the cells' top pixel lines with P side
// by side, carrying the left cell's colours from one column to the next. P
// steps over the 1792 bytes of the other seven pixel lines of a character row
// whenever it reaches the end of a third's first line block; it ends at 6144
// and is never used there.
void OptimizeVortak(ScreenImage& screen) {
  unsigned attribute = kAttributeStart;
  std::uint16_t pixels = 0;
  for (int r = 0; r < 24; ++r) {
    unsigned leftInk = Ink(screen[attribute]);
    unsigned leftPaper = Paper(screen[attribute]);
    ++attribute;
    ++pixels;
    for (int c = 1; c < 32; ++c) {
      const std::uint8_t a = screen[attribute];
      const unsigned ink = Ink(a);
      const unsigned paper = Paper(a);
      if ((leftInk == paper || leftPaper == ink) && ink != paper && leftInk != leftPaper) {
        InvertCellPixels(screen, pixels);
        screen[attribute] = static_cast<std::uint8_t>((a & 0xC0) | paper | (ink << 3));
      }
      leftInk = Ink(screen[attribute]);
      leftPaper = Paper(screen[attribute]);
      ++attribute;
      ++pixels;
      if ((pixels & 0xFF) == 0) pixels = static_cast<std::uint16_t>(pixels + 1792);
    }
  }
}

}  // namespace kelmarin
