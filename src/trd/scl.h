// SCL archives of TR-DOS files: the signature "SINCLAIR", the entry count,
// one 14-byte header per file (the TR-DOS catalogue entry without its first
// sector and track), the data of every file in whole 256-byte sectors, and
// a checksum: the sum of all preceding bytes, 32-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"
#include "trd/catalogue.h"

namespace kelmarin {

inline constexpr std::string_view kSclSignature = "SINCLAIR";
inline constexpr std::size_t kSclHeaderSize = 14;
// The entry count is one byte.
inline constexpr std::size_t kSclMaxFiles = 255;

struct SclArchive {
  std::vector<TrdCatalogueEntry> entries;  // first sector and track stay 0
  std::vector<std::size_t> dataOffsets;    // where each file's data begins
  std::size_t dataEnd = 0;                 // where the checksum belongs
  bool checksumPresent = false;
  std::uint32_t storedChecksum = 0;
  std::uint32_t computedChecksum = 0;  // over the bytes before dataEnd that exist
  std::size_t trailingBytes = 0;       // bytes after the checksum
};

constexpr bool HasSclSignature(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSclSignature.size()) return false;
  for (std::size_t i = 0; i < kSclSignature.size(); ++i)
    if (bytes[i] != static_cast<std::uint8_t>(kSclSignature[i])) return false;
  return true;
}

// False, saying why, when the bytes lack the signature or end inside the headers.
bool ReadSclArchive(std::span<const std::uint8_t> bytes, SclArchive& archive, std::string& error);

// What is wrong with a read archive, one sentence each; empty when sound.
std::vector<std::string> CheckSclArchive(std::span<const std::uint8_t> bytes, const SclArchive& archive);

// 6912 bytes from the entry's data; bytes past the data area read as 0.
ScreenImage ReadSclEntryScreen(std::span<const std::uint8_t> bytes, const SclArchive& archive, std::size_t index);

// The archive as far as its headers go, also one cut short inside them, which
// ReadSclArchive refuses: the whole headers present (at most the entry count),
// each with where its data would begin, and dataEnd after the data of those.
// The checksum fields stay unset. Returns the entry count the archive gives;
// 0, with nothing read, for bytes without the signature and the count.
std::size_t ReadSclHeadersPresent(std::span<const std::uint8_t> bytes, SclArchive& archive);

// The sum of the first end bytes (all of them when there are fewer), as the
// archive's checksum counts it: modulo 2^32.
std::uint32_t SclChecksum(std::span<const std::uint8_t> bytes, std::size_t end);

// Why a screen was not put into an archive.
enum class SclPutRefusal {
  None,
  NotAnArchive,   // no signature, or the bytes end inside the headers
  NoSuchEntry,    // the index is past the last header
  EntryTooSmall,  // fewer sectors than a screen fills
  DataPastEnd,    // the entry's data or the checksum lies past the end of the bytes
};

struct SclPutResult {
  SclPutRefusal refusal = SclPutRefusal::None;
  std::string error;               // a sentence for a refusal
  std::size_t dataOffset = 0;      // where the screen went
  std::size_t checksumOffset = 0;  // where the new checksum went (4 bytes)
};

// Writes the screen over the first 6912 bytes of entry index and then the
// checksum after the data, the sum of every byte before it, little-endian.
// Nothing else changes: bytes after the checksum stay as they are and are
// not counted. Refused, with the bytes unchanged, for the reasons above.
SclPutResult PutScreenIntoScl(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen);

// Adds the screen as a new 27-sector "C" file (start 16384, length 6912)
// named after nameText's first 8 bytes: its header after the last one, its
// data after the last file's, the entry count one more and the checksum
// after the data the sum of every byte before it. Bytes that followed the
// old checksum follow the new one. index is the new entry's. Refused (false,
// error says why, the bytes and index unchanged) when the archive ends
// before its data and checksum do, holds 255 files, or has a live "C" file
// of that name.
bool AddScreenToScl(std::vector<std::uint8_t>& bytes, std::string_view nameText, const ScreenImage& screen,
                    std::size_t& index, std::string& error);

}  // namespace kelmarin
