// The one interface from the core to the window. The Qt shell implements it
// with real widgets; the tests implement it with a recording fake. Nothing
// here names a toolkit type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/ids.h"
#include "editor/import_preview.h"

namespace kelmarin {

struct FileDialogResult {
  std::string path;  // empty when the dialog was cancelled
  int filter = -1;   // the filter selected when the dialog was confirmed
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

  // The pixels of a canvas (owned by the Editor) changed; show them.
  virtual void CanvasChanged(ControlId canvas) = 0;
  // Only one cell (16 x 16 pixels at col * 16, row * 16) of an editor canvas
  // changed; show that cell.
  virtual void CanvasCellChanged(ControlId canvas, int col, int row) = 0;
};

}  // namespace kelmarin
