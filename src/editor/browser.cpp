#include "editor/browser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "display/render.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/input_file.h"
#include "files/load.h"
#include "trd/catalogue.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/scl.h"
#include "trd/tape_container.h"

namespace kelmarin {
namespace {

// Columns of TrdList: "Name", "T", "StA", "Size", "Trk", "Sect".
constexpr int kTrackColumn = 4;
constexpr int kSectorColumn = 5;

// Reads up to into.size() bytes of the file from the offset into the start of
// into and sets got to the number read. False, with nothing read, when the
// path names no regular file or the file cannot be opened: a folder or a pipe
// would open, then read nothing or wait for ever. A seek that fails or lands
// past the end reads nothing.
bool ReadImageBytes(const std::string& path, std::int32_t offset, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error) || error) return false;
  return ReadFileBytes(path, static_cast<std::uint64_t>(offset), into, got);
}

// A track or sector number as a row shows it: one to three decimal digits,
// 0-255; -1 for any other text.
int ParseByteNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 255 ? value : -1;
}

std::string TypeText(const TrdCatalogueEntry& entry) {
  return entry.type == 0 ? std::string() : std::string(1, static_cast<char>(entry.type));
}

// The six texts of an entry's row. The name goes out as its raw bytes; the
// window decides how to show bytes outside printable ASCII.
std::vector<std::string> RowTexts(const TrdCatalogueEntry& entry) {
  return {TrdEntryNameBytes(entry),         TypeText(entry),
          std::to_string(entry.start),      std::to_string(entry.length),
          std::to_string(entry.firstTrack), std::to_string(entry.firstSector)};
}

// An SCL entry has no track and sector: "Trk" stays empty and "Sect" shows
// where its data begins, counted in sectors from the start of the archive's
// data (the first entry's 0).
std::vector<std::string> SclRowTexts(const TrdCatalogueEntry& entry, std::size_t firstSector) {
  return {TrdEntryNameBytes(entry),     TypeText(entry), std::to_string(entry.start),
          std::to_string(entry.length), std::string(),   std::to_string(firstSector)};
}

// The largest archive the headers can describe (255 files of 255 sectors),
// and room beyond it for trailing bytes: a listing reads no more than this.
constexpr std::size_t kSclReadLimit =
    kSclSignature.size() + 1 + 255 * kSclHeaderSize + 255 * 255 * kTrdSectorSize + 4 + 64 * 1024;

// The container a drop on the list reads the file as: what it is recognised
// as, and a disk's catalogue when it is none.
const Container& ContainerOrDisk(std::span<const std::uint8_t> start, std::intmax_t size) {
  const Container* recognised = RecogniseContainerOf(start, static_cast<std::uintmax_t>(size));
  return recognised != nullptr ? *recognised : TrdContainer();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n" + line;
  return text;
}

// What is wrong with the archive, as the command line's check says it; the
// listing shows it once, after the rows.
std::vector<std::string> SclProblems(std::span<const std::uint8_t> bytes, std::int64_t fileSize,
                                     const ContainerListing& listing) {
  if (listing.entries.size() < listing.announced)
    return {"it ends inside its " + std::to_string(listing.announced) + " file headers; " +
            std::to_string(listing.entries.size()) + " of them are whole"};
  SclArchive archive;
  std::string error;
  if (!ReadSclArchive(bytes, archive, error)) return {error};
  // Bytes beyond the read limit still follow the checksum.
  if (archive.checksumPresent && fileSize > static_cast<std::int64_t>(bytes.size()))
    archive.trailingBytes += static_cast<std::size_t>(fileSize - static_cast<std::int64_t>(bytes.size()));
  return CheckSclArchive(bytes, archive);
}

// The rows of an SCL archive whose first bytes are in the buffer. The whole
// archive is read for its checksum; the rows need only its headers.
void ListSclArchive(Editor& editor, Toolkit& toolkit, bool screensOnly) {
  const std::string& path = editor.document.TrdImagePath;
  const std::int64_t size = RegularFileSize(path);
  if (size < 0) return;
  std::vector<std::uint8_t> bytes(std::min(static_cast<std::size_t>(size), kSclReadLimit));
  std::size_t got = 0;
  if (!ReadImageBytes(path, 0, bytes, got)) return;
  bytes.resize(got);

  ContainerListing archive;
  std::string cutShort;  // the problems below say it
  SclContainer().List(bytes, ListScope::Catalogue, archive, cutShort);
  SclListing& listing = editor.trdListScl;
  listing.shown = true;
  listing.size = size;
  listing.dataEnd = archive.entries.empty() ? kSclSignature.size() + 1 + archive.announced * kSclHeaderSize
                                            : archive.entries.front().dataEnd;
  const std::size_t dataStart = kSclSignature.size() + 1 + archive.announced * kSclHeaderSize;
  for (std::size_t i = 0; i < archive.entries.size(); ++i) {
    const ContainerEntry& entry = archive.entries[i];
    if (screensOnly && !ListedAsScreen(entry.fields)) continue;
    const auto row = static_cast<std::size_t>(editor.trdListEntryCount++);
    editor.trdListEntries[row] = entry.fields;
    listing.dataOffsets[row] = static_cast<std::int32_t>(entry.dataOffset);
    listing.indexes[row] = static_cast<int>(i);
    toolkit.AddListRow(ControlId::TrdList, SclRowTexts(entry.fields, (entry.dataOffset - dataStart) / kTrdSectorSize));
  }

  const std::vector<std::string> problems = SclProblems(bytes, size, archive);
  if (!problems.empty()) toolkit.ShowMessage("Warning", std::string(kSclDamaged) + "\n" + path + Joined(problems));
}

// The largest tape a listing reads: far beyond any real one (the biggest
// are a few megabytes), so that a huge file named .tap is not read whole.
constexpr std::size_t kTapeReadLimit = std::size_t{64} << 20;

// The whole tape, as far as kTapeReadLimit; false when it cannot be read.
bool ReadTape(const std::string& path, std::vector<std::uint8_t>& bytes, std::int64_t& size) {
  size = RegularFileSize(path);
  if (size < 0) return false;
  bytes.resize(std::min(static_cast<std::size_t>(size), kTapeReadLimit));
  std::size_t got = 0;
  if (!ReadImageBytes(path, 0, bytes, got)) return false;
  bytes.resize(got);
  return true;
}

// The rows of a tape: its entries in tape order, "Trk" empty and "Sect" the
// number of the block that holds the entry's data. A tape cut short is
// listed as far as its blocks are whole, and a warning says where it ends.
void ListTapeFile(Editor& editor, Toolkit& toolkit, bool screensOnly) {
  const std::string& path = editor.document.TrdImagePath;
  std::vector<std::uint8_t> bytes;
  TapeListing& listing = editor.trdListTape;
  if (!ReadTape(path, bytes, listing.size)) return;
  listing.shown = true;
  TapeWalk walk;
  WalkTape(bytes, RecogniseTape(bytes, bytes.size()), walk);
  const std::vector<ContainerEntry> entries = TapeEntries(bytes, walk);
  for (std::size_t i = 0; i < entries.size() && editor.trdListEntryCount < static_cast<int>(kTrdMaxEntries); ++i) {
    const ContainerEntry& entry = entries[i];
    if (screensOnly && !ListedAsScreen(entry.fields)) continue;
    const auto row = static_cast<std::size_t>(editor.trdListEntryCount++);
    editor.trdListEntries[row] = entry.fields;
    listing.dataOffsets[row] = static_cast<std::int32_t>(entry.dataOffset);
    listing.indexes[row] = static_cast<int>(i);
    toolkit.AddListRow(ControlId::TrdList,
                       {entry.name, TypeText(entry.fields), std::to_string(entry.fields.start),
                        std::to_string(entry.fields.length), std::string(), std::to_string(entry.blockNumber)});
  }
  if (!walk.complete()) toolkit.ShowMessage("Warning", std::string(kTapeCutShort) + "\n" + path + "\n" + walk.problem);
}

// The screen of the row's entry, read afresh from the tape; false when the
// tape cannot be read or no longer holds the entry where it was listed
// (another program rewrote it since).
bool ReadTapeEntry(Editor& editor, std::size_t row, bool& changed) {
  const TapeListing& listing = editor.trdListTape;
  std::vector<std::uint8_t> bytes;
  std::int64_t size = -1;
  changed = false;
  if (!ReadTape(editor.document.TrdImagePath, bytes, size)) return false;
  ContainerListing now;
  std::string ignored;
  TapeContainer().List(bytes, ListScope::Catalogue, now, ignored);
  const auto index = static_cast<std::size_t>(listing.indexes[row]);
  changed = size != listing.size || index >= now.entries.size() ||
            now.entries[index].dataOffset != static_cast<std::size_t>(listing.dataOffsets[row]);
  if (changed) return false;
  editor.TrdBuffer = ReadEntryScreen(bytes, now.entries[index]);
  return true;
}

// Reads the entry's 6912 bytes into the buffer, zeros where the file (or, for
// an SCL archive, its data) ends early; false, with nothing changed, when the
// file cannot be read.
bool ReadEntryIntoBuffer(Editor& editor, std::int32_t offset, std::size_t available) {
  std::span<std::uint8_t> into = std::span(editor.TrdBuffer).first(std::min(available, kScreenSize));
  std::size_t got = 0;
  if (!ReadImageBytes(editor.document.TrdImagePath, offset, into, got)) return false;
  // An entry that runs past the end of a truncated image reads as zeros
  // there, so neither the catalogue nor an earlier screen shows through.
  std::fill(editor.TrdBuffer.begin() + static_cast<std::ptrdiff_t>(got), editor.TrdBuffer.end(), std::uint8_t{0});
  return true;
}

// Whether the archive still holds the row's entry where the listing found
// it: the same size, the same header at the same index, its data at the same
// offset and the data of all the files ending where they did. Another
// program may have rewritten the archive since it was listed; a preview
// from the old offsets would show another file's bytes, or the checksum,
// under this row's name.
bool SclEntryAsListed(const Editor& editor, std::size_t row) {
  const SclListing& listing = editor.trdListScl;
  if (RegularFileSize(editor.document.TrdImagePath) != listing.size) return false;
  std::array<std::uint8_t, kSclSignature.size() + 1 + kTrdMaxEntries * kSclHeaderSize> headers{};
  std::size_t got = 0;
  if (!ReadImageBytes(editor.document.TrdImagePath, 0, headers, got)) return false;
  SclArchive archive;
  ReadSclHeadersPresent(std::span(headers).first(got), archive);
  const auto index = static_cast<std::size_t>(listing.indexes[row]);
  if (index >= archive.entries.size() || archive.dataEnd != listing.dataEnd ||
      archive.dataOffsets[index] != static_cast<std::size_t>(listing.dataOffsets[row]))
    return false;
  const TrdCatalogueEntry& now = archive.entries[index];
  const TrdCatalogueEntry& then = editor.trdListEntries[row];
  return now.name == then.name && now.type == then.type && now.start == then.start && now.length == then.length &&
         now.sectors == then.sectors;
}

// The rows of a container with no tracks: "Trk" empty, "Sect" the place the
// container gives (a snapshot's bank).
std::vector<std::string> ContainerRowTexts(const TrdCatalogueEntry& entry) {
  return {TrdEntryNameBytes(entry),     TypeText(entry), std::to_string(entry.start),
          std::to_string(entry.length), std::string(),   std::to_string(entry.firstSector)};
}

// The whole of a container file that is not a disk, as far as kUnpackedLimit
// allows; false when it cannot be read.
bool ReadContainerFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  const std::int64_t size = RegularFileSize(path);
  if (size < 0) return false;
  bytes.resize(std::min(static_cast<std::size_t>(size), kUnpackedLimit));
  std::size_t got = 0;
  if (!ReadImageBytes(path, 0, bytes, got)) return false;
  bytes.resize(got);
  return true;
}

// The kind of entry a screen taken from the container is.
SourceKind EntryKindOf(const Container& container, std::span<const std::uint8_t> bytes) {
  const Container* inner = InnerContainerOf(container, bytes);
  if (inner == nullptr) return SourceKind::None;
  switch (inner->kind()) {
    case ContainerKind::Snapshot: return SourceKind::SnapshotEntry;
    case ContainerKind::Tape: return SourceKind::TapeEntry;
    case ContainerKind::TrdImage: return SourceKind::TrdEntry;
    case ContainerKind::SclArchive: return SourceKind::SclEntry;
    case ContainerKind::Compressed:
    case ContainerKind::None: break;
  }
  return SourceKind::None;
}

// The rows of a snapshot or a compressed file: the container reads the whole
// file, and a file it cannot list says why once.
void ListOtherContainer(Editor& editor, Toolkit& toolkit, const Container& container, bool screensOnly) {
  const std::string& path = editor.document.TrdImagePath;
  std::vector<std::uint8_t> bytes;
  if (!ReadContainerFile(path, bytes)) return;
  ContainerListing listing;
  std::string error;
  const bool listed = container.List(bytes, ListScope::Catalogue, listing, error);
  ContainerRows& rows = editor.trdListRows;
  rows.shown = true;
  rows.size = static_cast<std::int64_t>(bytes.size());
  for (std::size_t i = 0; i < listing.entries.size() && i < kTrdMaxEntries; ++i) {
    const TrdCatalogueEntry& entry = listing.entries[i].fields;
    if (screensOnly && !ListedAsScreen(entry)) continue;
    const auto row = static_cast<std::size_t>(editor.trdListEntryCount++);
    editor.trdListEntries[row] = entry;
    rows.indexes[row] = static_cast<int>(i);
    toolkit.AddListRow(ControlId::TrdList, ContainerRowTexts(entry));
  }
  if (!listed) toolkit.ShowMessage("Error", std::string(kContainerUnreadable) + "\n" + path + "\n" + error);
}

// The screen of a row of a snapshot or a compressed file into the buffer,
// with its location; false, having said why, when the file is not the one
// listed (it is listed afresh) or the screen cannot be read.
bool PreviewOtherContainer(Editor& editor, Toolkit& toolkit, std::size_t row, TrdEntryLocation& location) {
  const std::string path = editor.document.TrdImagePath;
  std::vector<std::uint8_t> bytes;
  if (!ReadContainerFile(path, bytes)) return false;
  const Container* container = RecogniseContainerOf(bytes, bytes.size());
  ContainerListing listing;
  std::string error;
  const auto index = static_cast<std::size_t>(editor.trdListRows.indexes[row]);
  const bool same = container != nullptr && static_cast<std::int64_t>(bytes.size()) == editor.trdListRows.size &&
                    container->List(bytes, ListScope::Catalogue, listing, error) && index < listing.entries.size() &&
                    listing.entries[index].fields.name == editor.trdListEntries[row].name;
  if (!same) {
    toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
    ListContainer(editor, toolkit, path);
    return false;
  }
  ScreenImage screen{};
  if (!container->ReadScreen(bytes, listing.entries[index], screen, error)) {
    toolkit.ShowMessage("Error", std::string(kContainerUnreadable) + "\n" + path + "\n" + error);
    return false;
  }
  editor.TrdBuffer = screen;
  location.offset = 0;
  location.containerIndex = static_cast<int>(index);
  location.containerSize = static_cast<std::int64_t>(bytes.size());
  location.containerKind = EntryKindOf(*container, bytes);
  return true;
}

}  // namespace

void DropTrdImage(Editor& editor, Toolkit& toolkit, std::string_view paths) {
  ListContainer(editor, toolkit, FirstDroppedPath(paths));
}

void ListContainer(Editor& editor, Toolkit& toolkit, const std::string& path) {
  toolkit.ClearListRows(ControlId::TrdList);
  editor.trdListEntryCount = 0;
  editor.trdListScl = SclListing{};
  editor.trdListTape.shown = false;
  editor.trdListRows.shown = false;
  const bool screensOnly = toolkit.IsChecked(ControlId::ScreensOnlyCheck);
  editor.document.TrdImagePath = path;
  editor.TrdPreviewEntry = TrdEntryLocation{};

  // The catalogue shares the buffer with the preview: track 0 goes into its
  // first 4096 bytes.
  std::size_t got = 0;
  const std::span<std::uint8_t> track0 = std::span(editor.TrdBuffer).first(kTrdCatalogueBytes);
  if (!ReadImageBytes(editor.document.TrdImagePath, 0, track0, got)) return;

  const std::span<const std::uint8_t> catalogue = track0.first(got);
  const std::intmax_t size = RegularFileSize(path);
  // A snapshot or a compressed file may need more than track 0 to be told.
  {
    InputFile file;
    std::vector<std::uint8_t> start(kContainerProbeBytes);
    std::size_t probed = 0;
    if (file.Open(path) && file.ReadAt(0, start, probed)) {
      const Container* other = RecogniseContainerOf(std::span(start).first(probed), static_cast<std::uintmax_t>(size));
      // Tapes keep rows of their own (their blocks' offsets); snapshots and
      // compressed files of any kind are listed through the container alone.
      if (other != nullptr && other->kind() != ContainerKind::TrdImage && other->kind() != ContainerKind::SclArchive &&
          other->kind() != ContainerKind::Tape) {
        ListOtherContainer(editor, toolkit, *other, screensOnly);
        return;
      }
    }
  }
  // Any file but a firm archive is read as a disk's catalogue.
  const Container& container = ContainerOrDisk(catalogue, size);
  if (&container == &SclContainer()) {
    ListSclArchive(editor, toolkit, screensOnly);
    return;
  }
  if (&container == &TapeContainer()) {
    ListTapeFile(editor, toolkit, screensOnly);
    return;
  }
  ContainerListing listing;
  std::string ignored;
  TrdContainer().List(catalogue, ListScope::AllSlots, listing, ignored);
  for (const ContainerEntry& entry : listing.entries) {
    if (screensOnly && !ListedAsScreen(entry.fields)) continue;
    editor.trdListEntries[static_cast<std::size_t>(editor.trdListEntryCount++)] = entry.fields;
    toolkit.AddListRow(ControlId::TrdList, RowTexts(entry.fields));
  }
}

bool OpenContainer(Editor& editor, Toolkit& toolkit, const std::string& path) {
  InputFile file;
  return file.Open(path) && OpenContainer(editor, toolkit, path, file);
}

bool OpenContainer(Editor& editor, Toolkit& toolkit, const std::string& path, const InputFile& file) {
  std::vector<std::uint8_t> start(kContainerProbeBytes);
  std::size_t got = 0;
  if (!file.ReadAt(0, start, got)) return false;
  const auto size = static_cast<std::uintmax_t>(file.Size());
  if (RecogniseContainerOf(std::span(start).first(got), size) == nullptr) return false;
  ListContainer(editor, toolkit, path);
  toolkit.ShowTab(kTrdTab);
  return true;
}

namespace {

// The entry of row at, read into the buffer, becomes the one a take and a
// Save go by, and is drawn.
void ShowPreview(Editor& editor, Toolkit& toolkit, std::size_t at, TrdEntryLocation location) {
  location.imagePath = editor.document.TrdImagePath;
  editor.TrdPreviewEntry = location;
  editor.trdPreviewCatalogueEntry = editor.trdListEntries[at];
  RenderTrdPreview(editor, toolkit);
}

}  // namespace

void PreviewTrdEntry(Editor& editor, Toolkit& toolkit, int row) {
  if (row < 0 || row >= editor.trdListEntryCount) return;
  const auto at = static_cast<std::size_t>(row);
  TrdEntryLocation location;
  std::size_t available = kScreenSize;
  if (editor.trdListTape.shown) {
    bool changed = false;
    if (!ReadTapeEntry(editor, at, changed)) {
      if (!changed) return;
      const std::string path = editor.document.TrdImagePath;
      toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
      ListContainer(editor, toolkit, path);
      return;
    }
    location.offset = editor.trdListTape.dataOffsets[at];
    location.tapeIndex = editor.trdListTape.indexes[at];
    location.tapeSize = editor.trdListTape.size;
    ShowPreview(editor, toolkit, at, location);
    return;
  }
  if (editor.trdListRows.shown) {
    if (PreviewOtherContainer(editor, toolkit, at, location)) ShowPreview(editor, toolkit, at, location);
    return;
  }
  if (editor.trdListScl.shown) {
    if (!SclEntryAsListed(editor, at)) {
      // The rows are of an archive that is gone: they are listed afresh.
      const std::string path = editor.document.TrdImagePath;
      toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
      ListContainer(editor, toolkit, path);
      return;
    }
    // Bytes after the archive's data are its checksum, not the entry's.
    const SclListing& listing = editor.trdListScl;
    location.offset = listing.dataOffsets[at];
    const auto start = static_cast<std::size_t>(location.offset);
    available = listing.dataEnd > start ? listing.dataEnd - start : 0;
    location.sclIndex = listing.indexes[at];
    location.sclSize = listing.size;
  } else {
    // The rows are the only record of where an entry starts once a preview
    // has replaced the catalogue in the buffer.
    const int track = ParseByteNumber(toolkit.ListCellText(ControlId::TrdList, row, kTrackColumn));
    const int sector = ParseByteNumber(toolkit.ListCellText(ControlId::TrdList, row, kSectorColumn));
    if (track < 0 || sector < 0) return;
    location.offset = static_cast<std::int32_t>(track * kTrdTrackSize + sector * kTrdSectorSize);
  }
  if (!ReadEntryIntoBuffer(editor, location.offset, available)) return;
  location.sectorCount = editor.trdListEntries[at].sectors;
  ShowPreview(editor, toolkit, at, location);
}

void TakeTrdEntry(Editor& editor, Toolkit& toolkit) {
  if (editor.TrdPreviewEntry.offset < 0) return;
  editor.screens.current() = editor.TrdBuffer;
  toolkit.ShowTab(kImageTab);
  const TrdEntryLocation& taken = editor.TrdPreviewEntry;
  editor.document.sourceKind = taken.inContainer() ? taken.containerKind
                               : taken.inTape()    ? SourceKind::TapeEntry
                               : taken.inScl()     ? SourceKind::SclEntry
                                                   : SourceKind::TrdEntry;
  editor.document.TrdSourceEntry = editor.TrdPreviewEntry;
  editor.trdSourceCatalogueEntry = editor.trdPreviewCatalogueEntry;
  RenderScreenViews(editor, toolkit, -1, -1);
  // The title's file stays, but the attribute it shows is of the new screen.
  RefreshStatusTitle(editor, toolkit);
}

void RenderTrdPreview(Editor& editor, Toolkit& toolkit) {
  RenderScreenAtScaleOne(editor.TrdBuffer, kPreviewNormalLevel, editor.previewCanvas);
  toolkit.CanvasChanged(ControlId::TrdPreviewCanvas);
}

}  // namespace kelmarin
