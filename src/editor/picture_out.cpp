#include "editor/picture_out.h"

#include <string>
#include <vector>

#include "display/gif_encode.h"
#include "display/picture.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/picture_import.h"
#include "editor/save.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/file_io.h"
#include "files/write.h"

namespace kelmarin {
namespace {

bool HasExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// The picture's bytes as the choices ask; false with the reason.
bool EncodeChoice(const ScreenImage& screen, const ExportChoices& choices, Toolkit& toolkit,
                  std::vector<std::uint8_t>& bytes, std::string& error) {
  if (choices.gif) {
    FlashGifWork work;
    int frames = 0;
    return EncodeFlashGif(screen, choices.picture, work, bytes, frames, error);
  }
  PictureWork work;
  Canvas picture;
  PictureOptions options = choices.picture;
  options.flashPhase = 0;
  RenderPicture(screen, options, work, picture);
  if (toolkit.EncodePng(picture, bytes)) return true;
  error = "the PNG could not be made";
  return false;
}

}  // namespace

void ExportPictureCommand(Editor& editor, Toolkit& toolkit) {
  if (!editor.shownViews.drawn) {
    toolkit.ShowMessage("Error", kLoadScreenFirst);
    return;
  }
  const ScreenImage& screen = editor.screens.current();
  const bool gifOffered = ScreenHasFlash(screen);
  ExportChoices choices = editor.exportChoices;
  if (!gifOffered) choices.gif = false;
  if (!toolkit.RunExportDialog(screen, gifOffered, choices)) return;
  choices.gif = choices.gif && gifOffered;
  editor.exportChoices = choices;

  const FileDialogResult target =
      toolkit.RunFileDialog(kExportDialogTitle, choices.gif ? kGifFilters : kPngFilters, kPictureFilter);
  if (target.path.empty()) return;
  std::string path = target.path;
  if (target.filter == kPictureFilter && !HasExtension(path)) path += choices.gif ? ".gif" : ".png";

  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!EncodeChoice(screen, choices, toolkit, bytes, error)) {
    toolkit.ShowMessage("Error", std::string(kExportError) + "\n" + path + "\n" + error);
    return;
  }
  const WriteResult written = ReplaceFile(path, {bytes});
  if (!written)
    toolkit.ShowMessage("Error", std::string(kSaveError) + "\n" + path + "\n" + DescribeWriteFailure(path, written));
}

void CopyCommand(Editor& editor, Toolkit& toolkit) {
  const ScreenImage& screen = editor.screens.current();
  PictureWork work;
  Canvas picture;
  RenderPicture(screen, PictureOptions{PictureView::Normal, kCopyScale, false, 0}, work, picture);
  toolkit.SetClipboard(picture, screen);
}

void PasteCommand(Editor& editor, Toolkit& toolkit) {
  const ClipboardContents contents = toolkit.ReadClipboard();
  switch (contents.kind) {
    case ClipboardContents::Kind::Screen:
      // As Open loads a screen, with nowhere to save it yet.
      editor.screens.current() = contents.screen;
      editor.document.sourceKind = SourceKind::None;
      editor.document.CurrentFileName.clear();
      TakeUndoSnapshot(editor.screens);
      RenderScreenViews(editor, toolkit, -1, -1);
      RefreshStatusTitle(editor, toolkit);
      return;
    case ClipboardContents::Kind::Picture: ImportPictureBytes(editor, toolkit, "clipboard", contents.picture); return;
    case ClipboardContents::Kind::Nothing: toolkit.ShowMessage("Error", kNothingToPaste); return;
  }
}

}  // namespace kelmarin
