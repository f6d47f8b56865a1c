// The one interface from the core to the window. The Qt shell implements it
// with real widgets; the tests implement it with a recording fake. Nothing
// here names a toolkit type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/picture.h"
#include "display/render.h"
#include "editor/ids.h"
#include "editor/import_preview.h"
#include "model/screen.h"

namespace kelmarin {

struct FileDialogResult {
  std::string path;  // empty when the dialog was cancelled
  int filter = -1;   // the filter selected when the dialog was confirmed
};

// What Export picture.. writes: the picture's options (its flash phase
// unused) and whether it is an animated GIF (offered only while some cell
// flashes) or a PNG.
struct ExportChoices {
  PictureOptions picture;
  bool gif = false;
};

// What the clipboard holds, as Paste takes it: the program's own screen, or
// else a picture (as an encoded file of any format the importer reads), or
// nothing it can use.
struct ClipboardContents {
  enum class Kind { Nothing, Screen, Picture } kind = Kind::Nothing;
  ScreenImage screen{};
  std::vector<std::uint8_t> picture;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual void ShowMessage(std::string_view title, std::string_view text) = 0;
  // filters: display/pattern pairs, every part separated by "|". A start
  // path opens the dialog in that file's folder with its name typed in;
  // empty leaves both to the dialog.
  virtual FileDialogResult RunFileDialog(std::string_view title, std::string_view filters, int preselectedFilter,
                                         std::string_view startPath = {}) = 0;

  virtual bool IsChecked(ControlId control) = 0;  // check boxes and option buttons
  virtual void SetChecked(ControlId control, bool checked) = 0;
  virtual std::string FieldText(ControlId control) = 0;
  virtual void SetFieldText(ControlId control, std::string_view text) = 0;
  virtual int SelectedIndex(ControlId control) = 0;  // drop-downs and the list; -1 for none

  virtual void SetWindowTitle(std::string_view title) = 0;

  virtual void ClearListRows(ControlId list) = 0;
  virtual void AddListRow(ControlId list, const std::vector<std::string>& texts) = 0;
  virtual std::string ListCellText(ControlId list, int row, int column) = 0;

  virtual void ShowTab(int tab) = 0;

  // The import dialog for the preview's picture, opening with the choices
  // given and showing the screen the preview makes for each choice shown;
  // true on OK, with the choices made, false on Cancel with them untouched.
  virtual bool RunImportDialog(ImportPreview& preview, ImportChoices& choices) = 0;

  // Export picture..'s dialog, opening with the choices given and showing a
  // preview of the screen as each choice makes it; gifOffered is whether
  // the GIF may be chosen. true on OK with the choices made.
  virtual bool RunExportDialog(const ScreenImage& screen, bool gifOffered, ExportChoices& choices) = 0;
  // A PNG file of the picture; false when it cannot be made.
  virtual bool EncodePng(const Canvas& picture, std::vector<std::uint8_t>& png) = 0;
  // Copy: the picture and the screen's bytes on the clipboard, together.
  virtual void SetClipboard(const Canvas& picture, std::span<const std::uint8_t> screen) = 0;
  virtual ClipboardContents ReadClipboard() = 0;

  // The pixels of a canvas (owned by the Editor) changed; show them.
  virtual void CanvasChanged(ControlId canvas) = 0;
  // Only one cell (16 x 16 pixels at col * 16, row * 16) of an editor canvas
  // changed; show that cell.
  virtual void CanvasCellChanged(ControlId canvas, int col, int row) = 0;
};

}  // namespace kelmarin
