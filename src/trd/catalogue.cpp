#include "trd/catalogue.h"

#include <algorithm>
#include <charconv>

#include "model/bytes.h"

namespace kelmarin {

TrdCatalogueEntry ParseTrdEntry(std::span<const std::uint8_t> entryBytes) {
  TrdCatalogueEntry e;
  if (entryBytes.size() < kTrdEntrySize) return e;
  std::copy_n(entryBytes.begin() + trd_entry::kName, trd_entry::kNameSize, e.name.begin());
  e.type = entryBytes[trd_entry::kType];
  e.start = ReadLittleEndian16(entryBytes, trd_entry::kStart);
  e.length = ReadLittleEndian16(entryBytes, trd_entry::kLength);
  e.sectors = entryBytes[trd_entry::kSectors];
  e.firstSector = entryBytes[trd_entry::kFirstSector];
  e.firstTrack = entryBytes[trd_entry::kFirstTrack];
  return e;
}

void WriteTrdEntry(const TrdCatalogueEntry& entry, std::span<std::uint8_t> entryBytes) {
  std::copy(entry.name.begin(), entry.name.end(), entryBytes.begin() + trd_entry::kName);
  entryBytes[trd_entry::kType] = entry.type;
  WriteLittleEndian16(entryBytes, trd_entry::kStart, entry.start);
  WriteLittleEndian16(entryBytes, trd_entry::kLength, entry.length);
  entryBytes[trd_entry::kSectors] = entry.sectors;
  entryBytes[trd_entry::kFirstSector] = entry.firstSector;
  entryBytes[trd_entry::kFirstTrack] = entry.firstTrack;
}

std::size_t CountTrdEntries(std::span<const std::uint8_t> bytes) {
  std::size_t count = 0;
  for (std::size_t at = 0; at + kTrdEntrySize <= bytes.size(); at += kTrdEntrySize) {
    if (bytes[at] == 0) break;
    ++count;
  }
  return count;
}

std::vector<TrdCatalogueEntry> ReadTrdCatalogue(std::span<const std::uint8_t> bytes) {
  std::vector<TrdCatalogueEntry> entries;
  const std::size_t count = CountTrdEntries(bytes);
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back(ParseTrdEntry(bytes.subspan(i * kTrdEntrySize, kTrdEntrySize)));
  return entries;
}

std::string TrdEntryNameBytes(const TrdCatalogueEntry& entry) {
  const auto end = std::find(entry.name.begin(), entry.name.end(), std::uint8_t{0});
  return std::string(entry.name.begin(), end);
}

bool ParseEntryIndex(std::string_view selector, std::size_t count, std::string_view holder, int& index,
                     std::string& error) {
  const std::string_view digits = selector.substr(1);
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    error = "\"" + std::string(selector) + "\" is not an entry index (#0, #1, ...)";
    return false;
  }
  if (number >= count) {
    error =
        "there is no entry #" + std::string(digits) + "; " + std::string(holder) + " holds " + std::to_string(count);
    return false;
  }
  index = static_cast<int>(number);
  return true;
}

}  // namespace kelmarin
