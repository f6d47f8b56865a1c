#include "trd/disk.h"

#include <algorithm>

#include "model/bytes.h"

namespace kelmarin {
namespace {

std::string HexByte(std::uint8_t value) { return "0x" + HexDigits(value); }

std::string Quoted(const TrdCatalogueEntry& entry) { return "\"" + TrdEntryLabel(entry) + "\""; }

std::string EntryName(std::size_t index, const TrdCatalogueEntry& entry) {
  return "entry #" + std::to_string(index) + " " + Quoted(entry);
}

std::string TrackAndSector(int track, int sector) {
  return "track " + std::to_string(track) + ", sector " + std::to_string(sector);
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
  info.freeSectors = ReadLittleEndian16(sector, kTrdInfoFreeSectors);
  info.idByte = sector[kTrdInfoIdByte];
  info.deletedCount = sector[kTrdInfoDeletedCount];
  std::copy_n(sector.begin() + kTrdInfoLabel, info.label.size(), info.label.begin());
  return true;
}

TrdDiskGeometry TrdGeometryForType(std::uint8_t diskType) {
  switch (diskType) {
    case 0x16: return {80, 2};
    case 0x17: return {40, 2};
    case 0x18: return {80, 1};
    case 0x19: return {40, 1};
    default: return {};
  }
}

std::vector<TrdCatalogueEntry> ReadTrdFileCatalogue(std::span<const std::uint8_t> image) {
  return ReadTrdCatalogue(image.first(std::min(image.size(), kTrdFileCatalogueBytes)));
}

std::string TrdEntryLabel(const TrdCatalogueEntry& entry) {
  std::string label(TrimTrailingBlanks(TrdEntryNameBytes(entry)));
  label += '.';
  if (entry.type != 0) label += static_cast<char>(entry.type);
  return label;
}

namespace {

using Problems = std::vector<std::string>;

// The disk info's id byte and disk type, and the image's size for that type.
void CheckDiskFormat(std::span<const std::uint8_t> image, const TrdDiskInfo& info, Problems& problems) {
  if (info.idByte != kTrDosIdByte) problems.push_back("the TR-DOS id byte is " + HexByte(info.idByte) + ", not 0x10");
  const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
  if (geometry.cylinders == 0) {
    problems.push_back("the disk type " + HexByte(info.diskType) + " is none of 0x16-0x19");
  } else if (image.size() != geometry.imageSize()) {
    problems.push_back("the image is " + std::to_string(image.size()) + " bytes; a disk of type " +
                       HexByte(info.diskType) + " holds " + std::to_string(geometry.imageSize()));
  }
}

// The disk info's file and deleted-file counts against the catalogue.
void CheckFileCounts(const TrdDiskInfo& info, const std::vector<TrdCatalogueEntry>& entries, Problems& problems) {
  if (entries.size() != info.fileCount)
    problems.push_back("the disk info counts " + std::to_string(info.fileCount) + " files, the catalogue holds " +
                       std::to_string(entries.size()));
  const auto deleted = std::count_if(entries.begin(), entries.end(), IsDeletedTrdEntry);
  if (deleted != info.deletedCount)
    problems.push_back("the disk info counts " + std::to_string(info.deletedCount) + " deleted files, " +
                       std::to_string(deleted) + " entries are marked deleted");
}

// The first free sector's place and the free-sector count it implies.
void CheckFreeSpace(const TrdDiskInfo& info, Problems& problems) {
  const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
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
}

// Each entry's first sector, its extent within the image and the used
// space, and its length against its sectors.
void CheckEntryPlaces(std::span<const std::uint8_t> image, const TrdDiskInfo& info,
                      const std::vector<TrdCatalogueEntry>& entries, Problems& problems) {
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
}

}  // namespace

std::vector<std::string> CheckTrdImage(std::span<const std::uint8_t> image) {
  Problems problems;
  TrdDiskInfo info;
  if (!ReadTrdDiskInfo(image, info)) {
    problems.push_back("the image is " + std::to_string(image.size()) +
                       " bytes, too short to hold the disk info sector");
    return problems;
  }
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  CheckDiskFormat(image, info, problems);
  CheckFileCounts(info, entries, problems);
  CheckFreeSpace(info, problems);
  CheckEntryPlaces(image, info, entries, problems);
  return problems;
}

bool FindTrdEntry(std::span<const TrdCatalogueEntry> entries, std::string_view selector, int& index,
                  std::string& error) {
  if (selector.empty()) {
    error = "no entry named";
    return false;
  }
  if (selector.front() == '#') return ParseEntryIndex(selector, entries.size(), "the catalogue", index, error);

  // The whole text as a name, and, when it ends in "." and one character,
  // the text before it as a name with that type.
  const std::string_view wholeName = TrimTrailingBlanks(selector);
  const bool typed = selector.size() >= 3 && selector[selector.size() - 2] == '.';
  const std::string_view typedName =
      typed ? TrimTrailingBlanks(selector.substr(0, selector.size() - 2)) : std::string_view();
  std::vector<int> found;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TrdCatalogueEntry& e = entries[i];
    if (IsDeletedTrdEntry(e)) continue;
    const std::string nameBytes = TrdEntryNameBytes(e);
    const std::string_view name = TrimTrailingBlanks(nameBytes);
    const bool byName = name == wholeName;
    const bool byNameAndType = typed && name == typedName && e.type == static_cast<std::uint8_t>(selector.back());
    if (byName || byNameAndType) found.push_back(static_cast<int>(i));
  }
  if (found.size() == 1) {
    index = found.front();
    return true;
  }
  if (found.empty()) {
    error = "no entry is named \"" + std::string(selector) + "\"";
  } else {
    error = "\"" + std::string(selector) + "\" names " + std::to_string(found.size()) + " entries (";
    for (std::size_t i = 0; i < found.size(); ++i) error += (i ? ", #" : "#") + std::to_string(found[i]);
    error += "); give its type (NAME.T) or its index (#N)";
  }
  return false;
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

bool PutScreenIntoTrd(std::span<std::uint8_t> image, int index, const ScreenImage& screen, std::string& error) {
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  if (index < 0 || std::size_t(index) >= entries.size()) {
    error = "there is no entry #" + std::to_string(index) + "; the catalogue holds " + std::to_string(entries.size());
    return false;
  }
  const TrdCatalogueEntry& e = entries[static_cast<std::size_t>(index)];
  const std::size_t offset = static_cast<std::size_t>(e.offset());
  if (IsDeletedTrdEntry(e)) {
    error = EntryName(static_cast<std::size_t>(index), e) + " is deleted";
  } else if (e.sectors < kScreenSectors) {
    error = EntryName(static_cast<std::size_t>(index), e) + " has " + std::to_string(e.sectors) +
            " sectors; a screen needs 27";
  } else if (e.firstTrack == 0) {
    // Track 0 is the catalogue and the disk info sector; a screen written
    // there would destroy the disk's directory.
    error = EntryName(static_cast<std::size_t>(index), e) + " starts on track 0, which holds the catalogue";
  } else if (offset + kScreenSize > image.size()) {
    error = EntryName(static_cast<std::size_t>(index), e) + " runs past the end of the image";
  } else {
    std::copy(screen.begin(), screen.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  return false;
}

std::array<std::uint8_t, 8> TrdNameFromText(std::string_view text) {
  std::array<std::uint8_t, 8> name;
  name.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
  return name;
}

namespace {

// Where a new 27-sector file can go: the first free sector, when the disk
// info and the catalogue agree well enough that writing there can hit no
// other file and not the catalogue's own track.
bool FindRoomForScreen(std::span<const std::uint8_t> image, const TrdDiskInfo& info,
                       const std::vector<TrdCatalogueEntry>& entries, std::string& error) {
  const std::string where = TrackAndSector(info.firstFreeTrack, info.firstFreeSector);
  if (info.idByte != kTrDosIdByte) {
    error = "the TR-DOS id byte is " + HexByte(info.idByte) + ", not 0x10; refusing to write";
  } else if (info.fileCount >= kTrdMaxFiles || entries.size() >= kTrdMaxFiles) {
    error = "the catalogue is full (128 files)";
  } else if (entries.size() != info.fileCount) {
    error = "the disk info counts " + std::to_string(info.fileCount) + " files, the catalogue holds " +
            std::to_string(entries.size()) + "; refusing to write";
  } else if (info.firstFreeSector >= kTrdSectorsPerTrack) {
    error = "the first free sector " + std::to_string(info.firstFreeSector) + " is not 0-15; refusing to write";
  } else if (info.firstFreeTrack == 0) {
    error = "the first free sector (" + TrackAndSector(0, info.firstFreeSector) +
            ") lies on track 0, which holds the catalogue; refusing to write";
  } else if (info.freeSectors < kScreenSectors) {
    error = "the disk is full: " + std::to_string(info.freeSectors) + " free sectors, a screen needs 27";
  } else if (TrdGeometryForType(info.diskType).cylinders == 0) {
    error = "the disk type " + HexByte(info.diskType) + " is none of 0x16-0x19; refusing to write";
  } else if (info.firstFreeIndex() + kScreenSectors > TrdGeometryForType(info.diskType).totalSectors()) {
    error = "the disk is full: the free space at " + where + " runs past the end of the disk";
  } else if (std::size_t(info.firstFreeIndex()) * kTrdSectorSize + kScreenSize > image.size()) {
    // The disk has room but the image was cut short: it is not grown.
    error = "the image is " + std::to_string(image.size()) + " bytes, cut short: the free space at " + where +
            " runs past the end of the image; refusing to write";
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (EntryStartIndex(entries[i]) + entries[i].sectors > info.firstFreeIndex()) {
        error = EntryName(i, entries[i]) + " reaches past the first free sector (" + where + "); refusing to write";
        return false;
      }
    }
    return true;
  }
  return false;
}

// Writes the screen at the first free sector, its entry right after the
// last one (the catalogue kept ended after it), and the disk info's new
// first free sector, file count and free-sector count.
void WriteScreenFile(std::span<std::uint8_t> image, const TrdDiskInfo& info, std::size_t slotIndex,
                     const std::array<std::uint8_t, 8>& name, const ScreenImage& screen) {
  const int first = info.firstFreeIndex();
  std::copy(screen.begin(), screen.end(), image.begin() + std::ptrdiff_t(first) * std::ptrdiff_t(kTrdSectorSize));

  const std::size_t slot = slotIndex * kTrdEntrySize;
  TrdCatalogueEntry entry = NewScreenEntry(name);
  entry.firstSector = info.firstFreeSector;
  entry.firstTrack = info.firstFreeTrack;
  WriteTrdEntry(entry, image.subspan(slot, kTrdEntrySize));
  if (slot + kTrdEntrySize < kTrdFileCatalogueBytes) image[slot + kTrdEntrySize] = 0;

  const int next = first + kScreenSectors;
  const auto sector = image.subspan(kTrdInfoSectorOffset, kTrdSectorSize);
  sector[kTrdInfoFirstFreeSector] = static_cast<std::uint8_t>(next % kTrdSectorsPerTrack);
  sector[kTrdInfoFirstFreeTrack] = static_cast<std::uint8_t>(next / kTrdSectorsPerTrack);
  sector[kTrdInfoFileCount] = static_cast<std::uint8_t>(info.fileCount + 1);
  WriteLittleEndian16(sector, kTrdInfoFreeSectors, static_cast<std::uint16_t>(info.freeSectors - kScreenSectors));
}

}  // namespace

TrdCatalogueEntry NewScreenEntry(const std::array<std::uint8_t, 8>& name) {
  TrdCatalogueEntry entry;
  entry.name = name;
  entry.type = 'C';
  entry.start = kScreenStartAddress;
  entry.length = kScreenLength;
  entry.sectors = kScreenSectors;
  return entry;
}

bool CheckNewScreenName(std::string_view nameText, const std::array<std::uint8_t, 8>& name,
                        std::span<const TrdCatalogueEntry> entries, std::string& error) {
  if (name[0] == 0 || name[0] == kTrdDeletedMark || TrimTrailingBlanks(nameText).empty()) {
    error = "\"" + std::string(nameText) + "\" cannot be a file name";
    return false;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!IsDeletedTrdEntry(entries[i]) && entries[i].name == name && entries[i].type == 'C') {
      error = "a file " + Quoted(entries[i]) + " exists already (" + EntryName(i, entries[i]) + ")";
      return false;
    }
  }
  return true;
}

bool AddScreenToTrd(std::span<std::uint8_t> image, std::string_view nameText, const ScreenImage& screen, int& index,
                    std::string& error) {
  TrdDiskInfo info;
  if (!ReadTrdDiskInfo(image, info)) {
    error = "the image is " + std::to_string(image.size()) + " bytes, too short to be a TR-DOS disk";
    return false;
  }
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  const std::array<std::uint8_t, 8> name = TrdNameFromText(nameText);
  if (!FindRoomForScreen(image, info, entries, error) || !CheckNewScreenName(nameText, name, entries, error))
    return false;
  WriteScreenFile(image, info, entries.size(), name, screen);
  index = static_cast<int>(entries.size());
  return true;
}

}  // namespace kelmarin
