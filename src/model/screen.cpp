#include "model/screen.h"

#include <algorithm>

namespace kelmarin {

std::uint16_t NextLineOffset(std::uint16_t offset) {
  unsigned high = (offset >> 8) & 0xFF;
  unsigned low = offset & 0xFF;
  high = (high + 1) & 0xFF;
  if ((high & 7) != 0) return static_cast<std::uint16_t>(high * 256 + low);
  if (low < 224) {
    low += 32;
    high -= 8;
  } else {
    low = low + 32 - 256;
  }
  return static_cast<std::uint16_t>(high * 256 + low);
}

std::uint8_t IsPixelSet(const ScreenImage& screen, int x, int y) {
  const unsigned high = (y & 7) | ((y >> 3) & 0x18);
  const unsigned low = ((y << 2) & 0xE0) | ((x >> 3) & 0x1F);
  const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
  return static_cast<std::uint8_t>(screen[(high << 8) | low] & mask);
}

void FlipCell(ScreenImage& screen, int col, int row) {
  for (int k = 0; k < 8; ++k) {
    std::uint8_t& b = screen[CellLineOffset(col, row, k)];
    b = static_cast<std::uint8_t>(255 - b);
  }
  std::uint8_t& a = screen[AttributeOffset(col, row)];
  a = SwapInkPaper(a);
}

void TakeUndoSnapshot(WorkScreens& screens) {
  std::copy(screens.current().begin(), screens.current().end(), screens.snapshot().begin());
}

void RestoreUndoSnapshot(WorkScreens& screens) {
  std::copy(screens.snapshot().begin(), screens.snapshot().end(), screens.current().begin());
}

void BuildScreenTables(ScreenTables& tables) {
  std::uint16_t offset = 0;
  for (int y = 0; y < 192; ++y) {
    tables.LineAddressTable[y] = offset;
    offset = NextLineOffset(offset);
  }
  for (int i = 0; i < 256; ++i) {
    unsigned result = 0, in = 128, out = 1;
    for (int bit = 0; bit < 8; ++bit) {
      if (i & in) result |= out;
      in >>= 1;
      out <<= 1;
    }
    tables.BitReverseTable[i] = static_cast<std::uint8_t>(result);
  }
}

}  // namespace kelmarin
