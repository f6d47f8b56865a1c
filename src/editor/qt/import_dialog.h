// The import dialog: the picture as it is, beside the screen the fit, dither
// and bright choices make of it (drawn at the editor canvas's 2x by the
// display library), the three choices, and OK and Cancel. The screen of each
// choice shown comes from the editor's ImportPreview, which converts it; the
// dialog only draws it.
#pragma once

#include <QDialog>

#include "display/picture.h"
#include "editor/import_preview.h"
#include "model/screen.h"

class QComboBox;
class QLabel;

namespace kelmarin::qt {

class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  ImportDialog(ImportPreview& preview, const ImportChoices& choices, QWidget* parent);

  ImportChoices Choices() const;
  // The screen the preview shows.
  const ScreenImage& PreviewScreen() const { return screen_; }
  // Where the screens shown come from.
  const ImportPreview& Preview() const { return preview_; }

 private:
  void ShowPreview();

  ImportPreview& preview_;
  QComboBox* fit_ = nullptr;
  QComboBox* dither_ = nullptr;
  QComboBox* bright_ = nullptr;
  QLabel* original_ = nullptr;
  QLabel* shown_ = nullptr;
  QLabel* failure_ = nullptr;
  ScreenImage screen_{};
  PictureWork pictureWork_;
  Canvas canvas_;
};

}  // namespace kelmarin::qt
