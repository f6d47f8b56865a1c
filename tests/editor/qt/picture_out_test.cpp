// The screen out of the real window and back in: File > Export picture..
// through the real export and file dialogs, Copy and Paste through the
// clipboard in both directions with both kinds of contents (and left to the
// b1 and b2 fields there), and View > Flash with its timer, whose ticks the
// tests take one at a time.
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "display/gif_encode.h"
#include "display/picture.h"
#include "editor/picture_out.h"
#include "editor/qt/export_dialog.h"
#include "editor/qt/import_dialog.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

ScreenImage WithoutFlash(ScreenImage screen) {
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) screen[i] &= 0x7F;
  return screen;
}

QImage PictureImage(const ScreenImage& screen, const PictureOptions& options) {
  PictureWork work;
  Canvas picture;
  RenderPicture(screen, options, work, picture);
  return ToImage(picture);
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cancels the dialog when a check inside its answer failed before a button
// was pressed, so that a failure ends the test instead of leaving it waiting.
struct CancelIfStillOpen {
  QDialog* dialog;
  ~CancelIfStillOpen() {
    if (dialog->isVisible()) dialog->reject();
  }
};

void PressOk(QDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  QVERIFY(buttons != nullptr);
  QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Both canvases as the window shows them (grabbed, which paints them from
// their buffers at once), against the renderer's views in the flash phase
// given. No event is taken here: the flash timer, running while Flash is on,
// must not tick between the test's own ticks and the grab.
void ExpectCanvasesShow(WindowFixture& f, const ScreenImage& screen, bool swapped) {
  Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  RenderEditorViews(screen, ViewMode::Normal, false, -1, -1, bitmap, colour, swapped);
  const QString b = FirstDifference(Grab(f.control("BitmapCanvas")), ToImage(bitmap));
  QVERIFY2(b.isEmpty(), qPrintable(b));
  const QString c = FirstDifference(Grab(f.control("ColourCanvas")), ToImage(colour));
  QVERIFY2(c.isEmpty(), qPrintable(c));
}

}  // namespace

class PictureOutTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString flashing_;
  QString still_;
  ScreenImage flashingScreen_ = PatternScreen(6);  // every fifth cell flashes

  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    flashing_ = Path("flashing.scr");
    still_ = Path("still.scr");
    QVERIFY(WriteScreenFile(flashing_, flashingScreen_));
    QVERIFY(WriteScreenFile(still_, WithoutFlash(flashingScreen_)));
  }

  // The dialog offers the GIF while some cell flashes, previews the picture
  // its choices make, and OK writes that picture under the name typed, with
  // the format's extension added.
  void exportWritesThePngAndTheGifTheDialogChooses() {
    WindowFixture f({CorePath(flashing_)});
    QVERIFY(f.active());
    QAction* exportItem = FindMenuAction(f.window(), QStringLiteral("Export picture.."));
    QVERIFY(exportItem != nullptr);
    const PictureOptions chosen{PictureView::Bitmap, 3, true, 0};
    bool checked = false;
    const ModalAnswer dialog = ModalAnswer::Expect<qt::ExportDialog>([&](qt::ExportDialog* d) {
      const CancelIfStillOpen guard{d};
      auto* view = d->findChild<QComboBox*>(QStringLiteral("ExportView"));
      auto* scale = d->findChild<QSpinBox*>(QStringLiteral("ExportScale"));
      auto* grid = d->findChild<QCheckBox*>(QStringLiteral("ExportGrid"));
      auto* format = d->findChild<QComboBox*>(QStringLiteral("ExportFormat"));
      auto* preview = d->findChild<QLabel*>(QStringLiteral("ExportPreview"));
      QVERIFY(view && scale && grid && format && preview);
      QCOMPARE(format->count(), 2);
      QCOMPARE(scale->minimum(), 1);
      QCOMPARE(scale->maximum(), 8);
      QCOMPARE(scale->value(), 2);
      view->setCurrentIndex(view->findData(int(PictureView::Bitmap)));
      scale->setValue(3);
      grid->setChecked(true);
      const QString shown = FirstDifference(ToImage(d->PreviewPicture()), PictureImage(flashingScreen_, chosen));
      QVERIFY2(shown.isEmpty(), qPrintable(shown));
      QCOMPARE(preview->pixmap().size(), QSize(512, 384));  // 768 x 576 shown smaller
      checked = true;
      PressOk(d);
    });
    const ModalAnswer file = AnswerFileDialog(dir_.path(), kPictureFilter, QStringLiteral("export"));
    exportItem->trigger();
    QVERIFY(dialog.answered());
    QVERIFY(checked);
    QVERIFY(file.answered());
    const QImage written(Path("export.png"));
    const QString difference =
        FirstDifference(written.convertToFormat(QImage::Format_RGB32), PictureImage(flashingScreen_, chosen));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The next export offers the last choices; the GIF is both phases.
    QVERIFY(f.reactivate());
    const ModalAnswer gif = ModalAnswer::Expect<qt::ExportDialog>([&](qt::ExportDialog* d) {
      const CancelIfStillOpen guard{d};
      QCOMPARE(d->findChild<QSpinBox*>(QStringLiteral("ExportScale"))->value(), 3);
      d->findChild<QComboBox*>(QStringLiteral("ExportView"))->setCurrentIndex(0);
      auto* format = d->findChild<QComboBox*>(QStringLiteral("ExportFormat"));
      format->setCurrentIndex(format->findData(true));
      PressOk(d);
    });
    const ModalAnswer gifFile = AnswerFileDialog(dir_.path(), kPictureFilter, QStringLiteral("export"));
    exportItem->trigger();
    QVERIFY(gif.answered());
    QVERIFY(gifFile.answered());
    FlashGifWork work;
    std::vector<std::uint8_t> expected;
    std::string error;
    int frames = 0;
    QVERIFY(EncodeFlashGif(flashingScreen_, {PictureView::Normal, 3, true, 0}, work, expected, frames, error));
    QCOMPARE(frames, 2);
    const QByteArray bytes = FileBytes(Path("export.gif"));
    QCOMPARE(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
  }

  // Without flashing cells only PNG is offered; a name that cannot be
  // written (a link to itself) is refused with a message, and the link stays.
  void exportWithoutFlashOffersPngAndAFailedWriteSaysSo() {
    WindowFixture f({CorePath(still_)});
    QVERIFY(f.active());
    const ModalAnswer dialog = ModalAnswer::Expect<qt::ExportDialog>([&](qt::ExportDialog* d) {
      const CancelIfStillOpen guard{d};
      QCOMPARE(d->findChild<QComboBox*>(QStringLiteral("ExportFormat"))->count(), 1);
      PressOk(d);
    });
    std::filesystem::create_symlink("loop.png", CorePath(Path("loop.png")));
    const ModalAnswer file = AnswerFileDialog(dir_.path(), kPictureFilter, QStringLiteral("loop.png"));
    auto seen = std::make_shared<SeenMessage>();
    const ModalAnswer message = AnswerMessageBox(seen);
    FindMenuAction(f.window(), QStringLiteral("Export picture.."))->trigger();
    QVERIFY(dialog.answered());
    QVERIFY(file.answered());
    QTRY_VERIFY(message.answered());
    QCOMPARE(seen->title, QStringLiteral("Error"));
    QVERIFY2(seen->text.startsWith(QStringLiteral("error saving file!\n") + Path("loop.png")), qPrintable(seen->text));
    QCOMPARE(QFileInfo(Path("loop.png")).symLinkTarget(), Path("loop.png"));
  }

  // Ctrl+C puts the colour view at scale 2 and the bytes under the program's
  // own type; Ctrl+V of them loads that screen as Open does.
  void copyAndPasteTheScreenThroughTheClipboard() {
    WindowFixture f({CorePath(flashing_)});
    QVERIFY(f.active());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    f.control("GoButton")->setFocus();
    f.clearEvents();
    QTest::keyClick(f.control("GoButton"), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.count(EventKind::Menu, static_cast<int>(MenuId::Copy)), 1);
    const QMimeData* data = clipboard->mimeData();
    QVERIFY(data != nullptr);
    const QByteArray own = data->data(QString::fromLatin1(qt::kScreenMimeType));
    QCOMPARE(std::vector<std::uint8_t>(own.begin(), own.end()),
             std::vector<std::uint8_t>(flashingScreen_.begin(), flashingScreen_.end()));
    QVERIFY(data->hasImage());
    const QString picture =
        FirstDifference(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32),
                        RenderExpected(flashingScreen_, ViewMode::Normal).colour);
    QVERIFY2(picture.isEmpty(), qPrintable(picture));

    // Another screen is loaded and edited; Paste brings the copied one back.
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {still_}));
    FindMenuAction(f.window(), QStringLiteral("Invert"))->trigger();
    f.control("GoButton")->setFocus();
    QTest::keyClick(f.control("GoButton"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.editor().screens.current(), flashingScreen_);
    QCOMPARE(f.editor().screens.snapshot(), flashingScreen_);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
    QCOMPARE(f.editor().document.CurrentFileName, std::string());
    ExpectCanvasesShow(f, flashingScreen_, false);
  }

  // A picture put there by another program goes through the import dialog.
  void pasteOfAPictureRunsTheImportDialog() {
    WindowFixture f({CorePath(still_)});
    QVERIFY(f.active());
    QImage image(256, 192, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 256; ++x) image.setPixel(x, y, qRgb(255, 255, 0));
    QGuiApplication::clipboard()->setImage(image);
    ScreenImage previewed{};
    const ModalAnswer import = ModalAnswer::Expect<qt::ImportDialog>([&](qt::ImportDialog* d) {
      const CancelIfStillOpen guard{d};
      previewed = d->PreviewScreen();
      PressOk(d);
    });
    f.control("GoButton")->setFocus();
    QTest::keyClick(f.control("GoButton"), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY(import.answered());
    // The screen is the one previewed, and it shows the picture: yellow
    // above, blue below, in the import's colours.
    const ScreenImage& screen = f.editor().screens.current();
    QCOMPARE(screen, previewed);
    const QImage colour = RenderExpected(screen, ViewMode::Normal).colour;
    QCOMPARE(colour.pixel(100, 50), qRgb(255, 255, 0));
    QCOMPARE(colour.pixel(100, 300), qRgb(0, 0, 255));
    QCOMPARE(f.editor().document.CurrentFileName, std::string());
    QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
  }

  // In the b1 and b2 fields Ctrl+C and Ctrl+V copy and paste the text.
  void ctrlCAndCtrlVStayTheFieldsOwn() {
    WindowFixture f({CorePath(flashing_)});
    QVERIFY(f.active());
    auto* b1 = f.control<QLineEdit>("B1Field");
    auto* b2 = f.control<QLineEdit>("B2Field");
    b1->setFocus();
    b1->selectAll();
    f.clearEvents();
    QTest::keyClick(b1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b1"));
    b2->setFocus();
    b2->selectAll();
    QTest::keyClick(b2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(b2->text(), QStringLiteral("b1"));
    QVERIFY(f.events().empty());
    QCOMPARE(f.editor().screens.current(), flashingScreen_);
  }

  // Flash starts off and the timer with it; on, each tick shows the other
  // phase on both canvases; off again, the views are today's and the timer
  // stops. A screen without flashing cells never starts it. The ticks are
  // the test's own: nothing here takes events while the timer runs, until
  // the drop, after which no cell flashes.
  void flashBlinksTheFlashingCellsWhileOn() {
    WindowFixture f({CorePath(flashing_)});
    QVERIFY(f.active());
    QAction* flash = FindMenuAction(f.window(), QStringLiteral("Flash"));
    QVERIFY(flash != nullptr);
    QVERIFY(flash->isCheckable());
    QVERIFY(!flash->isChecked());
    QVERIFY(!f.window().FlashTimer().isActive());
    flash->trigger();
    QVERIFY(flash->isChecked());
    QVERIFY(f.window().FlashTimer().isActive());
    QCOMPARE(f.window().FlashTimer().interval(), 320);
    ExpectCanvasesShow(f, flashingScreen_, false);
    for (bool swapped : {true, false, true}) {
      f.window().AdvanceFlash();
      ExpectCanvasesShow(f, flashingScreen_, swapped);
    }
    // An operation in the second phase is drawn in it; the screen is the same.
    FindMenuAction(f.window(), QStringLiteral("Mirror Vertical"))->trigger();
    const ScreenImage mirrored = f.editor().screens.current();
    ExpectCanvasesShow(f, mirrored, true);
    flash->trigger();
    QVERIFY(!flash->isChecked());
    QVERIFY(!f.window().FlashTimer().isActive());
    ExpectCanvasesShow(f, mirrored, false);

    // Nothing flashes: the timer stays off, and stops when the last flashing cell goes.
    flash->trigger();
    QVERIFY(f.window().FlashTimer().isActive());
    f.window().AdvanceFlash();
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {still_}));
    QVERIFY(!f.window().FlashTimer().isActive());
    QVERIFY(flash->isChecked());
    ExpectCanvasesShow(f, WithoutFlash(flashingScreen_), false);
  }
};

QTEST_MAIN(PictureOutTest)
#include "picture_out_test.moc"
