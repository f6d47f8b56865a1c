#include "trd/catalogue.h"

#include <algorithm>

#include "model/bytes.h"

namespace kelmarin {

TrdCatalogueEntry ParseTrdEntry(std::span<const std::uint8_t> b) {
  TrdCatalogueEntry e;
  if (b.size() < kTrdEntrySize) return e;
  std::copy_n(b.begin() + trd_entry::kName, trd_entry::kNameSize, e.name.begin());
  e.type = b[trd_entry::kType];
  e.start = ReadLittleEndian16(b, trd_entry::kStart);
  e.length = ReadLittleEndian16(b, trd_entry::kLength);
  e.sectors = b[trd_entry::kSectors];
  e.firstSector = b[trd_entry::kFirstSector];
  e.firstTrack = b[trd_entry::kFirstTrack];
  return e;
}

void WriteTrdEntry(const TrdCatalogueEntry& e, std::span<std::uint8_t> b) {
  std::copy(e.name.begin(), e.name.end(), b.begin() + trd_entry::kName);
  b[trd_entry::kType] = e.type;
  WriteLittleEndian16(b, trd_entry::kStart, e.start);
  WriteLittleEndian16(b, trd_entry::kLength, e.length);
  b[trd_entry::kSectors] = e.sectors;
  b[trd_entry::kFirstSector] = e.firstSector;
  b[trd_entry::kFirstTrack] = e.firstTrack;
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

}  // namespace kelmarin
