#include "editor/picture_import.h"

#include <array>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/file_io.h"
#include "files/load.h"
#include "import/image_file.h"
#include "model/screen.h"

namespace kelmarin {
namespace {

// Enough of the start of a file for every format's signature and BMP's
// header size field.
constexpr std::size_t kSignatureBytes = 32;

bool IsRegularFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error) && !error;
}

void Refuse(Toolkit& toolkit, const std::string& path, const std::string& reason) {
  toolkit.ShowMessage("Error", std::string(kPictureRefused) + "\n" + path + "\n" + reason);
}

}  // namespace

ImportOptions ImportOptionsFor(const ImportChoices& choices) {
  ImportOptions options;
  options.fit = choices.fit;
  options.dither = choices.dither;
  options.bright = choices.bright;
  return options;
}

bool ImportPictureFile(Editor& editor, Toolkit& toolkit, const std::string& path) {
  // A folder or a pipe would open, then read nothing or wait for ever.
  if (!IsRegularFile(path)) return false;
  std::array<std::uint8_t, kSignatureBytes> start{};
  std::size_t got = 0;
  if (!ReadFileBytes(path, 0, start, got) || !DetectImageFormat(std::span(start).first(got))) return false;

  // Read as kelmarin-cli import reads it, so both take the same pictures.
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(path, bytes, error, kPictureFileLimit)) {
    Refuse(toolkit, path, "the file " + error);
    return true;
  }

  const ImportOptions defaults;
  DecodedImage picture;
  if (!DecodeImage(bytes, defaults.border, picture, error)) {
    Refuse(toolkit, path, error);
    return true;
  }
  bytes = {};

  ImportChoices choices = editor.importChoices;
  if (!toolkit.RunImportDialog(picture, choices)) return true;
  ImportWork work;
  ScreenImage screen{};
  if (!ImportPicture(picture.pixels.data(), picture.width, picture.height, ImportOptionsFor(choices), work, screen,
                     error)) {
    Refuse(toolkit, path, error);
    return true;
  }
  editor.importChoices = choices;
  editor.screens.current() = screen;
  // The screen was made here: Save asks where it goes, starting at the picture.
  editor.document.sourceKind = SourceKind::None;
  editor.document.CurrentFileName = path;
  TakeUndoSnapshot(editor.screens);
  RenderScreenViews(editor, toolkit, -1, -1);
  RefreshStatusTitle(editor, toolkit);
  return true;
}

}  // namespace kelmarin
