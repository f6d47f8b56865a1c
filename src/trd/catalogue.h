// The TR-DOS catalogue as stored on track 0 of a TRD image: 16-byte entries
// ended by one whose first byte is 0. Shared by the browser and the
// command-line tool; reads only the bytes it is given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"

namespace kelmarin {

inline constexpr std::size_t kTrdSectorSize = 256;
inline constexpr int kTrdSectorsPerTrack = 16;
inline constexpr std::size_t kTrdTrackSize = kTrdSectorSize * kTrdSectorsPerTrack;  // 4096
inline constexpr std::size_t kTrdEntrySize = 16;
inline constexpr std::size_t kTrdCatalogueBytes = kTrdTrackSize;  // all of track 0
// The 16-byte slots of track 0 that the browser reads as entries (256); the
// TR-DOS file catalogue itself holds at most 128 files, in sectors 0-7.
inline constexpr std::size_t kTrdMaxEntries = kTrdCatalogueBytes / kTrdEntrySize;
inline constexpr std::uint16_t kScreenLength = static_cast<std::uint16_t>(kScreenSize);

// Where each field of a 16-byte catalogue entry lies; the reader and the
// writer below are the only code that spells them out.
namespace trd_entry {
inline constexpr std::size_t kName = 0;  // 8 bytes, blank-padded
inline constexpr std::size_t kNameSize = 8;
inline constexpr std::size_t kType = 8;
inline constexpr std::size_t kStart = 9;    // little-endian 16 bits
inline constexpr std::size_t kLength = 11;  // little-endian 16 bits
inline constexpr std::size_t kSectors = 13;
inline constexpr std::size_t kFirstSector = 14;
inline constexpr std::size_t kFirstTrack = 15;
}  // namespace trd_entry

struct TrdCatalogueEntry {
  std::array<std::uint8_t, 8> name{};
  std::uint8_t type = 0;
  std::uint16_t start = 0;
  std::uint16_t length = 0;
  std::uint8_t sectors = 0;
  std::uint8_t firstSector = 0;
  std::uint8_t firstTrack = 0;

  std::int32_t offset() const {
    return static_cast<std::int32_t>(firstTrack * kTrdTrackSize + firstSector * kTrdSectorSize);
  }
};

// entryBytes must hold at least 16 bytes.
TrdCatalogueEntry ParseTrdEntry(std::span<const std::uint8_t> entryBytes);

// The entry's 16 bytes, as ParseTrdEntry reads them, into the start of
// entryBytes (which must hold at least 16).
void WriteTrdEntry(const TrdCatalogueEntry& entry, std::span<std::uint8_t> entryBytes);

// How many entries the bytes read from the image's start hold: the whole
// 16-byte entries before the first whose first byte is 0.
std::size_t CountTrdEntries(std::span<const std::uint8_t> bytes);

// The entries of the bytes read from the image's start: every whole 16-byte
// entry up to the first whose first byte is 0 (up to 256 in 4096 bytes).
std::vector<TrdCatalogueEntry> ReadTrdCatalogue(std::span<const std::uint8_t> bytes);

// An entry's index as "#N" names it, among count entries; false, saying why
// (what holds the entries, "the catalogue", in the message), when the text
// after "#" is no number or names no entry. selector begins with "#".
bool ParseEntryIndex(std::string_view selector, std::size_t count, std::string_view holder, int& index,
                     std::string& error);

// The name bytes up to the first zero byte, at most 8, trailing blanks kept.
std::string TrdEntryNameBytes(const TrdCatalogueEntry& entry);

}  // namespace kelmarin
