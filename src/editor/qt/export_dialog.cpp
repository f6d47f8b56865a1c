#include "editor/qt/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kelmarin::qt {
namespace {

// The preview fits the editor canvas's size; a larger picture is shown
// smaller, every pixel of it kept square.
constexpr int kShownWidth = kEditorCanvasWidth;
constexpr int kShownHeight = kEditorCanvasHeight;

}  // namespace

ExportDialog::ExportDialog(const ScreenImage& screen, bool gifOffered, const ExportChoices& choices, QWidget* parent)
    : QDialog(parent), screen_(screen) {
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(QStringLiteral("Export picture"));
  auto* form = new QFormLayout;

  view_ = new QComboBox(this);
  view_->setObjectName(QStringLiteral("ExportView"));
  view_->addItem(QStringLiteral("colour"), static_cast<int>(PictureView::Normal));
  view_->addItem(QStringLiteral("bitmap"), static_cast<int>(PictureView::Bitmap));
  view_->setCurrentIndex(choices.picture.view == PictureView::Bitmap ? 1 : 0);
  form->addRow(QStringLiteral("&View:"), view_);

  scale_ = new QSpinBox(this);
  scale_->setObjectName(QStringLiteral("ExportScale"));
  scale_->setRange(kMinPictureScale, kMaxPictureScale);
  scale_->setValue(choices.picture.scale);
  form->addRow(QStringLiteral("&Scale:"), scale_);

  grid_ = new QCheckBox(QStringLiteral("&Grid"), this);
  grid_->setObjectName(QStringLiteral("ExportGrid"));
  grid_->setChecked(choices.picture.grid);
  form->addRow(QString(), grid_);

  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("ExportFormat"));
  format_->addItem(QStringLiteral("PNG"), false);
  if (gifOffered) format_->addItem(QStringLiteral("animated GIF"), true);
  format_->setCurrentIndex(gifOffered && choices.gif ? 1 : 0);
  form->addRow(QStringLiteral("&Format:"), format_);

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("ExportPreview"));
  preview_->setAccessibleName(QStringLiteral("preview"));
  preview_->setFixedSize(kShownWidth, kShownHeight);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::Box);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(preview_);
  layout->addWidget(buttons);

  connect(view_, &QComboBox::currentIndexChanged, this, &ExportDialog::ShowPreview);
  connect(scale_, &QSpinBox::valueChanged, this, &ExportDialog::ShowPreview);
  connect(grid_, &QCheckBox::toggled, this, &ExportDialog::ShowPreview);
  ShowPreview();
}

ExportChoices ExportDialog::Choices() const {
  ExportChoices choices;
  choices.picture.view = static_cast<PictureView>(view_->currentData().toInt());
  choices.picture.scale = scale_->value();
  choices.picture.grid = grid_->isChecked();
  choices.gif = format_->currentData().toBool();
  return choices;
}

void ExportDialog::ShowPreview() {
  RenderPicture(screen_, Choices().picture, work_, picture_);
  const QImage image = CanvasImage(picture_);
  const bool fits = picture_.width <= kShownWidth && picture_.height <= kShownHeight;
  preview_->setPixmap(QPixmap::fromImage(
      fits ? image.copy() : image.scaled(kShownWidth, kShownHeight, Qt::KeepAspectRatio, Qt::FastTransformation)));
}

}  // namespace kelmarin::qt
