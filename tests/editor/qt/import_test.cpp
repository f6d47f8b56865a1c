// Importing a picture in the real window: File > Open of a PNG through the
// real file dialog, then the real import dialog, its controls as assistive
// tools see them, its preview, and OK or Cancel; and a drop on a canvas.
#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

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
ScreenImage Converted(const QString& path, ImportFit fit, ImportDither dither, ImportBright bright) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  const std::vector<std::uint8_t> bytes(data.begin(), data.end());
  DecodedImage picture;
  std::string error;
  ScreenImage screen{};
  ImportWork work;
  ImportOptions options;
  options.fit = fit;
  options.dither = dither;
  options.bright = bright;
  if (!DecodeImage(bytes, 0, picture, error) ||
      !ImportPicture(picture.pixels.data(), picture.width, picture.height, options, work, screen, error))
    return {};
  return screen;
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
      for (QComboBox* box : {fit, dither, bright}) {
        QCOMPARE(RoleOf(box), QAccessible::ComboBox);
        // Named by its label as shown, not by the choice it holds.
        auto* label = qobject_cast<QLabel*>(form->labelForField(box));
        QVERIFY(label != nullptr);
        QString name = Shown(label->text());
        name.chop(1);  // the colon
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), name);
        QCOMPARE(box->count(), 3);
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
