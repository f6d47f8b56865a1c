#include "editor/save.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "editor/browser.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "editor/toolkit.h"
#include "files/file_io.h"
#include "files/file_update.h"
#include "files/formats.h"
#include "files/load.h"
#include "files/names.h"
#include "files/write.h"
#include "trd/catalogue.h"
#include "trd/container.h"
#include "trd/scl.h"
#include "trd/tape_container.h"

namespace kelmarin {
namespace {

void ReportSaveError(Toolkit& toolkit, const std::string& path) {
  toolkit.ShowMessage("Error", std::string(kSaveError) + "\n" + path);
}

ByteSpan Bytes(const ScreenImage& screen, std::size_t offset, std::size_t size) {
  return ByteSpan(screen.data() + offset, size);
}

// The whole of an existing regular file; false when it is missing, not a
// regular file, larger than any screen file or container, or cannot be read
// whole. The reason is not shown: Save's messages are its own.
bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::string reason;
  return !IsStandardStream(path) && ReadWholeFile(path, bytes, reason, kScreenFileLimit);
}

// The file's bytes, as read under the update's lock, with the screen written
// over them at offset, every other byte kept and a file too short grown with
// zeros, replacing the file whole through a temporary file, so that a
// failure leaves it as it was. Nothing is written over a file that another
// program changed since it was read (stage Changed).
WriteResult ReplaceWithScreenAt(FileUpdate& update, std::vector<std::uint8_t>& bytes, std::size_t offset,
                                const ScreenImage& screen) {
  update.Depend(bytes);
  if (bytes.size() < offset + kScreenSize) bytes.resize(offset + kScreenSize, 0);
  std::copy(screen.begin(), screen.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return update.Replace({bytes});
}

// The catalogue entry the screen was taken from, still in one of the slots of
// the image's track 0 (the slots the browser lists) with the same name,
// type, start, length, sector count and place: the file the screen belongs
// to is still there. A disk reorganised since may hold another file there.
bool EntryStillListed(std::span<const std::uint8_t> image, const TrdCatalogueEntry& taken) {
  const std::span<const std::uint8_t> track0 = image.first(std::min(image.size(), kTrdCatalogueBytes));
  for (const TrdCatalogueEntry& entry : ReadTrdCatalogue(track0)) {
    if (entry.name == taken.name && entry.type == taken.type && entry.start == taken.start &&
        entry.length == taken.length && entry.sectors == taken.sectors && entry.firstSector == taken.firstSector &&
        entry.firstTrack == taken.firstTrack)
      return true;
  }
  return false;
}

void ReportUpdateFailure(Toolkit& toolkit, const std::string& path, const WriteResult& result) {
  if (result.stage == WriteStage::Changed) toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
  else ReportSaveError(toolkit, path);
}

// Writes the screen back into the disk-image entry it was taken from. The
// image is never created, and the write must lie inside the image as it is
// now: an image that has gone or shrunk since the entry was taken is left as
// it stands and the failure is shown. The image is replaced whole, so a
// failure part way leaves the old image, never a half-written entry. An
// entry whose catalogue gives it fewer sectors than a screen fills is
// refused: the 6912 bytes would run on into whatever file follows it on the
// disk. So is an entry that starts on track
// 0, which only a damaged image has: the screen would overwrite the catalogue
// and the disk info sector.
void SaveTrdEntry(Editor& editor, Toolkit& toolkit) {
  const TrdEntryLocation& entry = editor.document.TrdSourceEntry;
  if (entry.offset < 0) return;
  if (entry.sectorCount >= 0 && entry.sectorCount < kScreenSectors) {
    toolkit.ShowMessage("Error", std::string(kEntryTooSmall) + "\n" + entry.imagePath);
    return;
  }
  if (entry.offset < static_cast<std::int32_t>(kTrdCatalogueBytes)) {
    toolkit.ShowMessage("Error", std::string(kEntryOnCatalogueTrack) + "\n" + entry.imagePath);
    return;
  }
  FileUpdate update;
  std::vector<std::uint8_t> image;
  const std::size_t offset = static_cast<std::size_t>(entry.offset);
  const bool inside = update.Begin(entry.imagePath) != FileUpdate::Start::Busy && ReadWhole(entry.imagePath, image) &&
                      image.size() >= offset + kScreenSize;
  if (!inside) {
    ReportSaveError(toolkit, entry.imagePath);
  } else if (!EntryStillListed(image, editor.trdSourceCatalogueEntry)) {
    toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + entry.imagePath);
  } else {
    const WriteResult written = ReplaceWithScreenAt(update, image, offset, editor.screens.current());
    if (!written) ReportUpdateFailure(toolkit, entry.imagePath, written);
  }
}

// Writes the screen back into the SCL archive entry it was taken from, with
// the archive's checksum rewritten to the sum over the new bytes, so that
// every tool that checks the sum still takes the archive. The archive must
// be the one that was listed: the same size, its signature and headers
// whole, the entry where it was. Only the entry's 6912 bytes and the four
// checksum bytes change. The archive is replaced whole, as a disk image is:
// the entry and its sum land together, and a failure or a kill at any point
// leaves the old archive, never a new screen under the old sum.
void SaveSclEntry(Editor& editor, Toolkit& toolkit) {
  const TrdEntryLocation& entry = editor.document.TrdSourceEntry;
  if (entry.offset < 0) return;
  const std::string& path = entry.imagePath;
  if (entry.sectorCount >= 0 && entry.sectorCount < kScreenSectors) {
    toolkit.ShowMessage("Error", std::string(kEntryTooSmall) + "\n" + path);
    return;
  }
  FileUpdate update;
  const std::intmax_t size = RegularFileSize(path);
  if (size < 0 || update.Begin(path) == FileUpdate::Start::Busy) {
    ReportSaveError(toolkit, path);
    return;
  }
  if (size != entry.sclSize) {
    toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
    return;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(path, bytes) || static_cast<std::intmax_t>(bytes.size()) != size) {
    ReportSaveError(toolkit, path);
    return;
  }
  update.Depend(bytes);
  const SclPutResult put = PutScreenIntoScl(bytes, static_cast<std::size_t>(entry.sclIndex), editor.screens.current());
  if (put.refusal == SclPutRefusal::DataPastEnd) {
    toolkit.ShowMessage("Error", std::string(kSclDamaged) + "\n" + path + "\n" + put.error);
    return;
  }
  if (put.refusal != SclPutRefusal::None || put.dataOffset != static_cast<std::size_t>(entry.offset)) {
    toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
    return;
  }
  const WriteResult written = update.Replace({bytes});
  if (!written) ReportUpdateFailure(toolkit, path, written);
}

// Writes the screen back into the tape entry it was taken from: its first
// 6912 bytes and its block's check byte change, nothing else. The tape must
// be the one that was listed: the same size, the entry at the same index
// with its data where it was. An entry shorter than a screen is refused.
// The tape is replaced whole, so a failure leaves the old one.
void SaveTapeEntry(Editor& editor, Toolkit& toolkit) {
  const TrdEntryLocation& entry = editor.document.TrdSourceEntry;
  if (entry.offset < 0) return;
  const std::string& path = entry.imagePath;
  FileUpdate update;
  std::vector<std::uint8_t> bytes;
  if (update.Begin(path) == FileUpdate::Start::Busy || !ReadWhole(path, bytes)) {
    ReportSaveError(toolkit, path);
    return;
  }
  update.Depend(bytes);
  ContainerListing listing;
  std::string error;
  TapeContainer().List(bytes, ListScope::Catalogue, listing, error);
  const auto index = static_cast<std::size_t>(entry.tapeIndex);
  if (static_cast<std::int64_t>(bytes.size()) != entry.tapeSize || index >= listing.entries.size() ||
      listing.entries[index].dataOffset != static_cast<std::size_t>(entry.offset)) {
    toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
    return;
  }
  if (!TapeContainer().PutScreen(bytes, index, editor.screens.current(), error)) {
    toolkit.ShowMessage("Error", std::string(kEntryTooSmall) + "\n" + path + "\n" + error);
    return;
  }
  const WriteResult written = update.Replace({bytes});
  if (!written) ReportUpdateFailure(toolkit, path, written);
}

// Writes the screen back into the entry of a snapshot (or of a compressed
// file) it was taken from. The file must be the one listed: the same size,
// still recognised, the entry at its index under the same name. The
// container makes the new bytes and has read them back as the old file with
// only the screen changed before they are handed out; the file is replaced
// whole under the update's lock, so a failure leaves the old one.
void SaveContainerEntry(Editor& editor, Toolkit& toolkit) {
  const TrdEntryLocation& entry = editor.document.TrdSourceEntry;
  if (!entry.inContainer()) return;
  const std::string& path = entry.imagePath;
  FileUpdate update;
  std::vector<std::uint8_t> bytes;
  if (update.Begin(path) == FileUpdate::Start::Busy || !ReadWhole(path, bytes)) {
    ReportSaveError(toolkit, path);
    return;
  }
  const Container* container = RecogniseContainerOf(bytes, bytes.size());
  ContainerListing listing;
  std::string error;
  const auto index = static_cast<std::size_t>(entry.containerIndex);
  if (static_cast<std::int64_t>(bytes.size()) != entry.containerSize || container == nullptr ||
      !container->List(bytes, ListScope::Catalogue, listing, error) || index >= listing.entries.size() ||
      listing.entries[index].fields.name != editor.trdSourceCatalogueEntry.name) {
    toolkit.ShowMessage("Error", std::string(kArchiveChanged) + "\n" + path);
    return;
  }
  update.Depend(bytes);
  std::vector<std::uint8_t> changed;
  if (!container->PutScreenResizing(bytes, index, editor.screens.current(), changed, error)) {
    toolkit.ShowMessage("Error", std::string(kSaveError) + "\n" + path + "\n" + error);
    return;
  }
  const WriteResult written = update.Replace({changed});
  if (!written) ReportUpdateFailure(toolkit, path, written);
}

// A format's filter decides by itself; "All files" (or no filter) goes by
// the typed name's ending, in any letter case.
const ScreenFormat* FormatFor(const FileDialogResult& choice) {
  if (const ScreenFormat* chosen = FormatOfFilter(choice.filter)) return chosen;
  return FormatOfEnding(choice.path);
}

// The dialog, until it is cancelled or gives a name with a format; a refused
// name comes back typed in, with the filter the user had.
FileDialogResult AskSaveName(Toolkit& toolkit, std::string startPath, const ScreenFormat*& format) {
  int filter = kScreenFilter;
  const std::string filters = SaveAsFilters();
  for (;;) {
    FileDialogResult choice = toolkit.RunFileDialog(kFileDialogTitle, filters, filter, startPath);
    if (choice.path.empty()) return choice;
    format = FormatFor(choice);
    if (format != nullptr) return choice;
    toolkit.ShowMessage("Error", NameNeedsEnding());
    startPath = choice.path;
    filter = choice.filter >= 0 ? choice.filter : 0;
  }
}

void SaveAsFrom(Editor& editor, Toolkit& toolkit, const std::string& startPath) {
  const ScreenFormat* format = nullptr;
  const FileDialogResult choice = AskSaveName(toolkit, startPath, format);
  if (choice.path.empty()) return;
  DocumentRecord& document = editor.document;
  const std::string name = EnsureExtension(choice.path, format->extension);
  document.CurrentFileName = name;
  document.sourceKind = format->kind;
  const bool written = ReplaceFile(name, {ScreenFileBytes(*format, editor.screens.current(), name)}).ok();
  RefreshStatusTitle(editor, toolkit);
  // The document already names the new file, so the next Save tries it again.
  if (!written) ReportSaveError(toolkit, name);
}

// Save of a screen file, by its format's rule. A file replaced whole is
// written without being read. A file whose header stays is read and written
// back under the update's lock, so another program's change since is never
// written over; one gone since the load is made anew, its header bytes zero,
// and one that is there but cannot be read is not rewritten.
void SaveScreenFile(const ScreenFormat& format, const std::string& name, const ScreenImage& screen, Toolkit& toolkit) {
  if (format.saveBack == SaveBack::WholeFile) {
    // The common case writes the screen's own bytes, with no copy.
    const bool written = format.buildHeader == nullptr
                             ? ReplaceFile(name, {ScreenPart(format, screen)}).ok()
                             : ReplaceFile(name, {SavedFileBytes(format, {}, screen, name)}).ok();
    if (!written) toolkit.ShowMessage("Error", kSaveError);
    return;
  }
  FileUpdate update;
  std::vector<std::uint8_t> bytes;
  const bool readable =
      update.Begin(name) != FileUpdate::Start::Busy && (RegularFileSize(name) < 0 || ReadWhole(name, bytes));
  if (!readable) {
    toolkit.ShowMessage("Error", kSaveError);
    return;
  }
  update.Depend(bytes);
  bytes = SavedFileBytes(format, std::move(bytes), screen, name);
  if (!update.Replace({bytes})) toolkit.ShowMessage("Error", kSaveError);
}

}  // namespace

void SaveCommand(Editor& editor, Toolkit& toolkit) {
  const ScreenImage& screen = editor.screens.current();
  const std::string& name = editor.document.CurrentFileName;
  // A screen file goes back by its format's rule, an entry into its
  // container. With neither (None) there is nowhere to write yet, and a
  // silent Save would look like a saved screen: Save As asks where.
  const SourceKind kind = editor.document.sourceKind;
  // An entry listed through the container interface alone (a snapshot, a
  // tape, anything compressed) goes back through it, whatever its kind.
  const bool listedEntry = kind == SourceKind::TrdEntry || kind == SourceKind::SclEntry ||
                           kind == SourceKind::TapeEntry || kind == SourceKind::SnapshotEntry;
  if (const ScreenFormat* format = FormatOfKind(kind)) {
    SaveScreenFile(*format, name, screen, toolkit);
  } else if (listedEntry && editor.document.TrdSourceEntry.inContainer()) {
    SaveContainerEntry(editor, toolkit);
  } else if (kind == SourceKind::TrdEntry) {
    SaveTrdEntry(editor, toolkit);
  } else if (kind == SourceKind::SclEntry) {
    SaveSclEntry(editor, toolkit);
  } else if (kind == SourceKind::TapeEntry) {
    SaveTapeEntry(editor, toolkit);
  } else {
    SaveAsFrom(editor, toolkit, name);
  }
}

std::string NameNeedsEnding() {
  const auto ending = [](const ScreenFormat& f) {
    return "." + std::string(f.extension) + " (" + std::string(f.label) + ")";
  };
  return "nothing was written!\nWith \"All files\" the name must end in " + JoinedFormats(+ending) + ".";
}

void SaveAsCommand(Editor& editor, Toolkit& toolkit) { SaveAsFrom(editor, toolkit, {}); }

void SplitExportCommand(Editor& editor, Toolkit& toolkit) {
  const std::string& current = editor.document.CurrentFileName;
  if (current.empty()) {
    toolkit.ShowMessage("Error", kLoadScreenFirst);
    return;
  }
  const std::string base = WithoutExtension(current);
  const ScreenImage& screen = editor.screens.current();
  // Each file stands alone: a failure of one is shown and the other is
  // still written.
  const std::string bitmapName = base + ".screen";
  if (!ReplaceFile(bitmapName, {Bytes(screen, 0, kBitmapSize)})) ReportSaveError(toolkit, bitmapName);
  const std::string attributeName = base + ".attr";
  if (!ReplaceFile(attributeName, {Bytes(screen, kAttributeStart, kAttributeSize)}))
    ReportSaveError(toolkit, attributeName);
}

}  // namespace kelmarin
