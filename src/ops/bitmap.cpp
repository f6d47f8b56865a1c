#include "ops/bitmap.h"

#include <algorithm>
#include <utility>

namespace kelmarin {
namespace {

void CopyBitmap(const ScreenImage& from, ScreenImage& to) {
  std::copy(from.begin(), from.begin() + kBitmapSize, to.begin());
}

}  // namespace

void InvertScreen(ScreenImage& screen) {
  for (std::size_t i = 0; i < kBitmapSize; ++i) screen[i] ^= 0xFF;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) screen[i] = SwapInkPaper(screen[i]);
}

// The contour is read from the current screen alone and built in the scratch
// bitmap, so a pixel found earlier never counts as a neighbour: a pixel joins
// it when it is clear and one of its four neighbours inside the picture is
// set. The eight pixels of a byte are decided together: shifting the byte by
// one, with the edge bit of the neighbouring byte carried in, lines each pixel
// up with its left or right neighbour; the bytes above and below line up as
// they are. Nothing is taken from beyond the picture's edges, and line 0 is
// not examined, so it ends blank.
void FindContour(ScreenImage& screen, ScreenImage& scratch) {
  std::fill(scratch.begin(), scratch.begin() + kBitmapSize, std::uint8_t{0});
  for (int y = 1; y < 192; ++y) {
    const unsigned line = PixelLineOffset(y);
    const unsigned above = PixelLineOffset(y - 1);
    const unsigned below = PixelLineOffset(y + 1);
    for (unsigned j = 0; j < 32; ++j) {
      const unsigned b = screen[line + j];
      unsigned neighbours = screen[above + j];
      if (y < 191) neighbours |= screen[below + j];
      neighbours |= b >> 1;
      if (j > 0) neighbours |= (screen[line + j - 1] & 1u) << 7;
      neighbours |= (b << 1) & 0xFF;
      if (j < 31) neighbours |= screen[line + j + 1] >> 7;
      scratch[line + j] = static_cast<std::uint8_t>(~b & neighbours);
    }
  }
  CopyBitmap(scratch, screen);
}

// Grows the set pixels by one in all eight directions, one direction per
// pass. Each pass reads the buffer it does not write, so it spreads by exactly
// one pixel; the carry moves a pixel across a byte boundary and is reset at
// every line so nothing wraps from one edge to the other. The first pass
// writes every scratch byte before reading it.
void CreateMask(ScreenImage& screen, ScreenImage& scratch, const ScreenTables& tables) {
  // Spread right.
  std::uint16_t line = 0;
  for (int y = 0; y < 192; ++y, line = NextLineOffset(line)) {
    unsigned carry = 0;
    for (unsigned j = 0; j < 32; ++j) {
      const unsigned b = screen[line + j];
      scratch[line + j] = static_cast<std::uint8_t>((carry << 7) | (b >> 1));
      carry = b & 1;
    }
    for (unsigned j = 0; j < 32; ++j) scratch[line + j] |= screen[line + j];
  }
  CopyBitmap(scratch, screen);

  // Spread left.
  line = 0;
  for (int y = 0; y < 192; ++y, line = NextLineOffset(line)) {
    unsigned carry = 0;
    for (int j = 31; j >= 0; --j) {
      const unsigned b = screen[line + j];
      scratch[line + j] = static_cast<std::uint8_t>(((b << 1) & 0xFF) | carry);
      carry = b >> 7;
    }
    for (unsigned j = 0; j < 32; ++j) scratch[line + j] |= screen[line + j];
  }
  CopyBitmap(scratch, screen);

  // Spread up: line y takes in line y + 1; line 191 has nothing below it.
  line = 0;
  std::uint16_t below = NextLineOffset(line);
  for (int y = 0; y < 191; ++y) {
    for (unsigned j = 0; j < 32; ++j) screen[line + j] |= scratch[below + j];
    line = below;
    below = NextLineOffset(below);
  }
  CopyBitmap(screen, scratch);

  // Spread down: line y takes in line y - 1; line 0 has nothing above it.
  for (int y = 191; y >= 1; --y) {
    const unsigned to = tables.LineAddressTable[y];
    const unsigned above = tables.LineAddressTable[y - 1];
    for (unsigned j = 0; j < 32; ++j) scratch[to + j] |= screen[above + j];
  }
  CopyBitmap(scratch, screen);
}

void MirrorHorizontal(ScreenImage& screen, const ScreenTables& tables) {
  std::uint16_t line = 0;
  for (int y = 0; y < 192; ++y, line = NextLineOffset(line)) {
    for (unsigned j = 0; j < 16; ++j) {
      const std::uint8_t left = screen[line + j];
      const std::uint8_t right = screen[line + 31 - j];
      screen[line + 31 - j] = tables.BitReverseTable[left];
      screen[line + j] = tables.BitReverseTable[right];
    }
  }
  for (unsigned r = 0; r < 24; ++r)
    for (unsigned c = 0; c < 16; ++c)
      std::swap(screen[kAttributeStart + 32 * r + c], screen[kAttributeStart + 32 * r + 31 - c]);
}

void MirrorVertical(ScreenImage& screen, const ScreenTables& tables) {
  for (int y = 0; y < 96; ++y) {
    const unsigned top = tables.LineAddressTable[y];
    const unsigned bottom = tables.LineAddressTable[191 - y];
    for (unsigned j = 0; j < 32; ++j) std::swap(screen[top + j], screen[bottom + j]);
  }
  for (unsigned r = 0; r < 12; ++r)
    for (unsigned c = 0; c < 32; ++c) std::swap(screen[6144 + c + 32 * r], screen[6880 + c - 32 * r]);
}

}  // namespace kelmarin
