#include "editor/picture_import.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/file_io.h"
#include "files/input_file.h"
#include "import/image_file.h"
#include "model/screen.h"

namespace kelmarin {
namespace {

// Enough of the start of a file for every format's signature and BMP's
// header size field.
constexpr std::size_t kSignatureBytes = 32;

void Refuse(Toolkit& toolkit, const std::string& path, const std::string& reason) {
  toolkit.ShowMessage("Error", std::string(kPictureRefused) + "\n" + path + "\n" + reason);
}

// Decodes the picture's bytes (freed once decoded) and runs the import
// dialog; on OK the screen made is the current one, named fileName. false
// when the bytes are refused (the message shown) or the dialog cancelled.
bool ImportDecodedPicture(Editor& editor, Toolkit& toolkit, const std::string& name, const std::string& fileName,
                          std::vector<std::uint8_t>& bytes) {
  const ImportOptions defaults;
  DecodedImage picture;
  std::string error;
  if (!DecodeImage(bytes, defaults.border, picture, error)) {
    Refuse(toolkit, name, error);
    return false;
  }
  bytes = {};

  // The dialog's previews and the screen OK takes come from one preview:
  // the choice confirmed is the one last shown, so OK converts nothing more.
  ImportPreview preview(picture);
  ImportChoices choices = editor.importChoices;
  if (!toolkit.RunImportDialog(preview, choices)) return false;
  const ScreenImage* screen = preview.ScreenFor(choices, error);
  if (screen == nullptr) {
    Refuse(toolkit, name, error);
    return false;
  }
  editor.importChoices = choices;
  editor.screens.current() = *screen;
  // The screen was made here: Save asks where it goes, starting at the picture.
  editor.document.sourceKind = SourceKind::None;
  editor.document.CurrentFileName = fileName;
  TakeUndoSnapshot(editor.screens);
  RenderScreenViews(editor, toolkit, -1, -1);
  RefreshStatusTitle(editor, toolkit);
  return true;
}

}  // namespace

bool ImportPictureFile(Editor& editor, Toolkit& toolkit, const std::string& path, const InputFile& file) {
  std::array<std::uint8_t, kSignatureBytes> start{};
  std::size_t got = 0;
  if (!file.ReadAt(0, start, got) || !DetectImageFormat(std::span(start).first(got))) return false;

  // The same limit as kelmarin-cli import's, so both take the same pictures.
  const std::intmax_t size = file.Size();
  if (size >= 0 && static_cast<std::uintmax_t>(size) > kPictureFileLimit.bytes) {
    Refuse(toolkit, path, "the file is " + std::to_string(size) + " bytes" + kPictureFileLimit.refusal);
    return true;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::intmax_t>(size, 0)));
  if (size < 0 || !file.ReadAt(0, bytes, got)) {
    Refuse(toolkit, path, "the file cannot be read");
    return true;
  }
  bytes.resize(got);

  ImportDecodedPicture(editor, toolkit, path, path, bytes);
  return true;
}

void ImportPictureBytes(Editor& editor, Toolkit& toolkit, const std::string& name,
                        std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kPictureFileLimit.bytes) {
    Refuse(toolkit, name, "the picture is " + std::to_string(bytes.size()) + " bytes" + kPictureFileLimit.refusal);
    return;
  }
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  ImportDecodedPicture(editor, toolkit, name, {}, copy);
}

}  // namespace kelmarin
