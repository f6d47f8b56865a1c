// The TR-DOS catalogue as stored on track 0 of a TRD image: 16-byte entries
// ended by one whose first byte is 0. Shared by the browser and the
// command-line tool; reads only the bytes it is given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelmarin {

inline constexpr std::size_t kTrdEntrySize = 16;
inline constexpr std::size_t kTrdCatalogueBytes = 4096;  // all of track 0
inline constexpr std::size_t kTrdMaxEntries = kTrdCatalogueBytes / kTrdEntrySize;  // 256
// Sectors a screen of 6912 bytes takes up: an entry with fewer cannot hold one.
inline constexpr int kScreenSectors = 27;
inline constexpr std::uint16_t kScreenLength = 6912;

struct TrdCatalogueEntry {
  std::array<std::uint8_t, 8> name{};
  std::uint8_t type = 0;
  std::uint16_t start = 0;
  std::uint16_t length = 0;
  std::uint8_t sectors = 0;
  std::uint8_t firstSector = 0;
  std::uint8_t firstTrack = 0;

  std::int32_t offset() const { return firstTrack * 4096 + firstSector * 256; }
};

// entryBytes must hold at least 16 bytes.
TrdCatalogueEntry ParseTrdEntry(std::span<const std::uint8_t> entryBytes);

// How many entries the bytes read from the image's start hold: the whole
// 16-byte entries before the first whose first byte is 0.
std::size_t CountTrdEntries(std::span<const std::uint8_t> bytes);

// The entries of the bytes read from the image's start: every whole 16-byte
// entry up to the first whose first byte is 0 (up to 256 in 4096 bytes).
std::vector<TrdCatalogueEntry> ReadTrdCatalogue(std::span<const std::uint8_t> bytes);

// The name bytes up to the first zero byte, at most 8, trailing blanks kept.
std::string TrdEntryNameBytes(const TrdCatalogueEntry& entry);

}  // namespace kelmarin
