#include "editor/open.h"

#include "editor/browser.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/picture_import.h"
#include "editor/startup_refusal.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/input_file.h"
#include "files/load.h"

namespace kelmarin {
namespace {

constexpr std::string_view kNotAScreen = "this is not ZX Spectrum picture!";

// The format Open reads a file as, by the dialog's filter and the file's
// size: a format's filter reads any file as that format; "All files" (and
// any unknown filter) goes by the size. nullptr when neither gives one.
const ScreenFormat* FormatForOpen(int filter, std::intmax_t size) {
  if (const ScreenFormat* chosen = FormatOfFilter(filter)) return chosen;
  return size < 0 ? nullptr : FormatOfSize(static_cast<std::uintmax_t>(size));
}

// The common end of Open and a drop: the screen is in, so record it.
void FinishLoad(Editor& editor, Toolkit& toolkit, SourceKind kind, const std::string& path) {
  editor.document.sourceKind = kind;
  TakeUndoSnapshot(editor.screens);
  RenderScreenViews(editor, toolkit, -1, -1);
  editor.document.CurrentFileName = path;
  RefreshStatusTitle(editor, toolkit);
}

// A file that is not screen-sized: a container is listed, a picture is
// imported, anything else is refused. Containers are asked first: a TRD
// image's first bytes are a file name, which may look like a BMP's start.
// The file is opened once for both questions.
void OpenOtherFile(Editor& editor, Toolkit& toolkit, const std::string& path) {
  InputFile file;
  if (file.Open(path) && (OpenContainer(editor, toolkit, path, file) || ImportPictureFile(editor, toolkit, path, file)))
    return;
  toolkit.ShowMessage("Error", kNotAScreen);
}

}  // namespace

void OpenScreenCommand(Editor& editor, Toolkit& toolkit) {
  const FileDialogResult choice = toolkit.RunFileDialog(kFileDialogTitle, OpenFilters(), kScreenFilter);
  if (choice.path.empty()) {
    toolkit.ShowMessage("Information", "The requester was canceled.");
    return;
  }
  const std::intmax_t size = RegularFileSize(choice.path);
  if (size < 0 || FormatOfSize(static_cast<std::uintmax_t>(size)) == nullptr) {
    // A disk image or an SCL archive goes to the list of the "TRD" tab and
    // a picture to the import dialog, whichever filter was chosen.
    OpenOtherFile(editor, toolkit, choice.path);
    return;
  }
  const ScreenFormat& format = *FormatForOpen(choice.filter, size);
  if (!ReadScreenFileAs(choice.path, format, editor.screens.current())) return;
  FinishLoad(editor, toolkit, format.kind, choice.path);
}

void DropScreenFile(Editor& editor, Toolkit& toolkit, std::string_view paths) {
  editor.document.TrdImagePath.clear();
  const std::string path = FirstDroppedPath(paths);
  // The size alone decides: no filter is involved.
  const ScreenFormat* format = FormatForOpen(0, RegularFileSize(path));
  if (format == nullptr) {
    OpenOtherFile(editor, toolkit, path);
    return;
  }
  if (!ReadScreenFileAs(path, *format, editor.screens.current())) return;
  FinishLoad(editor, toolkit, format->kind, path);
}

std::string LoadStartupScreen(Editor& editor, Toolkit& toolkit, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() != 1) return ArgumentCountRefusal(arguments.size());
  const std::string& path = arguments.front();
  // Only a plain screen file is loaded; the others are passed over.
  const ScreenFormat& plain = *FormatOfKind(SourceKind::PlainFile);
  if (RegularFileSize(path) != static_cast<std::intmax_t>(plain.fileSize())) {
    // A disk image or an SCL archive is listed; anything else, a folder and
    // a file that cannot be read are passed over without a message box.
    if (OpenContainer(editor, toolkit, path)) return {};
    return StartupFileRefusal(path);
  }
  if (!ReadScreenFileAs(path, plain, editor.screens.current())) return StartupFileRefusal(path);
  editor.document.CurrentFileName = path;
  RenderScreenViews(editor, toolkit, -1, -1);
  return {};
}

}  // namespace kelmarin
