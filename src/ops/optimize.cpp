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

}  // namespace

// Every pair is read afresh from the screen, so the left cell is seen as the
// previous test left it. A match flips the right cell: its pixels inverted,
// its ink and paper exchanged, so it looks the same in colour.
void OptimizeOld(ScreenImage& screen) {
  for (int r = 0; r < 24; ++r) {
    for (int c = 1; c < 32; ++c) {
      if (SharesAfterFlip(screen[AttributeOffset(c - 1, r)], screen[AttributeOffset(c, r)])) FlipCell(screen, c, r);
    }
  }
}

// Carries the left cell's colours from one column to the next, as the cell
// stands after its own test; a cell whose ink equals its paper, or whose left
// neighbour's does, is never flipped.
void OptimizeVortak(ScreenImage& screen) {
  for (int r = 0; r < 24; ++r) {
    std::uint8_t left = screen[AttributeOffset(0, r)];
    for (int c = 1; c < 32; ++c) {
      const std::uint8_t a = screen[AttributeOffset(c, r)];
      if (SharesAfterFlip(left, a) && Ink(a) != Paper(a) && Ink(left) != Paper(left)) FlipCell(screen, c, r);
      left = screen[AttributeOffset(c, r)];
    }
  }
}

}  // namespace kelmarin
