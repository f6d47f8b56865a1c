// A TR-DOS disk image as a whole: the disk info sector (track 0, sector 8),
// the 128-file catalogue of sectors 0-7, the consistency checks of an image,
// finding an entry by name or index, and the two ways a screen is written
// into an image: over an entry in place, or as a new file in the free space,
// keeping the catalogue and the disk info sector as TR-DOS keeps them.
// Everything works on the image's bytes in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"
#include "trd/catalogue.h"

namespace kelmarin {

inline constexpr std::size_t kTrdMaxFiles = 128;
inline constexpr std::size_t kTrdFileCatalogueBytes = kTrdMaxFiles * kTrdEntrySize;  // sectors 0-7
inline constexpr std::size_t kTrdInfoSectorOffset = 2048;
inline constexpr std::size_t kTrdInfoSectorEnd = kTrdInfoSectorOffset + kTrdSectorSize;
inline constexpr std::uint8_t kTrDosIdByte = 0x10;
inline constexpr std::uint8_t kTrdDeletedMark = 0x01;

// Byte positions inside the disk info sector.
inline constexpr std::size_t kTrdInfoFirstFreeSector = 0xE1;
inline constexpr std::size_t kTrdInfoFirstFreeTrack = 0xE2;
inline constexpr std::size_t kTrdInfoDiskType = 0xE3;
inline constexpr std::size_t kTrdInfoFileCount = 0xE4;
inline constexpr std::size_t kTrdInfoFreeSectors = 0xE5;  // two bytes, low first
inline constexpr std::size_t kTrdInfoIdByte = 0xE7;
inline constexpr std::size_t kTrdInfoDeletedCount = 0xF4;
inline constexpr std::size_t kTrdInfoLabel = 0xF5;  // eight bytes

struct TrdDiskInfo {
  std::uint8_t firstFreeSector = 0;
  std::uint8_t firstFreeTrack = 0;
  std::uint8_t diskType = 0;
  std::uint8_t fileCount = 0;
  std::uint16_t freeSectors = 0;
  std::uint8_t idByte = 0;
  std::uint8_t deletedCount = 0;
  std::array<std::uint8_t, 8> label{};

  // The first free sector counted from track 0, sector 0.
  int firstFreeIndex() const { return firstFreeTrack * kTrdSectorsPerTrack + firstFreeSector; }
};

// False, with info untouched, when the image ends before the disk info sector does.
bool ReadTrdDiskInfo(std::span<const std::uint8_t> image, TrdDiskInfo& info);

// Disk types 0x16-0x19; cylinders 0 for any other type byte.
struct TrdDiskGeometry {
  int cylinders = 0;
  int sides = 0;
  int totalSectors() const { return cylinders * sides * kTrdSectorsPerTrack; }
  std::size_t imageSize() const { return std::size_t(cylinders) * sides * kTrdTrackSize; }
};
TrdDiskGeometry TrdGeometryForType(std::uint8_t diskType);

// The TR-DOS catalogue: the entries of sectors 0-7 up to the first whose
// first byte is 0, at most 128; deleted entries are included.
std::vector<TrdCatalogueEntry> ReadTrdFileCatalogue(std::span<const std::uint8_t> image);

constexpr bool IsDeletedTrdEntry(const TrdCatalogueEntry& entry) { return entry.name[0] == kTrdDeletedMark; }

// The entry's name with its trailing blanks dropped, a dot and its type
// ("LOADING.C"), bytes as they are; for messages and listings.
std::string TrdEntryLabel(const TrdCatalogueEntry& entry);

// What is wrong with an image, one sentence each; empty for a sound image.
std::vector<std::string> CheckTrdImage(std::span<const std::uint8_t> image);

// An entry named by "#N" (catalogue index from 0) or by its name, trailing
// blanks optional, optionally followed by "." and its type character.
// Deleted entries are found by index only. False, with index untouched, when
// no single entry is named; error says why.
bool FindTrdEntry(std::span<const TrdCatalogueEntry> entries, std::string_view selector, int& index,
                  std::string& error);

// 6912 bytes from offset; bytes at or after end (or after the buffer) read as 0.
ScreenImage ReadScreenAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t end);

// The screen of an entry as the browser takes it: 6912 bytes from the
// entry's first sector, whatever its type and length.
ScreenImage ReadTrdEntryScreen(std::span<const std::uint8_t> image, const TrdCatalogueEntry& entry);

// Writes the screen over entry index in place. Refused (false, error says
// why, image unchanged) for an entry of fewer than 27 sectors, a deleted entry, one
// that starts on track 0 (the catalogue's track) or one whose 6912 bytes
// would run past the end of the image.
bool PutScreenIntoTrd(std::span<std::uint8_t> image, int index, const ScreenImage& screen, std::string& error);

// The eight name bytes for a text: its first 8 bytes, blanks after.
std::array<std::uint8_t, 8> TrdNameFromText(std::string_view text);

// The entry of a new screen file: a "C" file named name, start 16384,
// length 6912, 27 sectors; its first sector and track still 0.
TrdCatalogueEntry NewScreenEntry(const std::array<std::uint8_t, 8>& name);

// Whether a new "C" file can take the name (name is nameText's 8 bytes, as
// TrdNameFromText gives them): not empty, not read as the catalogue's end or
// a deleted mark, and no live "C" file of the same name among the entries.
bool CheckNewScreenName(std::string_view nameText, const std::array<std::uint8_t, 8>& name,
                        std::span<const TrdCatalogueEntry> entries, std::string& error);

// Adds the screen as a new 27-sector "C" file (start 16384, length 6912) at
// the first free sector, and updates the catalogue and the disk info sector.
// index is the new entry's. Refused (false, error says why, the image and
// index unchanged) when the disk is full, the catalogue
// holds 128 files, a file of that name and type exists, or the disk info
// and the catalogue disagree so that writing could hit another file or the
// catalogue's own track 0.
bool AddScreenToTrd(std::span<std::uint8_t> image, std::string_view name, const ScreenImage& screen, int& index,
                    std::string& error);

}  // namespace kelmarin
