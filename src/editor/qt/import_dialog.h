// The import dialog: the picture as it is, beside the screen the choices
// make of it (drawn at the editor canvas's 2x by the display library, in the
// palette it is matched in), the lists of fit, dither, bright rule, metric,
// border colour and palette, sliders with their numbers for the dither's
// strength and the adjustments, and OK and Cancel. The screen of each
// choice shown comes from the editor's ImportPreview, which converts it; the
// dialog only draws it.
#pragma once

#include <QDialog>

#include "display/picture.h"
#include "editor/import_preview.h"
#include "model/screen.h"

class QComboBox;
class QLabel;
class QSlider;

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
  void ShowNumbers();

  ImportPreview& preview_;
  QComboBox* fit_ = nullptr;
  QComboBox* dither_ = nullptr;
  QComboBox* bright_ = nullptr;
  QComboBox* metric_ = nullptr;
  QComboBox* border_ = nullptr;
  QComboBox* palette_ = nullptr;
  QSlider* strength_ = nullptr;
  QSlider* brightness_ = nullptr;
  QSlider* contrast_ = nullptr;
  QSlider* gamma_ = nullptr;
  QSlider* saturation_ = nullptr;
  QSlider* sharpen_ = nullptr;
  ScreenPalette shownPalette_ = EditorPalette();
  QLabel* original_ = nullptr;
  QLabel* shown_ = nullptr;
  QLabel* failure_ = nullptr;
  ScreenImage screen_{};
  PictureWork pictureWork_;
  Canvas canvas_;
};

}  // namespace kelmarin::qt
