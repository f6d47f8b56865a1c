// Importing a picture in the real window: File > Open of a PNG through the
// real file dialog, then the real import dialog, its controls as assistive
// tools see them, its preview, and OK or Cancel; and a drop on a canvas.
#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSlider>
#include <QTest>

#include "editor/qt/import_dialog.h"
#include "import/image_file.h"
#include "import/screen_import.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

// Colour ramps of 300 x 200, so the fit modes and dithers differ.
bool WriteRampPng(const QString& path) {
  QImage image(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb(x * 255 / 300, y * 255 / 200, (x + y) * 127 / 500 + 60));
  return image.save(path, "PNG");
}

// What the converter makes of the file for the options, read by the program's reader.
ScreenImage ConvertedWith(const QString& path, ImportOptions options) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  const std::vector<std::uint8_t> bytes(data.begin(), data.end());
  DecodedImage picture;
  std::string error;
  ScreenImage screen{};
  ImportWork work;
  if (!DecodeImage(bytes, 0, picture, error) ||
      !ImportPicture(picture.pixels.data(), picture.width, picture.height, options, work, screen, error))
    return {};
  return screen;
}

ScreenImage Converted(const QString& path, ImportFit fit, ImportDither dither, ImportBright bright) {
  ImportOptions options;
  options.fit = fit;
  options.dither = dither;
  options.bright = bright;
  return ConvertedWith(path, options);
}

void Choose(QComboBox* box, int value) {
  const int index = box->findData(value);
  QVERIFY(index >= 0);
  box->setCurrentIndex(index);
}

// Cancels the dialog when a check inside its answer failed before a button
// was pressed, so that a failure ends the test instead of leaving it waiting.
struct CancelIfStillOpen {
  QDialog* dialog;
  ~CancelIfStillOpen() {
    if (dialog->isVisible()) dialog->reject();
  }
};

QImage Shown(QLabel* label) { return label->pixmap().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

class ImportTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString png_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QAccessible::setActive(true);
    png_ = dir_.filePath(QStringLiteral("photo.png"));
    QVERIFY(WriteRampPng(png_));
  }

  void openOfAPngShowsTheDialogAndOkGivesTheScreen() {
    WindowFixture f;
    QVERIFY(f.active());
    f.editor().screens.current().fill(0x55);
    bool checked = false;
    ScreenImage previewed{};
    const ModalAnswer file = AnswerFileDialog(dir_.path(), 0, QStringLiteral("photo.png"));
    const ModalAnswer import = ModalAnswer::Expect<qt::ImportDialog>([&](qt::ImportDialog* dialog) {
      const CancelIfStillOpen guard{dialog};
      auto* fit = dialog->findChild<QComboBox*>(QStringLiteral("importFit"));
      auto* dither = dialog->findChild<QComboBox*>(QStringLiteral("importDither"));
      auto* bright = dialog->findChild<QComboBox*>(QStringLiteral("importBright"));
      auto* original = dialog->findChild<QLabel*>(QStringLiteral("importOriginal"));
      auto* preview = dialog->findChild<QLabel*>(QStringLiteral("importPreview"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("importButtons"));
      QVERIFY(fit && dither && bright && original && preview && buttons);
      auto* form = dialog->findChild<QFormLayout*>();
      QVERIFY(form != nullptr);
      auto* metric = dialog->findChild<QComboBox*>(QStringLiteral("importMetric"));
      auto* border = dialog->findChild<QComboBox*>(QStringLiteral("importBorder"));
      auto* palette = dialog->findChild<QComboBox*>(QStringLiteral("importPalette"));
      QVERIFY(metric && border && palette);
      const std::pair<QComboBox*, int> counts[] = {{fit, 3},    {dither, kImportDitherCount},
                                                   {bright, 3}, {metric, 2},
                                                   {border, 8}, {palette, 3}};
      for (const auto& [box, count] : counts) {
        QCOMPARE(RoleOf(box), QAccessible::ComboBox);
        // Named by its label as shown, not by the choice it holds.
        auto* label = qobject_cast<QLabel*>(form->labelForField(box));
        QVERIFY(label != nullptr);
        QString name = Shown(label->text());
        name.chop(1);  // the colon
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), name);
        QCOMPARE(box->count(), count);
      }
      QCOMPARE(RoleOf(original), QAccessible::Graphic);
      QCOMPARE(RoleOf(preview), QAccessible::Graphic);
      QCOMPARE(RoleOf(buttons->button(QDialogButtonBox::Ok)), QAccessible::Button);
      QCOMPARE(RoleOf(buttons->button(QDialogButtonBox::Cancel)), QAccessible::Button);
      // The first import of the run offers the defaults.
      QCOMPARE(fit->currentData().toInt(), int(ImportFit::Fit));
      QCOMPARE(dither->currentData().toInt(), int(ImportDither::None));
      QCOMPARE(bright->currentData().toInt(), int(ImportBright::PerCell));
      // The original fits its box with its aspect kept: 300 x 200 becomes 512 x 341.
      QCOMPARE(original->pixmap().size(), QSize(512, 341));

      Choose(fit, int(ImportFit::Fill));
      Choose(dither, int(ImportDither::Diffusion));
      Choose(bright, int(ImportBright::Off));
      // The preview follows the choices and is the screen at the canvas's 2x.
      previewed = dialog->PreviewScreen();
      QCOMPARE(previewed, Converted(png_, ImportFit::Fill, ImportDither::Diffusion, ImportBright::Off));
      const QString difference = FirstDifference(Shown(preview), RenderExpected(previewed, ViewMode::Normal).colour);
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
      checked = true;
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QAction* open = FindMenuAction(f.window(), QStringLiteral("Open..\tCtrl+O"));
    QVERIFY(open != nullptr);
    open->trigger();
    QVERIFY(file.answered());
    QVERIFY(import.answered());
    QVERIFY(checked);
    QCOMPARE(f.editor().screens.current(), previewed);
    QCOMPARE(f.editor().screens.snapshot(), previewed);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
    QCOMPARE(f.editor().document.CurrentFileName, CorePath(png_));
    const QString shown =
        FirstDifference(Grab(f.control("ColourCanvas")), RenderExpected(previewed, ViewMode::Normal).colour);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
  }

  void cancelOfADroppedPictureChangesNothingAndTheChoicesStay() {
    WindowFixture f;
    QVERIFY(f.active());
    ScreenImage before{};
    before.fill(0x3C);
    f.editor().screens.current() = before;
    f.editor().importChoices = {ImportFit::Stretch, ImportDither::Ordered, ImportBright::On};
    bool offered = false;
    const ModalAnswer import = ModalAnswer::Expect<qt::ImportDialog>([&](qt::ImportDialog* dialog) {
      const CancelIfStillOpen guard{dialog};
      QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("importFit"))->currentData().toInt(),
               int(ImportFit::Stretch));
      QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("importDither"))->currentData().toInt(),
               int(ImportDither::Ordered));
      QCOMPARE(dialog->PreviewScreen(), Converted(png_, ImportFit::Stretch, ImportDither::Ordered, ImportBright::On));
      offered = true;
      Choose(dialog->findChild<QComboBox*>(QStringLiteral("importFit")), int(ImportFit::Fill));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("importButtons"));
      QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {png_}));
    QTRY_VERIFY(import.answered());
    QVERIFY(offered);
    QCOMPARE(f.editor().screens.current(), before);
    QCOMPARE(f.editor().importChoices.fit, ImportFit::Stretch);
    QCOMPARE(f.editor().document.CurrentFileName, std::string());
  }

  // The sliders move by keys as a user moves them, show their numbers, and
  // the preview follows each step; the border, metric and palette lists
  // reach the converter, and the screen is drawn in the palette chosen.
  void slidersAndTheNewListsReachThePreviewAndOk() {
    WindowFixture f;
    QVERIFY(f.active());
    bool checked = false;
    ScreenImage previewed{};
    const ModalAnswer import = ModalAnswer::Expect<qt::ImportDialog>([&](qt::ImportDialog* dialog) {
      const CancelIfStillOpen guard{dialog};
      auto* brightness = dialog->findChild<QSlider*>(QStringLiteral("importBrightness"));
      auto* gamma = dialog->findChild<QSlider*>(QStringLiteral("importGamma"));
      auto* strength = dialog->findChild<QSlider*>(QStringLiteral("importStrength"));
      auto* brightnessValue = dialog->findChild<QLabel*>(QStringLiteral("importBrightnessValue"));
      auto* gammaValue = dialog->findChild<QLabel*>(QStringLiteral("importGammaValue"));
      auto* preview = dialog->findChild<QLabel*>(QStringLiteral("importPreview"));
      QVERIFY(brightness && gamma && strength && brightnessValue && gammaValue && preview);
      for (const char* name : {"importStrength", "importBrightness", "importContrast", "importGamma",
                               "importSaturation", "importSharpen"}) {
        auto* slider = dialog->findChild<QSlider*>(QString::fromLatin1(name));
        QVERIFY(slider != nullptr);
        QCOMPARE(QAccessible::queryAccessibleInterface(slider)->role(), QAccessible::Slider);
        QVERIFY(!QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Name).isEmpty());
      }
      QCOMPARE(brightnessValue->text(), QStringLiteral("0"));
      QCOMPARE(gammaValue->text(), QStringLiteral("1.0"));
      QVERIFY(!strength->isEnabled());  // no dither, nothing to strengthen
      // Keys as a user presses them on the focused slider.
      brightness->setFocus();
      for (int i = 0; i < 3; ++i) QTest::keyClick(brightness, Qt::Key_Right);
      QTest::keyClick(brightness, Qt::Key_PageUp);
      const int raised = brightness->value();
      QVERIFY(raised > 3);
      QCOMPARE(brightnessValue->text(), QString::number(raised));
      gamma->setFocus();
      QTest::keyClick(gamma, Qt::Key_Right);
      QCOMPARE(gammaValue->text(), QStringLiteral("1.1"));
      Choose(dialog->findChild<QComboBox*>(QStringLiteral("importDither")), int(ImportDither::Stucki));
      QVERIFY(strength->isEnabled());
      strength->setFocus();
      QTest::keyClick(strength, Qt::Key_PageDown);
      Choose(dialog->findChild<QComboBox*>(QStringLiteral("importBorder")), 2);
      Choose(dialog->findChild<QComboBox*>(QStringLiteral("importMetric")), int(ImportMetric::Rgb));
      Choose(dialog->findChild<QComboBox*>(QStringLiteral("importPalette")), 2);

      ImportOptions options;
      options.dither = ImportDither::Stucki;
      options.metric = ImportMetric::Rgb;
      options.palette = LevelPalette(kEmulatorNormalLevel);
      options.border = 0xD70000;
      options.strength = strength->value();
      options.adjust.brightness = raised;
      options.adjust.gamma = 1.1;
      QVERIFY(options.strength < 100);
      previewed = dialog->PreviewScreen();
      QCOMPARE(previewed, ConvertedWith(png_, options));
      // The preview shows the emulator's colours: its pixels at the canvas's 2x.
      PictureWork work;
      Canvas expected;
      PictureOptions shownAs;
      shownAs.palette = &options.palette;
      RenderPicture(previewed, shownAs, work, expected);
      const QImage shown = Shown(preview);
      QCOMPARE(shown.size(), QSize(512, 384));
      for (int y = 0; y < 384; y += 7)
        for (int x = 0; x < 512; x += 5) QCOMPARE(shown.pixel(x, y) & 0xFFFFFFu, expected.at(x, y) & 0xFFFFFFu);
      checked = true;
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("importButtons"));
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(DropFiles(f.control("ColourCanvas"), {png_}));
    QTRY_VERIFY(import.answered());
    QVERIFY(checked);
    QCOMPARE(f.editor().screens.current(), previewed);
    QCOMPARE(f.editor().importChoices.dither, ImportDither::Stucki);
    QCOMPARE(f.editor().importChoices.palette, 2);
    QCOMPARE(f.editor().importChoices.border, 2);
    QVERIFY(f.editor().importChoices.adjust.brightness > 3);
  }

  void aChoiceShownAgainIsNotConvertedAgain() {
    WindowFixture f;
    QVERIFY(f.active());
    bool checked = false;
    const ModalAnswer import = ModalAnswer::Expect<qt::ImportDialog>([&](qt::ImportDialog* dialog) {
      const CancelIfStillOpen guard{dialog};
      auto* fit = dialog->findChild<QComboBox*>(QStringLiteral("importFit"));
      auto* dither = dialog->findChild<QComboBox*>(QStringLiteral("importDither"));
      QCOMPARE(dialog->Preview().Conversions(), 1);  // the choices offered
      Choose(fit, int(ImportFit::Fill));
      Choose(dither, int(ImportDither::Diffusion));
      QCOMPARE(dialog->Preview().Conversions(), 3);
      // Back to the choices offered: shown again from the preview, as they were.
      Choose(fit, int(ImportFit::Fit));
      Choose(dither, int(ImportDither::None));
      QCOMPARE(dialog->Preview().Conversions(), 4);  // only fit with diffusion was new
      QCOMPARE(dialog->PreviewScreen(), Converted(png_, ImportFit::Fit, ImportDither::None, ImportBright::PerCell));
      checked = true;
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("importButtons"));
      QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(DropFiles(f.control("ColourCanvas"), {png_}));
    QTRY_VERIFY(import.answered());
    QVERIFY(checked);
    QCOMPARE(f.editor().screens.current(), Converted(png_, ImportFit::Fit, ImportDither::None, ImportBright::PerCell));
  }
};

QTEST_MAIN(ImportTest)
#include "import_test.moc"
