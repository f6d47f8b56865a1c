#include "editor/qt/import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstring>
#include <string>

#include "editor/qt/qt_text.h"

namespace kelmarin::qt {
namespace {

// Both pictures are shown in a box of the editor canvas's size.
constexpr int kShownWidth = kEditorCanvasWidth;
constexpr int kShownHeight = kEditorCanvasHeight;

template <class Choice>
QComboBox* ChoiceBox(const QString& name, std::initializer_list<std::pair<const char*, Choice>> items, Choice chosen,
                     QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  for (const auto& [label, value] : items) {
    box->addItem(QString::fromLatin1(label), static_cast<int>(value));
    if (value == chosen) box->setCurrentIndex(box->count() - 1);
  }
  return box;
}

// A labelled row, the list named by its label (without the mnemonic mark and
// the colon) rather than by the choice it shows.
void AddChoiceRow(QFormLayout& form, const QString& label, QComboBox* box) {
  form.addRow(label, box);
  QString name = label;
  name.remove(u'&');
  if (name.endsWith(u':')) name.chop(1);
  box->setAccessibleName(name);
}

template <class Choice>
Choice ChosenIn(const QComboBox* box) {
  return static_cast<Choice>(box->currentData().toInt());
}

QLabel* PictureLabel(const QString& name, const QString& accessibleName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAccessibleName(accessibleName);
  label->setFixedSize(kShownWidth, kShownHeight);
  label->setAlignment(Qt::AlignCenter);
  label->setFrameShape(QFrame::Box);
  return label;
}

// The decoded picture (0xRRGGBB) scaled to fit the box, its aspect kept.
QPixmap OriginalPixmap(const DecodedImage& picture) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height))
    return {};
  // Wrapped, not copied; RGB32 ignores the top byte the reader leaves zero.
  const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                     qsizetype(picture.width) * 4, QImage::Format_RGB32);
  const Qt::TransformationMode mode =
      picture.width > kShownWidth || picture.height > kShownHeight ? Qt::SmoothTransformation : Qt::FastTransformation;
  QImage shown = image.scaled(kShownWidth, kShownHeight, Qt::KeepAspectRatio, mode);
  // RGB32 is 0xffRRGGBB: the top byte is set on the small copy, not the picture.
  for (int y = 0; y < shown.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < shown.width(); ++x) row[x] |= 0xFF000000u;
  }
  return QPixmap::fromImage(shown);
}

}  // namespace

ImportDialog::ImportDialog(ImportPreview& preview, const ImportChoices& choices, QWidget* parent)
    : QDialog(parent), preview_(preview) {
  const DecodedImage& picture = preview.Picture();
  setWindowTitle(QStringLiteral("Import picture"));
  setObjectName(QStringLiteral("importDialog"));

  original_ = PictureLabel(QStringLiteral("importOriginal"), QStringLiteral("Picture"), this);
  original_->setPixmap(OriginalPixmap(picture));
  shown_ = PictureLabel(QStringLiteral("importPreview"), QStringLiteral("Screen"), this);
  failure_ = new QLabel(this);
  failure_->setObjectName(QStringLiteral("importFailure"));
  failure_->hide();

  fit_ = ChoiceBox<ImportFit>(QStringLiteral("importFit"),
                              {{"fit: the whole picture, inside a black border", ImportFit::Fit},
                               {"fill: the middle, cropped to fill the screen", ImportFit::Fill},
                               {"stretch: the whole picture, squeezed to the screen", ImportFit::Stretch}},
                              choices.fit, this);
  dither_ = ChoiceBox<ImportDither>(QStringLiteral("importDither"),
                                    {{"none: per cell the least error", ImportDither::None},
                                     {"ordered: a Bayer pattern", ImportDither::Ordered},
                                     {"diffusion: Floyd-Steinberg", ImportDither::Diffusion}},
                                    choices.dither, this);
  bright_ = ChoiceBox<ImportBright>(QStringLiteral("importBright"),
                                    {{"chosen per cell", ImportBright::PerCell},
                                     {"off", ImportBright::Off},
                                     {"on", ImportBright::On}},
                                    choices.bright, this);

  auto* pictures = new QGridLayout;
  auto* originalCaption =
      new QLabel(QStringLiteral("Picture, %1 x %2 pixels").arg(picture.width).arg(picture.height), this);
  auto* previewCaption = new QLabel(QStringLiteral("Screen, shown twice enlarged"), this);
  pictures->addWidget(originalCaption, 0, 0);
  pictures->addWidget(previewCaption, 0, 1);
  pictures->addWidget(original_, 1, 0);
  pictures->addWidget(shown_, 1, 1);

  auto* form = new QFormLayout;
  AddChoiceRow(*form, QStringLiteral("&Fit:"), fit_);
  AddChoiceRow(*form, QStringLiteral("&Dither:"), dither_);
  AddChoiceRow(*form, QStringLiteral("&Bright:"), bright_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("importButtons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pictures);
  layout->addLayout(form);
  layout->addWidget(failure_);
  layout->addWidget(buttons);

  for (QComboBox* box : {fit_, dither_, bright_})
    connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::ShowPreview);
  ShowPreview();
}

ImportChoices ImportDialog::Choices() const {
  return {ChosenIn<ImportFit>(fit_), ChosenIn<ImportDither>(dither_), ChosenIn<ImportBright>(bright_)};
}

void ImportDialog::ShowPreview() {
  std::string error;
  const ScreenImage* screen = preview_.ScreenFor(Choices(), error);
  if (screen == nullptr) {
    failure_->setText(FromCoreText(error));
    failure_->show();
    shown_->clear();
    return;
  }
  screen_ = *screen;
  RenderPicture(screen_, PictureOptions{}, pictureWork_, canvas_);
  QImage shown(canvas_.width, canvas_.height, QImage::Format_RGB32);
  for (int y = 0; y < canvas_.height; ++y)
    std::memcpy(shown.scanLine(y), canvas_.pixels.data() + std::size_t(y) * std::size_t(canvas_.width),
                std::size_t(canvas_.width) * sizeof(std::uint32_t));
  shown_->setPixmap(QPixmap::fromImage(shown));
}

}  // namespace kelmarin::qt
