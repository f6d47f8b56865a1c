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

struct ReadPlan {
  std::uint32_t offset;
  SourceKind kind;
};

// The read offset and source kind for Open, by the dialog's filter and the
// file's size (6912 or 6929). An unknown filter is taken as "All files".
ReadPlan PlanForFilter(int filter, std::intmax_t size) {
  const bool hobetaSized = size == static_cast<std::intmax_t>(kHobetaScreenFileSize);
  switch (filter) {
    case 1:
      return {0, SourceKind::PlainFile};
    case 2:
      return {kHobetaHeaderSize, SourceKind::HobetaFile};
    default:
      return hobetaSized ? ReadPlan{kHobetaHeaderSize, SourceKind::HobetaFile}
                         : ReadPlan{0, SourceKind::PlainFile};
  }
}

bool IsScreenFileSize(std::intmax_t size) {
  return size == static_cast<std::intmax_t>(kPlainScreenFileSize) ||
         size == static_cast<std::intmax_t>(kHobetaScreenFileSize);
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
  if (file.Open(path) &&
      (OpenContainer(editor, toolkit, path, file) || ImportPictureFile(editor, toolkit, path, file)))
    return;
  toolkit.ShowMessage("Error", kNotAScreen);
}

}  // namespace

void OpenScreenCommand(Editor& editor, Toolkit& toolkit) {
  const FileDialogResult choice = toolkit.RunFileDialog(kFileDialogTitle, kOpenFilters, kScreenFilter);
  if (choice.path.empty()) {
    toolkit.ShowMessage("Information", "The requester was canceled.");
    return;
  }
  const std::intmax_t size = RegularFileSize(choice.path);
  if (!IsScreenFileSize(size)) {
    // A disk image or an SCL archive goes to the list of the "TRD" tab and
    // a picture to the import dialog, whichever filter was chosen.
    OpenOtherFile(editor, toolkit, choice.path);
    return;
  }
  const ReadPlan plan = PlanForFilter(choice.filter, size);
  if (!ReadScreenFile(choice.path, plan.offset, editor.screens.current())) return;
  FinishLoad(editor, toolkit, plan.kind, choice.path);
}

void DropScreenFile(Editor& editor, Toolkit& toolkit, std::string_view paths) {
  editor.document.TrdImagePath.clear();
  const std::string path = FirstDroppedPath(paths);
  const std::intmax_t size = RegularFileSize(path);
  if (!IsScreenFileSize(size)) {
    OpenOtherFile(editor, toolkit, path);
    return;
  }
  const bool hobeta = size == static_cast<std::intmax_t>(kHobetaScreenFileSize);
  const std::uint32_t offset = hobeta ? kHobetaHeaderSize : 0;
  if (!ReadScreenFile(path, offset, editor.screens.current())) return;
  FinishLoad(editor, toolkit, hobeta ? SourceKind::HobetaFile : SourceKind::PlainFile, path);
}

std::string LoadStartupScreen(Editor& editor, Toolkit& toolkit, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() != 1) return ArgumentCountRefusal(arguments.size());
  const std::string& path = arguments.front();
  if (RegularFileSize(path) != static_cast<std::intmax_t>(kPlainScreenFileSize)) {
    // A disk image or an SCL archive is listed; anything else, a folder and
    // a file that cannot be read are passed over without a message box.
    if (OpenContainer(editor, toolkit, path)) return {};
    return StartupFileRefusal(path);
  }
  if (!ReadScreenFile(path, 0, editor.screens.current())) return StartupFileRefusal(path);
  editor.document.CurrentFileName = path;
  RenderScreenViews(editor, toolkit, -1, -1);
  return {};
}

}  // namespace kelmarin
