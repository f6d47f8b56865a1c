#include "trd/scl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>

#include "model/bytes.h"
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

std::size_t ReadSclHeadersPresent(std::span<const std::uint8_t> bytes, SclArchive& archive) {
  archive = SclArchive{};
  if (!HasSclSignature(bytes) || bytes.size() <= kSclSignature.size()) return 0;
  const std::size_t count = bytes[kSclSignature.size()];
  const std::size_t headersStart = kSclSignature.size() + 1;
  const std::size_t whole = std::min(count, (bytes.size() - headersStart) / kSclHeaderSize);
  std::size_t offset = headersStart + count * kSclHeaderSize;
  for (std::size_t i = 0; i < whole; ++i) {
    // A header is a catalogue entry cut short before its sector and track.
    std::uint8_t entryBytes[kTrdEntrySize] = {};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(headersStart + i * kSclHeaderSize), kSclHeaderSize,
                entryBytes);
    archive.entries.push_back(ParseTrdEntry(entryBytes));
    archive.dataOffsets.push_back(offset);
    offset += std::size_t(archive.entries.back().sectors) * kTrdSectorSize;
  }
  archive.dataEnd = offset;
  return count;
}

std::uint32_t SclChecksum(std::span<const std::uint8_t> bytes, std::size_t end) {
  const std::size_t summed = std::min(end, bytes.size());
  return std::accumulate(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(summed), std::uint32_t{0});
}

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
  const std::size_t count = ReadSclHeadersPresent(bytes, archive);
  if (archive.entries.size() < count) {
    archive = SclArchive{};
    error = "it ends inside its " + std::to_string(count) + " file headers";
    return false;
  }
  archive.computedChecksum = SclChecksum(bytes, archive.dataEnd);
  if (bytes.size() >= archive.dataEnd + 4) {
    const std::size_t at = archive.dataEnd;
    archive.checksumPresent = true;
    archive.storedChecksum = ReadLittleEndian32(bytes, at);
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

SclPutResult PutScreenIntoScl(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen) {
  SclPutResult result;
  SclArchive archive;
  if (!ReadSclArchive(bytes, archive, result.error)) {
    result.refusal = SclPutRefusal::NotAnArchive;
    return result;
  }
  if (index >= archive.entries.size()) {
    result.refusal = SclPutRefusal::NoSuchEntry;
    result.error = "the archive has no entry #" + std::to_string(index) + " (it holds " +
                   std::to_string(archive.entries.size()) + ")";
    return result;
  }
  const TrdCatalogueEntry& entry = archive.entries[index];
  const std::string name = "entry #" + std::to_string(index) + " \"" + TrdEntryLabel(entry) + "\"";
  if (entry.sectors < kScreenSectors) {
    result.refusal = SclPutRefusal::EntryTooSmall;
    result.error = name + " has " + std::to_string(entry.sectors) + " sectors, fewer than the " +
                   std::to_string(kScreenSectors) + " a screen fills";
    return result;
  }
  if (!archive.checksumPresent) {
    // The data of some entry, or the checksum itself, lies past the end.
    result.refusal = SclPutRefusal::DataPastEnd;
    result.error = "the archive is " + std::to_string(bytes.size()) + " bytes; its data and checksum need " +
                   std::to_string(archive.dataEnd + 4);
    return result;
  }
  result.dataOffset = archive.dataOffsets[index];
  result.checksumOffset = archive.dataEnd;
  std::copy(screen.begin(), screen.end(), bytes.begin() + static_cast<std::ptrdiff_t>(result.dataOffset));
  WriteLittleEndian32(bytes, result.checksumOffset, SclChecksum(bytes, archive.dataEnd));
  return result;
}

bool AddScreenToScl(std::vector<std::uint8_t>& bytes, std::string_view nameText, const ScreenImage& screen,
                    std::size_t& index, std::string& error) {
  SclArchive archive;
  if (!ReadSclArchive(bytes, archive, error)) return false;
  if (!archive.checksumPresent) {
    error = "the archive is " + std::to_string(bytes.size()) + " bytes; its data and checksum need " +
            std::to_string(archive.dataEnd + 4) + "; refusing to write";
    return false;
  }
  if (archive.entries.size() >= kSclMaxFiles) {
    error = "the archive is full (" + std::to_string(kSclMaxFiles) + " files)";
    return false;
  }
  const std::array<std::uint8_t, 8> name = TrdNameFromText(nameText);
  if (!CheckNewScreenName(nameText, name, archive.entries, error)) return false;

  std::array<std::uint8_t, kTrdEntrySize> header{};
  WriteTrdEntry(NewScreenEntry(name), header);

  // The old layout: signature and count, headers, data, checksum, the rest.
  const std::size_t headersEnd = kSclSignature.size() + 1 + archive.entries.size() * kSclHeaderSize;
  const std::size_t dataSize = std::size_t(kScreenSectors) * kTrdSectorSize;
  const auto at = [&bytes](std::size_t offset) { return bytes.begin() + static_cast<std::ptrdiff_t>(offset); };
  std::vector<std::uint8_t> grown;
  grown.reserve(bytes.size() + kSclHeaderSize + dataSize);
  grown.insert(grown.end(), bytes.begin(), at(headersEnd));
  grown.insert(grown.end(), header.begin(), header.begin() + kSclHeaderSize);
  grown.insert(grown.end(), at(headersEnd), at(archive.dataEnd));
  grown.insert(grown.end(), screen.begin(), screen.end());
  grown.resize(grown.size() + (dataSize - screen.size()), 0);
  const std::size_t checksumAt = grown.size();
  grown.resize(checksumAt + 4);
  grown.insert(grown.end(), at(archive.dataEnd + 4), bytes.end());
  grown[kSclSignature.size()] = static_cast<std::uint8_t>(archive.entries.size() + 1);
  WriteLittleEndian32(grown, checksumAt, SclChecksum(grown, checksumAt));
  bytes = std::move(grown);
  index = archive.entries.size();
  return true;
}

}  // namespace kelmarin
