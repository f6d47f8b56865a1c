#include "editor/save.h"

#include <string>

#include "editor/editor.h"
#include "editor/open.h"
#include "editor/toolkit.h"
#include "files/hobeta.h"
#include "files/load.h"
#include "files/names.h"
#include "files/write.h"
#include "trd/catalogue.h"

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

// Writes the screen back into the disk-image entry it was taken from. The
// image is never created, and the write must lie inside the image as it is
// now: an image that has gone or shrunk since the entry was taken is left as
// it stands and the failure is shown. An entry whose catalogue gives it fewer
// sectors than a screen fills is refused: the 6912 bytes would run on into
// whatever file follows it on the disk. So is an entry that starts on track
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
  const std::intmax_t imageSize = RegularFileSize(entry.imagePath);
  const bool inside = imageSize >= static_cast<std::intmax_t>(entry.offset) + static_cast<std::intmax_t>(kScreenSize);
  if (!inside || !OverwriteFileBytes(entry.imagePath, static_cast<std::uint64_t>(entry.offset),
                                     editor.screens.current(), WhenMissing::Fail))
    ReportSaveError(toolkit, entry.imagePath);
}

}  // namespace

void SaveCommand(Editor& editor, Toolkit& toolkit) {
  const ScreenImage& screen = editor.screens.current();
  const std::string& name = editor.document.CurrentFileName;
  switch (editor.document.sourceKind) {
    case SourceKind::PlainFile:
      if (!ReplaceFile(name, {screen})) toolkit.ShowMessage("Error", kSaveError);
      break;
    case SourceKind::HobetaFile:
      // The header stays as the file has it; a file gone since the load is
      // made anew, its header bytes zero.
      if (!OverwriteFileBytes(name, kHobetaHeaderSize, screen, WhenMissing::CreateEmpty))
        toolkit.ShowMessage("Error", kSaveError);
      break;
    case SourceKind::TrdEntry:
      SaveTrdEntry(editor, toolkit);
      break;
    case SourceKind::None:
      break;
  }
}

void SaveAsCommand(Editor& editor, Toolkit& toolkit) {
  const FileDialogResult choice = toolkit.RunFileDialog(kFileDialogTitle, kSaveAsFilters, kScreenFilter);
  if (choice.path.empty()) return;
  const ScreenImage& screen = editor.screens.current();
  DocumentRecord& document = editor.document;
  std::string name;
  bool written = false;
  if (choice.filter == kScreenFilter) {
    name = EnsureExtension(choice.path, "scr");
    document.CurrentFileName = name;
    document.sourceKind = SourceKind::PlainFile;
    written = ReplaceFile(name, {screen});
  } else if (choice.filter == kHobetaFilter) {
    document.sourceKind = SourceKind::HobetaFile;
    name = EnsureExtension(choice.path, "$c");
    document.CurrentFileName = name;
    const HobetaHeader header = BuildHobetaHeader(name);
    written = ReplaceFile(name, {header, screen});
  } else {
    return;  // "All files" (or no filter) names no format: nothing is written
  }
  // The document already names the new file, so the next Save tries it again.
  if (!written) ReportSaveError(toolkit, name);
}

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
