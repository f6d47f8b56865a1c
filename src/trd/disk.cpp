#include "trd/disk.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kelmarin {
namespace {

std::string HexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

std::string Quoted(const TrdCatalogueEntry& entry) { return "\"" + TrdEntryLabel(entry) + "\""; }

std::string EntryName(std::size_t index, const TrdCatalogueEntry& entry) {
  return "entry #" + std::to_string(index) + " " + Quoted(entry);
}

std::string TrackAndSector(int track, int sector) {
  return "track " + std::to_string(track) + ", sector " + std::to_string(sector);
}

// The name as compared: up to the first zero byte, trailing blanks dropped.
std::string_view TrimmedName(const std::string& name) {
  std::string_view view(name);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  return view;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void PutLittleEndian16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The sectors an entry's length needs, rounded up.
int SectorsForLength(std::uint16_t length) { return (length + 255) / 256; }

int EntryStartIndex(const TrdCatalogueEntry& entry) {
  return entry.firstTrack * kTrdSectorsPerTrack + entry.firstSector;
}

}  // namespace

bool ReadTrdDiskInfo(std::span<const std::uint8_t> image, TrdDiskInfo& info) {
  if (image.size() < kTrdInfoSectorEnd) return false;
  const auto sector = image.subspan(kTrdInfoSectorOffset, kTrdSectorSize);
  info.firstFreeSector = sector[kTrdInfoFirstFreeSector];
  info.firstFreeTrack = sector[kTrdInfoFirstFreeTrack];
  info.diskType = sector[kTrdInfoDiskType];
  info.fileCount = sector[kTrdInfoFileCount];
  info.freeSectors = static_cast<std::uint16_t>(sector[kTrdInfoFreeSectors] | (sector[kTrdInfoFreeSectors + 1] << 8));
  info.idByte = sector[kTrdInfoIdByte];
  info.deletedCount = sector[kTrdInfoDeletedCount];
  std::copy_n(sector.begin() + kTrdInfoLabel, info.label.size(), info.label.begin());
  return true;
}

TrdDiskGeometry TrdGeometryForType(std::uint8_t diskType) {
  switch (diskType) {
    case 0x16:
      return {80, 2};
    case 0x17:
      return {40, 2};
    case 0x18:
      return {80, 1};
    case 0x19:
      return {40, 1};
    default:
      return {};
  }
}

std::vector<TrdCatalogueEntry> ReadTrdFileCatalogue(std::span<const std::uint8_t> image) {
  return ReadTrdCatalogue(image.first(std::min(image.size(), kTrdFileCatalogueBytes)));
}

std::string TrdEntryLabel(const TrdCatalogueEntry& entry) {
  std::string label(TrimmedName(TrdEntryNameBytes(entry)));
  label += '.';
  if (entry.type != 0) label += static_cast<char>(entry.type);
  return label;
}

std::vector<std::string> CheckTrdImage(std::span<const std::uint8_t> image) {
  std::vector<std::string> problems;
  TrdDiskInfo info;
  if (!ReadTrdDiskInfo(image, info)) {
    problems.push_back("the image is " + std::to_string(image.size()) +
                       " bytes, too short to hold the disk info sector");
    return problems;
  }
  if (info.idByte != kTrDosIdByte) problems.push_back("the TR-DOS id byte is " + HexByte(info.idByte) + ", not 0x10");
  const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
  if (geometry.cylinders == 0) {
    problems.push_back("the disk type " + HexByte(info.diskType) + " is none of 0x16-0x19");
  } else if (image.size() != geometry.imageSize()) {
    problems.push_back("the image is " + std::to_string(image.size()) + " bytes; a disk of type " +
                       HexByte(info.diskType) + " holds " + std::to_string(geometry.imageSize()));
  }

  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  if (entries.size() != info.fileCount)
    problems.push_back("the disk info counts " + std::to_string(info.fileCount) + " files, the catalogue holds " +
                       std::to_string(entries.size()));
  const auto deleted = std::count_if(entries.begin(), entries.end(), IsDeletedTrdEntry);
  if (deleted != info.deletedCount)
    problems.push_back("the disk info counts " + std::to_string(info.deletedCount) + " deleted files, " +
                       std::to_string(deleted) + " entries are marked deleted");

  if (info.firstFreeSector >= kTrdSectorsPerTrack) {
    problems.push_back("the first free sector " + std::to_string(info.firstFreeSector) + " is not 0-15");
  } else if (info.firstFreeTrack == 0) {
    problems.push_back("the first free sector (" + TrackAndSector(0, info.firstFreeSector) +
                       ") lies on track 0, which holds the catalogue");
  } else if (geometry.cylinders != 0) {
    const int expected = geometry.totalSectors() - info.firstFreeIndex();
    if (expected < 0)
      problems.push_back("the first free sector (" + TrackAndSector(info.firstFreeTrack, info.firstFreeSector) +
                         ") lies past the end of a disk of type " + HexByte(info.diskType) + " (" +
                         std::to_string(geometry.totalSectors()) + " sectors)");
    else if (expected != info.freeSectors)
      problems.push_back("the disk info counts " + std::to_string(info.freeSectors) + " free sectors, the disk has " +
                         std::to_string(expected) + " after its first free sector (" +
                         TrackAndSector(info.firstFreeTrack, info.firstFreeSector) + ")");
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (e.firstSector >= kTrdSectorsPerTrack)
      problems.push_back(EntryName(i, e) + " starts at sector " + std::to_string(e.firstSector) + ", not 0-15");
    if (e.firstTrack == 0) problems.push_back(EntryName(i, e) + " starts on track 0, which holds the catalogue");
    if (std::size_t(e.offset()) + std::size_t(e.sectors) * kTrdSectorSize > image.size())
      problems.push_back(EntryName(i, e) + " runs past the end of the image");
    else if (EntryStartIndex(e) + e.sectors > info.firstFreeIndex())
      problems.push_back(EntryName(i, e) + " reaches past the first free sector (" +
                         TrackAndSector(info.firstFreeTrack, info.firstFreeSector) + ")");
    if (SectorsForLength(e.length) > e.sectors)
      problems.push_back(EntryName(i, e) + " is " + std::to_string(e.length) + " bytes long but has only " +
                         std::to_string(e.sectors) + " sectors");
  }
  return problems;
}

TrdEntryMatch FindTrdEntry(std::span<const TrdCatalogueEntry> entries, std::string_view selector) {
  TrdEntryMatch match;
  if (selector.empty()) {
    match.error = "no entry named";
    return match;
  }
  if (selector.front() == '#') {
    const std::string_view digits = selector.substr(1);
    unsigned index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
      match.error = "\"" + std::string(selector) + "\" is not an entry index (#0, #1, ...)";
    } else if (index >= entries.size()) {
      match.error = "there is no entry #" + std::string(digits) + "; the catalogue holds " +
                    std::to_string(entries.size());
    } else {
      match.index = static_cast<int>(index);
    }
    return match;
  }

  // The whole text as a name, and, when it ends in "." and one character,
  // the text before it as a name with that type.
  const std::string_view wholeName = TrimTrailingBlanks(selector);
  const bool typed = selector.size() >= 3 && selector[selector.size() - 2] == '.';
  const std::string_view typedName = typed ? TrimTrailingBlanks(selector.substr(0, selector.size() - 2)) : std::string_view();
  std::vector<int> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (IsDeletedTrdEntry(e)) continue;
    const std::string nameBytes = TrdEntryNameBytes(e);
    const std::string_view name = TrimmedName(nameBytes);
    const bool byName = name == wholeName;
    const bool byNameAndType = typed && name == typedName && e.type == static_cast<std::uint8_t>(selector.back());
    if (byName || byNameAndType) found.push_back(static_cast<int>(i));
  }
  if (found.size() == 1) {
    match.index = found.front();
  } else if (found.empty()) {
    match.error = "no entry is named \"" + std::string(selector) + "\"";
  } else {
    match.error = "\"" + std::string(selector) + "\" names " + std::to_string(found.size()) + " entries (";
    for (std::size_t i = 0; i < found.size(); ++i) match.error += (i ? ", #" : "#") + std::to_string(found[i]);
    match.error += "); give its type (NAME.T) or its index (#N)";
  }
  return match;
}

ScreenImage ReadScreenAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t end) {
  ScreenImage screen{};
  end = std::min(end, bytes.size());
  if (offset < end) {
    const std::size_t count = std::min(kScreenSize, end - offset);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), count, screen.begin());
  }
  return screen;
}

ScreenImage ReadTrdEntryScreen(std::span<const std::uint8_t> image, const TrdCatalogueEntry& entry) {
  return ReadScreenAt(image, static_cast<std::size_t>(entry.offset()), image.size());
}

std::string PutScreenIntoTrd(std::span<std::uint8_t> image, int index, const ScreenImage& screen) {
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  if (index < 0 || std::size_t(index) >= entries.size())
    return "there is no entry #" + std::to_string(index) + "; the catalogue holds " + std::to_string(entries.size());
  const TrdCatalogueEntry& e = entries[index];
  if (IsDeletedTrdEntry(e)) return EntryName(index, e) + " is deleted";
  if (e.sectors < kScreenSectors)
    return EntryName(index, e) + " has " + std::to_string(e.sectors) + " sectors; a screen needs 27";
  // Track 0 is the catalogue and the disk info sector; a screen written there
  // would destroy the disk's directory.
  if (e.firstTrack == 0) return EntryName(index, e) + " starts on track 0, which holds the catalogue";
  const std::size_t offset = static_cast<std::size_t>(e.offset());
  if (offset + kScreenSize > image.size()) return EntryName(index, e) + " runs past the end of the image";
  std::copy(screen.begin(), screen.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  return {};
}

std::array<std::uint8_t, 8> TrdNameFromText(std::string_view text) {
  std::array<std::uint8_t, 8> name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
  return name;
}

TrdAddResult AddScreenToTrd(std::span<std::uint8_t> image, std::string_view nameText, const ScreenImage& screen) {
  TrdAddResult result;
  TrdDiskInfo info;
  if (!ReadTrdDiskInfo(image, info)) {
    result.error = "the image is " + std::to_string(image.size()) + " bytes, too short to be a TR-DOS disk";
    return result;
  }
  if (info.idByte != kTrDosIdByte) {
    result.error = "the TR-DOS id byte is " + HexByte(info.idByte) + ", not 0x10; refusing to write";
    return result;
  }
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  if (info.fileCount >= kTrdMaxFiles || entries.size() >= kTrdMaxFiles) {
    result.error = "the catalogue is full (128 files)";
    return result;
  }
  if (entries.size() != info.fileCount) {
    result.error = "the disk info counts " + std::to_string(info.fileCount) + " files, the catalogue holds " +
                   std::to_string(entries.size()) + "; refusing to write";
    return result;
  }
  if (info.firstFreeSector >= kTrdSectorsPerTrack) {
    result.error = "the first free sector " + std::to_string(info.firstFreeSector) + " is not 0-15; refusing to write";
    return result;
  }
  if (info.firstFreeTrack == 0) {
    result.error = "the first free sector (" + TrackAndSector(0, info.firstFreeSector) +
                   ") lies on track 0, which holds the catalogue; refusing to write";
    return result;
  }
  if (info.freeSectors < kScreenSectors) {
    result.error = "the disk is full: " + std::to_string(info.freeSectors) + " free sectors, a screen needs 27";
    return result;
  }
  const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
  if (geometry.cylinders == 0) {
    result.error = "the disk type " + HexByte(info.diskType) + " is none of 0x16-0x19; refusing to write";
    return result;
  }
  const int first = info.firstFreeIndex();
  const std::size_t offset = std::size_t(first) * kTrdSectorSize;
  if (first + kScreenSectors > geometry.totalSectors()) {
    result.error = "the disk is full: the free space at " + TrackAndSector(info.firstFreeTrack, info.firstFreeSector) +
                   " runs past the end of the disk";
    return result;
  }
  if (offset + kScreenSize > image.size()) {
    // The disk has room but the image was cut short: it is not grown.
    result.error = "the image is " + std::to_string(image.size()) + " bytes, cut short: the free space at " +
                   TrackAndSector(info.firstFreeTrack, info.firstFreeSector) +
                   " runs past the end of the image; refusing to write";
    return result;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (EntryStartIndex(entries[i]) + entries[i].sectors > first) {
      result.error = EntryName(i, entries[i]) + " reaches past the first free sector (" +
                     TrackAndSector(info.firstFreeTrack, info.firstFreeSector) + "); refusing to write";
      return result;
    }
  }
  const std::array<std::uint8_t, 8> name = TrdNameFromText(nameText);
  if (name[0] == 0 || name[0] == kTrdDeletedMark || TrimTrailingBlanks(nameText).empty()) {
    result.error = "\"" + std::string(nameText) + "\" cannot be a file name";
    return result;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!IsDeletedTrdEntry(entries[i]) && entries[i].name == name && entries[i].type == 'C') {
      result.error = "a file " + Quoted(entries[i]) + " exists already (" + EntryName(i, entries[i]) + ")";
      return result;
    }
  }

  std::copy(screen.begin(), screen.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));

  const std::size_t slot = entries.size() * kTrdEntrySize;
  std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(slot));
  image[slot + 8] = 'C';
  PutLittleEndian16(image, slot + 9, kScreenStartAddress);
  PutLittleEndian16(image, slot + 11, kScreenLength);
  image[slot + 13] = kScreenSectors;
  image[slot + 14] = info.firstFreeSector;
  image[slot + 15] = info.firstFreeTrack;
  // Keep the catalogue ended right after the new entry.
  if (slot + kTrdEntrySize < kTrdFileCatalogueBytes) image[slot + kTrdEntrySize] = 0;

  const int next = first + kScreenSectors;
  const auto sector = image.subspan(kTrdInfoSectorOffset, kTrdSectorSize);
  sector[kTrdInfoFirstFreeSector] = static_cast<std::uint8_t>(next % kTrdSectorsPerTrack);
  sector[kTrdInfoFirstFreeTrack] = static_cast<std::uint8_t>(next / kTrdSectorsPerTrack);
  sector[kTrdInfoFileCount] = static_cast<std::uint8_t>(info.fileCount + 1);
  PutLittleEndian16(sector, kTrdInfoFreeSectors, static_cast<std::uint16_t>(info.freeSectors - kScreenSectors));

  result.index = static_cast<int>(entries.size());
  return result;
}

}  // namespace kelmarin
