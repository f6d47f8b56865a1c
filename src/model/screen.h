// The screen model: a ZX Spectrum screen held exactly as the display file
// stores it, the address arithmetic over it, the two lookup tables built at
// start-up, the work screens with their one-level undo snapshot, and the
// cell flip that mouse editing and both attribute optimizers use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelmarin {

// The screen's geometry: 32 x 24 attribute cells of 8 x 8 pixels, so
// 256 x 192 pixels.
inline constexpr int kScreenColumns = 32;
inline constexpr int kScreenRows = 24;
inline constexpr int kCellPixels = 8;
inline constexpr int kScreenWidth = kScreenColumns * kCellPixels;
inline constexpr int kScreenHeight = kScreenRows * kCellPixels;

inline constexpr std::size_t kScreenSize = 6912;
inline constexpr std::size_t kBitmapSize = 6144;
inline constexpr std::size_t kAttributeSize = 768;
inline constexpr std::size_t kAttributeStart = 6144;
// Where the screen lies in the Spectrum's memory, the start address a screen
// file's header records.
inline constexpr std::uint16_t kScreenStartAddress = 16384;
// The 256-byte sectors a screen takes up on a TR-DOS disk or in a Hobeta file.
inline constexpr int kScreenSectors = 27;

// Bytes 0-6143: 192 interleaved pixel lines of 32 bytes; 6144-6911: 24 rows of
// 32 attribute bytes (bit 7 flash, 6 bright, 5-3 paper, 2-0 ink).
using ScreenImage = std::array<std::uint8_t, kScreenSize>;

// The current screen and the undo snapshot lie in one block, current first;
// the scratch screen is a buffer of its own.
struct WorkScreens {
  struct Block {
    ScreenImage current{};
    ScreenImage snapshot{};
  } block;
  ScreenImage scratch{};

  ScreenImage& current() { return block.current; }
  const ScreenImage& current() const { return block.current; }
  ScreenImage& snapshot() { return block.snapshot; }
  const ScreenImage& snapshot() const { return block.snapshot; }
};

struct ScreenTables {
  std::array<std::uint16_t, kScreenHeight> LineAddressTable{};
  std::array<std::uint8_t, 256> BitReverseTable{};
};

constexpr std::uint16_t PixelLineOffset(int y) {
  return static_cast<std::uint16_t>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2));
}

constexpr std::uint16_t PixelByteOffset(int x, int y) {
  return static_cast<std::uint16_t>(PixelLineOffset(y) + (x >> 3));
}

constexpr std::uint16_t CellLineOffset(int col, int row, int k) {
  return static_cast<std::uint16_t>((((row & 7) << 5) | col) + (row & 0x18) * 256 + k * 256);
}

constexpr std::uint16_t AttributeOffset(int col, int row) {
  return static_cast<std::uint16_t>(kAttributeStart + row * kScreenColumns + col);
}

// One pixel line down in the interleaved layout; from line 191 it steps to
// the attribute byte of the same column in row 0.
std::uint16_t NextLineOffset(std::uint16_t offset);

// 0 when pixel (x, y) of the screen is clear, otherwise the pixel's mask.
std::uint8_t IsPixelSet(const ScreenImage& screen, int x, int y);

constexpr std::uint8_t SwapInkPaper(std::uint8_t a) {
  return static_cast<std::uint8_t>((a & 0xC0) | ((a & 7) << 3) | ((a >> 3) & 7));
}

// Complements the cell's eight bitmap bytes and exchanges its ink and paper,
// so every pixel keeps its displayed colour.
void FlipCell(ScreenImage& screen, int col, int row);

void TakeUndoSnapshot(WorkScreens& screens);
void RestoreUndoSnapshot(WorkScreens& screens);

void BuildScreenTables(ScreenTables& tables);

}  // namespace kelmarin
