// Export picture..'s dialog: the view (colour or bare pixels), the scale,
// the grid and the format (PNG, or an animated GIF while some cell
// flashes), with a preview of the picture those choices make, and OK and
// Cancel. Also what the window's Copy and Paste share: a canvas seen as a
// QImage and the clipboard type of the program's own screens.
#pragma once

#include <QDialog>
#include <QImage>

#include "display/picture.h"
#include "editor/toolkit.h"
#include "model/screen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

namespace kelmarin::qt {

// The clipboard type under which Copy puts the screen's 6912 bytes.
inline constexpr char kScreenMimeType[] = "application/x-kelmarin-screen";

// The canvas's pixels as an image that borrows them (0xFFRRGGBB is RGB32).
inline QImage CanvasImage(const Canvas& canvas) {
  return QImage(reinterpret_cast<const uchar*>(canvas.pixels.data()), canvas.width, canvas.height,
                qsizetype(canvas.width) * 4, QImage::Format_RGB32);
}

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  ExportDialog(const ScreenImage& screen, bool gifOffered, const ExportChoices& choices, QWidget* parent);

  ExportChoices Choices() const;
  // The picture the preview shows, at the scale chosen.
  const Canvas& PreviewPicture() const { return picture_; }

 private:
  void ShowPreview();

  const ScreenImage& screen_;
  QComboBox* view_ = nullptr;
  QSpinBox* scale_ = nullptr;
  QCheckBox* grid_ = nullptr;
  QComboBox* format_ = nullptr;
  QLabel* preview_ = nullptr;
  PictureWork work_;
  Canvas picture_;
};

}  // namespace kelmarin::qt
