// The import dialog: the picture as it is, beside the screen the fit, dither
// and bright choices make of it (drawn at the editor canvas's 2x by the
// display library), the three choices, and OK and Cancel. The preview is
// converted again whenever a choice changes, by the same converter the
// editor uses on OK.
#pragma once

#include <QDialog>

#include "display/picture.h"
#include "editor/picture_import.h"
#include "import/image_file.h"
#include "import/screen_import.h"
#include "model/screen.h"

class QComboBox;
class QLabel;

namespace kelmarin::qt {

class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  ImportDialog(const DecodedImage& picture, const ImportChoices& choices, QWidget* parent);

  ImportChoices Choices() const;
  // The screen the preview shows.
  const ScreenImage& PreviewScreen() const { return screen_; }

 private:
  void ShowPreview();

  const DecodedImage& picture_;
  QComboBox* fit_ = nullptr;
  QComboBox* dither_ = nullptr;
  QComboBox* bright_ = nullptr;
  QLabel* original_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* failure_ = nullptr;
  // The picture fitted for fitFor_, kept while only the dither or the bright
  // rule changes.
  ImportWork work_;
  bool fitted_ = false;
  ImportFit fitFor_ = ImportFit::Fit;
  ScreenImage screen_{};
  PictureWork pictureWork_;
  Canvas canvas_;
};

}  // namespace kelmarin::qt
