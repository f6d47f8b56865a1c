#include "trd/scl.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "trd/disk.h"

namespace kelmarin {
namespace {

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::uint32_t ByteSwapped(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace

bool ReadSclArchive(std::span<const std::uint8_t> bytes, SclArchive& archive, std::string& error) {
  archive = SclArchive{};
  if (!HasSclSignature(bytes)) {
    error = "it does not begin with \"SINCLAIR\"";
    return false;
  }
  if (bytes.size() < kSclSignature.size() + 1) {
    error = "it ends before its entry count";
    return false;
  }
  const std::size_t count = bytes[kSclSignature.size()];
  const std::size_t headersStart = kSclSignature.size() + 1;
  const std::size_t dataStart = headersStart + count * kSclHeaderSize;
  if (bytes.size() < dataStart) {
    error = "it ends inside its " + std::to_string(count) + " file headers";
    return false;
  }
  std::size_t offset = dataStart;
  for (std::size_t i = 0; i < count; ++i) {
    // A header is a catalogue entry cut short before its sector and track.
    std::uint8_t entryBytes[kTrdEntrySize] = {};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(headersStart + i * kSclHeaderSize), kSclHeaderSize,
                entryBytes);
    archive.entries.push_back(ParseTrdEntry(entryBytes));
    archive.dataOffsets.push_back(offset);
    offset += std::size_t(archive.entries.back().sectors) * kTrdSectorSize;
  }
  archive.dataEnd = offset;
  const std::size_t summed = std::min(archive.dataEnd, bytes.size());
  archive.computedChecksum = std::accumulate(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(summed),
                                             std::uint32_t{0});
  if (bytes.size() >= archive.dataEnd + 4) {
    const std::size_t at = archive.dataEnd;
    archive.checksumPresent = true;
    archive.storedChecksum = std::uint32_t(bytes[at]) | (std::uint32_t(bytes[at + 1]) << 8) |
                             (std::uint32_t(bytes[at + 2]) << 16) | (std::uint32_t(bytes[at + 3]) << 24);
    archive.trailingBytes = bytes.size() - (at + 4);
  }
  return true;
}

std::vector<std::string> CheckSclArchive(std::span<const std::uint8_t> bytes, const SclArchive& archive) {
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const TrdCatalogueEntry& e = archive.entries[i];
    if ((std::size_t(e.length) + kTrdSectorSize - 1) / kTrdSectorSize > e.sectors)
      problems.push_back("entry #" + std::to_string(i) + " \"" + TrdEntryLabel(e) + "\" is " +
                         std::to_string(e.length) + " bytes long but has only " + std::to_string(e.sectors) +
                         " sectors");
  }
  if (bytes.size() < archive.dataEnd) {
    problems.push_back("the archive is " + std::to_string(bytes.size()) + " bytes; the data of its " +
                       std::to_string(archive.entries.size()) + " files ends at " + std::to_string(archive.dataEnd));
    return problems;
  }
  if (!archive.checksumPresent) {
    problems.push_back("the checksum after the data is missing");
    return problems;
  }
  if (archive.storedChecksum != archive.computedChecksum) {
    std::string text = "the stored checksum " + Hex32(archive.storedChecksum) + " differs from the sum " +
                       Hex32(archive.computedChecksum);
    if (ByteSwapped(archive.storedChecksum) == archive.computedChecksum) text += " (it is stored big-endian)";
    problems.push_back(text);
  }
  if (archive.trailingBytes != 0)
    problems.push_back(std::to_string(archive.trailingBytes) + " bytes follow the checksum");
  return problems;
}

ScreenImage ReadSclEntryScreen(std::span<const std::uint8_t> bytes, const SclArchive& archive, std::size_t index) {
  if (index >= archive.dataOffsets.size()) return ScreenImage{};
  return ReadScreenAt(bytes, archive.dataOffsets[index], archive.dataEnd);
}

}  // namespace kelmarin
