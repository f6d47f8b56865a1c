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
#include "files/hobeta.h"
#include "files/load.h"
#include "files/names.h"
#include "files/write.h"
#include "trd/catalogue.h"
#include "trd/scl.h"

namespace kelmarin {
namespace {

// The Hobeta filter's index in kSaveAsFilters (0 is "All files", 1 the
// screen filter that is also preselected).
constexpr int kHobetaFilter = 2;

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

enum class SaveFormat { Unknown, Plain, Hobeta };

bool EndsWithExtension(std::string_view name, std::string_view ext) {
  return EnsureExtension(name, ext).size() == name.size();
}

// The two format filters decide by themselves; "All files" (or no filter)
// goes by the typed name's ending, in any letter case.
SaveFormat FormatFor(const FileDialogResult& choice) {
  if (choice.filter == kScreenFilter) return SaveFormat::Plain;
  if (choice.filter == kHobetaFilter) return SaveFormat::Hobeta;
  if (EndsWithExtension(choice.path, "scr")) return SaveFormat::Plain;
  if (EndsWithExtension(choice.path, "$c")) return SaveFormat::Hobeta;
  return SaveFormat::Unknown;
}

// The dialog, until it is cancelled or gives a name with a format; a refused
// name comes back typed in, with the filter the user had.
FileDialogResult AskSaveName(Toolkit& toolkit, std::string startPath, SaveFormat& format) {
  int filter = kScreenFilter;
  for (;;) {
    const FileDialogResult choice = toolkit.RunFileDialog(kFileDialogTitle, kSaveAsFilters, filter, startPath);
    if (choice.path.empty()) return choice;
    format = FormatFor(choice);
    if (format != SaveFormat::Unknown) return choice;
    toolkit.ShowMessage("Error", kNameNeedsEnding);
    startPath = choice.path;
    filter = choice.filter >= 0 ? choice.filter : 0;
  }
}

void SaveAsFrom(Editor& editor, Toolkit& toolkit, const std::string& startPath) {
  SaveFormat format = SaveFormat::Unknown;
  const FileDialogResult choice = AskSaveName(toolkit, startPath, format);
  if (choice.path.empty()) return;
  const ScreenImage& screen = editor.screens.current();
  DocumentRecord& document = editor.document;
  std::string name;
  bool written = false;
  if (format == SaveFormat::Plain) {
    name = EnsureExtension(choice.path, "scr");
    document.CurrentFileName = name;
    document.sourceKind = SourceKind::PlainFile;
    written = ReplaceFile(name, {screen}).ok();
  } else {
    document.sourceKind = SourceKind::HobetaFile;
    name = EnsureExtension(choice.path, "$c");
    document.CurrentFileName = name;
    const HobetaHeader header = BuildHobetaHeader(name);
    written = ReplaceFile(name, {header, screen}).ok();
  }
  RefreshStatusTitle(editor, toolkit);
  // The document already names the new file, so the next Save tries it again.
  if (!written) ReportSaveError(toolkit, name);
}

}  // namespace

void SaveCommand(Editor& editor, Toolkit& toolkit) {
  const ScreenImage& screen = editor.screens.current();
  const std::string& name = editor.document.CurrentFileName;
  switch (editor.document.sourceKind) {
    case SourceKind::PlainFile:
      if (!ReplaceFile(name, {screen})) toolkit.ShowMessage("Error", kSaveError);
      break;
    case SourceKind::HobetaFile: {
      // The header stays as the file has it; a file gone since the load is
      // made anew, its header bytes zero. One that is there but cannot be
      // read is not rewritten.
      FileUpdate update;
      std::vector<std::uint8_t> bytes;
      const bool readable = update.Begin(name) != FileUpdate::Start::Busy && (RegularFileSize(name) < 0 || ReadWhole(name, bytes));
      if (!readable || !ReplaceWithScreenAt(update, bytes, kHobetaHeaderSize, screen))
        toolkit.ShowMessage("Error", kSaveError);
      break;
    }
    case SourceKind::TrdEntry:
      SaveTrdEntry(editor, toolkit);
      break;
    case SourceKind::SclEntry:
      SaveSclEntry(editor, toolkit);
      break;
    case SourceKind::None:
      // Nowhere to write yet: a silent Save would look like a saved screen.
      SaveAsFrom(editor, toolkit, name);
      break;
  }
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
