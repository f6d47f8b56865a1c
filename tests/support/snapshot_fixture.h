// Snapshots built in the test: a 48K and a 128K .sna and a version 1 .z80,
// each holding known screens, for the tests of every layer that reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/screen.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {

using SnapshotBytes = std::vector<std::uint8_t>;

// Memory that differs from page to page, so a screen put into the wrong
// bank shows.
inline SnapshotBytes SnapshotMemory(std::size_t size, std::uint8_t seed) {
  SnapshotBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251 + seed) & 0xFF);
  return bytes;
}

inline constexpr std::size_t kPage = 16384;

// A 48K .sna: the 27-byte header (SP at 23, interrupt mode at 25, border at
// 26), then 48K of memory from 0x4000 holding screen, then a pattern.
inline SnapshotBytes Sna48(const ScreenImage& screen, std::uint16_t sp = 0xFF00) {
  SnapshotBytes bytes(27 + 3 * kPage, 0);
  bytes[23] = static_cast<std::uint8_t>(sp & 0xFF);
  bytes[24] = static_cast<std::uint8_t>(sp >> 8);
  bytes[25] = 1;
  bytes[26] = 2;
  const SnapshotBytes rest = SnapshotMemory(3 * kPage, 9);
  std::copy(rest.begin(), rest.end(), bytes.begin() + 27);
  std::copy(screen.begin(), screen.end(), bytes.begin() + 27);
  return bytes;
}

// A 128K .sna of 131103 bytes, bank 0 paged in, port 0x7FFD as given; bank 5
// holds screen5 and bank 7 screen7.
inline SnapshotBytes Sna128(std::uint8_t port, const ScreenImage& screen5, const ScreenImage& screen7) {
  SnapshotBytes bytes = Sna48(screen5);
  bytes.push_back(0x34);  // PC
  bytes.push_back(0x12);
  bytes.push_back(port);
  bytes.push_back(0);
  const SnapshotBytes banks = SnapshotMemory(5 * kPage, 3);  // banks 1, 3, 4, 6, 7
  bytes.insert(bytes.end(), banks.begin(), banks.end());
  std::copy(screen7.begin(), screen7.end(), bytes.end() - static_cast<std::ptrdiff_t>(kPage));
  return bytes;
}

// The screen with every 0xED made 0xEC, for the version 1 fixture.
inline ScreenImage WithoutEd(ScreenImage screen) {
  std::replace(screen.begin(), screen.end(), std::uint8_t{0xED}, std::uint8_t{0xEC});
  return screen;
}

// A version 1 .z80 of 48K, compressed: runs of five or more bytes as
// ED ED count byte, the memory holding no 0xED (the screen's made 0xEC, as
// WithoutEd does), and the end marker.
inline SnapshotBytes Z80V1(const ScreenImage& screen) {
  SnapshotBytes memory(3 * kPage, 0);
  std::copy(screen.begin(), screen.end(), memory.begin());
  for (std::size_t i = kScreenSize; i < memory.size(); i += 97) memory[i] = static_cast<std::uint8_t>(i % 200);
  std::replace(memory.begin(), memory.end(), std::uint8_t{0xED}, std::uint8_t{0xEC});
  SnapshotBytes bytes(30, 0);
  bytes[6] = 0x00;  // PC 0x8000: not zero, so version 1
  bytes[7] = 0x80;
  bytes[8] = 0x00;  // SP 0xFF00
  bytes[9] = 0xFF;
  bytes[12] = 0x20;  // compressed
  bytes[29] = 1;     // interrupt mode 1
  for (std::size_t i = 0; i < memory.size();) {
    std::size_t run = 1;
    while (i + run < memory.size() && memory[i + run] == memory[i] && run < 255) ++run;
    if (run >= 5) {
      bytes.insert(bytes.end(), {0xED, 0xED, static_cast<std::uint8_t>(run), memory[i]});
      i += run;
    } else {
      bytes.push_back(memory[i++]);
    }
  }
  bytes.insert(bytes.end(), {0x00, 0xED, 0xED, 0x00});
  return bytes;
}

}  // namespace kelmarin::testing
