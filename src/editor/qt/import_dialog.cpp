#include "editor/qt/import_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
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

// A slider for a whole number, with the number shown beside it; the row is
// named by its label, as a list is.
QSlider* AddSliderRow(QFormLayout& form, const QString& label, const QString& name, int minimum, int maximum, int value,
                      QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  slider->setValue(value);
  auto* number = new QLabel(parent);
  number->setObjectName(name + QStringLiteral("Value"));
  // Wide enough for the longest number, so the slider does not move as it changes.
  number->setMinimumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("-100.0")));
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout;
  row->addWidget(slider, 1);
  row->addWidget(number);
  form.addRow(label, row);
  if (auto* shown = qobject_cast<QLabel*>(form.labelForField(row))) shown->setBuddy(slider);
  QString accessible = label;
  accessible.remove(u'&');
  if (accessible.endsWith(u':')) accessible.chop(1);
  slider->setAccessibleName(accessible);
  return slider;
}

// Gamma is shown in tenths on its slider: 1-100 for 0.1-10.
constexpr double kGammaStep = 10.0;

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
  // Every fit mode resampled once, now: each later choice only converts.
  preview_.FitEveryMode();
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
  dither_ = new QComboBox(this);
  dither_->setObjectName(QStringLiteral("importDither"));
  for (const ImportDitherName& named : kImportDitherNames) {
    dither_->addItem(QStringLiteral("%1: %2").arg(QLatin1String(named.name), QLatin1String(named.does)),
                     static_cast<int>(named.dither));
    if (named.dither == choices.dither) dither_->setCurrentIndex(dither_->count() - 1);
  }
  bright_ = ChoiceBox<ImportBright>(QStringLiteral("importBright"),
                                    {{"chosen per cell", ImportBright::PerCell},
                                     {"off", ImportBright::Off},
                                     {"on", ImportBright::On}},
                                    choices.bright, this);
  metric_ = ChoiceBox<ImportMetric>(QStringLiteral("importMetric"),
                                    {{"perceptual (CIELAB)", ImportMetric::Perceptual}, {"rgb", ImportMetric::Rgb}},
                                    choices.metric, this);
  border_ = ChoiceBox<int>(QStringLiteral("importBorder"),
                           {{"0 black", 0},
                            {"1 blue", 1},
                            {"2 red", 2},
                            {"3 magenta", 3},
                            {"4 green", 4},
                            {"5 cyan", 5},
                            {"6 yellow", 6},
                            {"7 white", 7}},
                           choices.border, this);
  palette_ = ChoiceBox<int>(QStringLiteral("importPalette"),
                            {{"editor (normal level 127)", 0},
                             {"preview (normal level 192)", 1},
                             {"emulator (normal level 215)", 2}},
                            choices.palette, this);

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
  AddChoiceRow(*form, QStringLiteral("&Metric:"), metric_);
  AddChoiceRow(*form, QStringLiteral("B&order:"), border_);
  AddChoiceRow(*form, QStringLiteral("&Palette:"), palette_);
  strength_ = AddSliderRow(*form, QStringLiteral("&Strength:"), QStringLiteral("importStrength"), 0, 100,
                           choices.strength, this);
  brightness_ = AddSliderRow(*form, QStringLiteral("Brigh&tness:"), QStringLiteral("importBrightness"), kMinBrightness,
                             kMaxBrightness, choices.adjust.brightness, this);
  contrast_ = AddSliderRow(*form, QStringLiteral("&Contrast:"), QStringLiteral("importContrast"), kMinContrast,
                           kMaxContrast, choices.adjust.contrast, this);
  gamma_ = AddSliderRow(*form, QStringLiteral("&Gamma:"), QStringLiteral("importGamma"),
                        static_cast<int>(kMinGamma * kGammaStep), static_cast<int>(kMaxGamma * kGammaStep),
                        static_cast<int>(std::lround(choices.adjust.gamma * kGammaStep)), this);
  saturation_ = AddSliderRow(*form, QStringLiteral("S&aturation:"), QStringLiteral("importSaturation"), kMinSaturation,
                             kMaxSaturation, choices.adjust.saturation, this);
  sharpen_ = AddSliderRow(*form, QStringLiteral("S&harpen:"), QStringLiteral("importSharpen"), kMinSharpen, kMaxSharpen,
                          choices.adjust.sharpen, this);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("importButtons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pictures);
  layout->addLayout(form);
  layout->addWidget(failure_);
  layout->addWidget(buttons);

  for (QComboBox* box : {fit_, dither_, bright_, metric_, border_, palette_})
    connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::ShowPreview);
  for (QSlider* slider : {strength_, brightness_, contrast_, gamma_, saturation_, sharpen_})
    connect(slider, &QSlider::valueChanged, this, &ImportDialog::ShowPreview);
  ShowPreview();
}

ImportChoices ImportDialog::Choices() const {
  ImportChoices choices;
  choices.fit = ChosenIn<ImportFit>(fit_);
  choices.dither = ChosenIn<ImportDither>(dither_);
  choices.bright = ChosenIn<ImportBright>(bright_);
  choices.metric = ChosenIn<ImportMetric>(metric_);
  choices.border = ChosenIn<int>(border_);
  choices.palette = ChosenIn<int>(palette_);
  choices.strength = strength_->value();
  choices.adjust.brightness = brightness_->value();
  choices.adjust.contrast = contrast_->value();
  choices.adjust.gamma = gamma_->value() / kGammaStep;
  choices.adjust.saturation = saturation_->value();
  choices.adjust.sharpen = sharpen_->value();
  return choices;
}

void ImportDialog::ShowNumbers() {
  for (QSlider* slider : {strength_, brightness_, contrast_, saturation_, sharpen_}) {
    if (auto* number = findChild<QLabel*>(slider->objectName() + QStringLiteral("Value")))
      number->setText(QString::number(slider->value()));
  }
  if (auto* number = findChild<QLabel*>(gamma_->objectName() + QStringLiteral("Value")))
    number->setText(QString::number(gamma_->value() / kGammaStep, 'f', 1));
  // The strength matters only to a dither.
  strength_->setEnabled(ChosenIn<ImportDither>(dither_) != ImportDither::None);
}

void ImportDialog::ShowPreview() {
  ShowNumbers();
  std::string error;
  const ScreenImage* screen = preview_.ScreenFor(Choices(), error);
  if (screen == nullptr) {
    failure_->setText(FromCoreText(error));
    failure_->show();
    shown_->clear();
    return;
  }
  failure_->hide();
  screen_ = *screen;
  // Drawn in the palette it was matched in; the editor's by the editor's renderer.
  ImportOptions options;
  if (ImportOptionsFor(Choices(), options)) shownPalette_ = options.palette;
  PictureOptions shownAs;
  if (shownPalette_ != EditorPalette()) shownAs.palette = &shownPalette_;
  RenderPicture(screen_, shownAs, pictureWork_, canvas_);
  QImage shown(canvas_.width, canvas_.height, QImage::Format_RGB32);
  for (int y = 0; y < canvas_.height; ++y)
    std::memcpy(shown.scanLine(y), canvas_.pixels.data() + std::size_t(y) * std::size_t(canvas_.width),
                std::size_t(canvas_.width) * sizeof(std::uint32_t));
  shown_->setPixmap(QPixmap::fromImage(shown));
}

}  // namespace kelmarin::qt
