// Disk images and SCL archives on the real window: File › Open and the
// command-line argument bring the "TRD" tab to the front with the container
// listed, a drop of an archive on the list or on an editor canvas lists it,
// and an entry taken from an archive is saved back with a right checksum;
// a tape is listed, previewed, taken and saved back the same way.
#include <QCheckBox>
#include <QProcess>
#include <QTabWidget>
#include <QTreeWidget>

#include "support/snapshot_fixture.h"
#include "support/tape_fixture.h"
#include "support/trd_fixture.h"
#include "trd/compression.h"
#include "trd/scl.h"
#include "trd/tape_container.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

using testing::FixtureBytes;

// Two screens and a code file; the second screen begins 2 + 27 sectors into
// the archive's data.
FixtureBytes BuildArchive() {
  const ScreenImage first = PatternScreen(11);
  const ScreenImage second = PatternScreen(23);
  return testing::SclArchiveBytes({
      {"title", 'C', 16384, 6912, FixtureBytes(first.begin(), first.end())},
      {"code", 'C', 32768, 500, testing::FilledBytes(500, 6)},
      {"ending", 'C', 16384, 6912, FixtureBytes(second.begin(), second.end())},
  });
}

constexpr std::size_t kDataStart = 9 + 3 * 14;

// A TZX tape: a program, a screen "title", an unknown block, a headerless
// screen (block 5).
FixtureBytes BuildTape() {
  FixtureBytes tzx = test::TzxStart();
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(0, "loader", 30, 10)));
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, testing::FilledBytes(30, 4)));
  const ScreenImage title = PatternScreen(31);
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(3, "title", 6912, 16384)));
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, FixtureBytes(title.begin(), title.end())));
  test::AppendTzxWithLength(tzx, 0x4F, 12);
  const ScreenImage other = PatternScreen(37);
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, FixtureBytes(other.begin(), other.end())));
  return tzx;
}

QStringList RowTexts(QTreeWidget* list, int row) {
  QStringList texts;
  for (int column = 0; column < 6; ++column) texts.append(list->topLevelItem(row)->text(column));
  return texts;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FixtureBytes AsFixture(const QByteArray& bytes) { return FixtureBytes(bytes.begin(), bytes.end()); }

// Runs the built command-line tool: true when it ended with status 0, its
// standard output in out.
bool RunCli(const QStringList& arguments, QByteArray& out) {
  QProcess cli;
  cli.start(QStringLiteral(KELMARIN_CLI_PATH), arguments);
  if (!cli.waitForFinished(30000) || cli.exitStatus() != QProcess::NormalExit) return false;
  out = cli.readAllStandardOutput();
  return cli.exitCode() == 0;
}

}  // namespace

class ContainersTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString scl_;
  QString trd_;

  static QTabWidget* Panel(WindowFixture& f) { return f.control<QTabWidget>("MainPanel"); }
  static QTreeWidget* List(WindowFixture& f) { return f.control<QTreeWidget>("TrdList"); }

  // The archive's two screens, as the filtered list shows them.
  static void ExpectArchiveListed(WindowFixture& f, const QString& path) {
    QCOMPARE(Panel(f)->currentIndex(), 1);
    QTRY_VERIFY(List(f)->isVisible());
    QCOMPARE(f.editor().document.TrdImagePath, CorePath(path));
    QCOMPARE(List(f)->topLevelItemCount(), 2);
    QCOMPARE(RowTexts(List(f), 0), (QStringList{"title   ", "C", "16384", "6912", "", "0"}));
    QCOMPARE(RowTexts(List(f), 1), (QStringList{"ending  ", "C", "16384", "6912", "", "29"}));
  }

  static void ExpectImageListed(WindowFixture& f, const QString& path) {
    QCOMPARE(Panel(f)->currentIndex(), 1);
    QTRY_VERIFY(List(f)->isVisible());
    QCOMPARE(f.editor().document.TrdImagePath, CorePath(path));
    QCOMPARE(List(f)->topLevelItemCount(), 1);
    QCOMPARE(RowTexts(List(f), 0), (QStringList{"pic     ", "C", "16384", "6912", "1", "1"}));
  }

  static void ExpectTapeListed(WindowFixture& f, const QString& path) {
    QCOMPARE(Panel(f)->currentIndex(), 1);
    QTRY_VERIFY(List(f)->isVisible());
    QCOMPARE(f.editor().document.TrdImagePath, CorePath(path));
    QCOMPARE(List(f)->topLevelItemCount(), 2);
    QCOMPARE(RowTexts(List(f), 0), (QStringList{"title", "C", "16384", "6912", "", "3"}));
    QCOMPARE(RowTexts(List(f), 1), (QStringList{"5", "", "0", "6912", "", "5"}));
  }

  static QPoint RowInWindow(WindowFixture& f, int row) {
    const QRect rect = List(f)->visualItemRect(List(f)->topLevelItem(row));
    return List(f)->viewport()->mapTo(&f.window(), rect.center());
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const FixtureBytes archive = BuildArchive();
    scl_ = dir_.filePath(QStringLiteral("music.scl"));
    QVERIFY(WriteFileBytes(scl_, archive.data(), archive.size()));
    const FixtureBytes image = testing::ThreeFileTrdImage(testing::FilledBytes(6912, 8));
    trd_ = dir_.filePath(QStringLiteral("game.trd"));
    QVERIFY(WriteFileBytes(trd_, image.data(), image.size()));
  }

  void fileOpenOfAnImageOrAnArchiveListsItOnTheTrdTab() {
    struct Case {
      QString name;
      int filter;
    };
    for (const Case& c : {Case{QStringLiteral("game.trd"), 1}, Case{QStringLiteral("music.scl"), 0},
                          Case{QStringLiteral("music.scl"), 2}}) {
      WindowFixture f;
      QVERIFY(f.active());
      QCOMPARE(Panel(f)->currentIndex(), 0);
      // No message box is expected: one would be closed and counted.
      int messages = 0;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&messages] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          ++messages;
          box->reject();
        }
      });
      watch.start();
      const ModalAnswer dialog = AnswerFileDialog(dir_.path(), c.filter, c.name);
      QAction* open = FindMenuAction(f.window(), QStringLiteral("Open..\tCtrl+O"));
      QVERIFY(open != nullptr);
      open->trigger();
      QVERIFY(dialog.answered());
      QCOMPARE(messages, 0);
      if (c.name.endsWith(QLatin1String(".trd"))) {
        ExpectImageListed(f, trd_);
      } else {
        ExpectArchiveListed(f, scl_);
      }
      QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
      QCOMPARE(f.editor().document.CurrentFileName, std::string());
    }
  }

  void aCommandLineArgumentNamingAContainerListsIt() {
    {
      WindowFixture f({CorePath(scl_)});
      QVERIFY(f.active());
      ExpectArchiveListed(f, scl_);
    }
    {
      WindowFixture f({CorePath(trd_)});
      QVERIFY(f.active());
      ExpectImageListed(f, trd_);
    }
    // A folder named like an image opens the window as it always was.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("folder.trd")));
    WindowFixture f({CorePath(dir_.filePath(QStringLiteral("folder.trd")))});
    QVERIFY(f.active());
    QCOMPARE(Panel(f)->currentIndex(), 0);
    QCOMPARE(List(f)->topLevelItemCount(), 0);
  }

  void theKeysPreviewAndTakeAnArchiveEntryAsTheyDoADiskEntry() {
    WindowFixture f({CorePath(scl_)});
    QVERIFY(f.active());
    ExpectArchiveListed(f, scl_);
    QTreeWidget* list = List(f);
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.editor().TrdBuffer, PatternScreen(11));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.editor().TrdBuffer, PatternScreen(23));
    Canvas expected(kTrdPreviewWidth, kTrdPreviewHeight, 0);
    RenderScreenAtScaleOne(PatternScreen(23), 192, expected);
    QCOMPARE(f.editor().previewCanvas.pixels, expected.pixels);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Panel(f)->currentIndex(), 0);
    QCOMPARE(f.editor().screens.current(), PatternScreen(23));
    QCOMPARE(f.editor().document.sourceKind, SourceKind::SclEntry);
    QCOMPARE(f.editor().document.TrdSourceEntry.sclIndex, 2);
  }

  void anArchiveDroppedOnTheListOrACanvasIsListedAndItsEntryTakenAndSaved() {
    const QString path = dir_.filePath(QStringLiteral("save.scl"));
    const FixtureBytes original = BuildArchive();
    QVERIFY(WriteFileBytes(path, original.data(), original.size()));
    WindowFixture f;
    QVERIFY(f.active());

    // On the colour canvas of the "Image" tab: the list comes to the front.
    QVERIFY(DropFiles(f.control("ColourCanvas"), {path}));
    ExpectArchiveListed(f, path);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::None);

    // On the list itself, with the filter off: every entry.
    auto* filter = f.control<QCheckBox>("ScreensOnlyCheck");
    QTest::mouseClick(filter, Qt::LeftButton);
    QVERIFY(!filter->isChecked());
    QVERIFY(DropFiles(List(f), {path}));
    QCOMPARE(List(f)->topLevelItemCount(), 3);
    QCOMPARE(RowTexts(List(f), 1), (QStringList{"code    ", "C", "32768", "500", "", "27"}));

    // A click previews the last screen, a double click takes it.
    QTest::mouseClick(f.window().windowHandle(), Qt::LeftButton, {}, RowInWindow(f, 2));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const ScreenImage ending = PatternScreen(23);
    QCOMPARE(f.editor().TrdBuffer, ending);
    QTest::mouseDClick(f.window().windowHandle(), Qt::LeftButton, {}, RowInWindow(f, 2));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QCOMPARE(Panel(f)->currentIndex(), 0);
    QCOMPARE(f.editor().screens.current(), ending);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::SclEntry);

    // A cell flipped with the mouse, then Ctrl+S.
    QWidget* colour = f.control("ColourCanvas");
    QTRY_VERIFY(colour->isVisible());
    const QPoint at = colour->mapTo(&f.window(), QPoint(4 * 16 + 8, 6 * 16 + 8));
    QTest::mousePress(f.window().windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.window().windowHandle(), Qt::LeftButton, {}, at);
    ScreenImage edited = ending;
    FlipCell(edited, 4, 6);
    QCOMPARE(f.editor().screens.current(), edited);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &f.window(), Qt::Key_S, Qt::ControlModifier);

    const FixtureBytes saved = AsFixture(ReadAll(path));
    QCOMPARE(saved.size(), original.size());
    SclArchive archive;
    std::string error;
    QVERIFY(ReadSclArchive(saved, archive, error));
    QVERIFY(CheckSclArchive(saved, archive).empty());
    QCOMPARE(ReadSclEntryScreen(saved, archive, 2), edited);
    // Everything before the entry is as it was.
    const std::size_t entryAt = kDataStart + (27 + 2) * 256;
    QCOMPARE(archive.dataOffsets[2], entryAt);
    QVERIFY(std::equal(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(entryAt), original.begin()));

    // The command-line tool finds no problem in the archive and gives the edited screen back.
    QByteArray info;
    QVERIFY(RunCli({QStringLiteral("info"), path}, info));
    QVERIFY2(info.contains("problems: none"), info.constData());
    const QString out = dir_.filePath(QStringLiteral("ending.scr"));
    QByteArray ignored;
    QVERIFY(RunCli({QStringLiteral("scl"), QStringLiteral("get"), path, QStringLiteral("ending.C"),
                    QStringLiteral("-o"), out},
                   ignored));
    QCOMPARE(ReadAll(out),
             QByteArray(reinterpret_cast<const char*>(edited.data()), static_cast<qsizetype>(edited.size())));
  }

  void aTapeOpenedOrNamedIsListedAndItsEntryTakenByKeysAndSaved() {
    const QString path = dir_.filePath(QStringLiteral("game.tzx"));
    const FixtureBytes original = BuildTape();
    QVERIFY(WriteFileBytes(path, original.data(), original.size()));
    {
      WindowFixture f;
      QVERIFY(f.active());
      const ModalAnswer dialog = AnswerFileDialog(dir_.path(), 0, QStringLiteral("game.tzx"));
      FindMenuAction(f.window(), QStringLiteral("Open..\tCtrl+O"))->trigger();
      QVERIFY(dialog.answered());
      ExpectTapeListed(f, path);
      QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
    }
    WindowFixture f({CorePath(path)});
    QVERIFY(f.active());
    ExpectTapeListed(f, path);
    QTreeWidget* list = List(f);
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.editor().TrdBuffer, PatternScreen(31));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.editor().TrdBuffer, PatternScreen(37));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Panel(f)->currentIndex(), 0);
    QCOMPARE(f.editor().screens.current(), PatternScreen(37));
    QCOMPARE(f.editor().document.sourceKind, SourceKind::TapeEntry);

    QWidget* colour = f.control("ColourCanvas");
    QTRY_VERIFY(colour->isVisible());
    const QPoint at = colour->mapTo(&f.window(), QPoint(3 * 16 + 8, 2 * 16 + 8));
    QTest::mousePress(f.window().windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.window().windowHandle(), Qt::LeftButton, {}, at);
    ScreenImage edited = PatternScreen(37);
    FlipCell(edited, 3, 2);
    QCOMPARE(f.editor().screens.current(), edited);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &f.window(), Qt::Key_S, Qt::ControlModifier);

    // Only the block's payload and its check byte changed; the check is right.
    const FixtureBytes saved = AsFixture(ReadAll(path));
    QCOMPARE(saved.size(), original.size());
    ContainerListing listing;
    std::string error;
    TapeContainer().List(saved, ListScope::Catalogue, listing, error);
    QCOMPARE(listing.entries.size(), std::size_t{3});
    QCOMPARE(ReadEntryScreen(saved, listing.entries[2]), edited);
    const std::size_t payload = listing.entries[2].dataOffset;
    QVERIFY(std::equal(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(payload), original.begin()));
    QCOMPARE(saved.size(), payload + kScreenSize + 1);
    QVERIFY(TapeContainer().Check(saved).empty());
  }

  void aTapeCutShortIsListedAsFarAsItGoesAndSaidSo() {
    const FixtureBytes whole = BuildTape();
    const FixtureBytes tape(whole.begin(), whole.end() - 100);
    const QString path = dir_.filePath(QStringLiteral("cut.tzx"));
    QVERIFY(WriteFileBytes(path, tape.data(), tape.size()));
    WindowFixture f;
    QVERIFY(f.active());
    auto seen = std::make_shared<SeenMessage>();
    const ModalAnswer message = AnswerMessageBox(seen);
    QVERIFY(DropFiles(List(f), {path}));
    QVERIFY(message.answered());
    QCOMPARE(seen->title, QStringLiteral("Warning"));
    QVERIFY2(seen->text.startsWith(QStringLiteral("tape is cut short!\n") + path + QStringLiteral("\nblock 5 (0x10)")),
             qPrintable(seen->text));
    QCOMPARE(List(f)->topLevelItemCount(), 1);
    QCOMPARE(RowTexts(List(f), 0).front(), QStringLiteral("title"));
  }

  // A gzip-packed 128K snapshot showing bank 7: the shown screen is listed
  // first and marked, the keys preview and take the other, and Ctrl+S puts
  // it back packed again, with every other byte of the snapshot kept.
  void aPackedSnapshotDroppedOnACanvasIsListedTakenAndSavedBack() {
    const FixtureBytes plain = testing::Sna128(0x18, PatternScreen(5), PatternScreen(7));
    FixtureBytes packed;
    std::string error;
    QVERIFY(Pack(plain, Compression::Gzip, packed, error));
    const QString path = dir_.filePath(QStringLiteral("game.sna.gz"));
    QVERIFY(WriteFileBytes(path, packed.data(), packed.size()));
    WindowFixture f;
    QVERIFY(f.active());
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {path}));
    QCOMPARE(Panel(f)->currentIndex(), 1);
    QTRY_VERIFY(List(f)->isVisible());
    QCOMPARE(List(f)->topLevelItemCount(), 2);
    QCOMPARE(RowTexts(List(f), 0), (QStringList{"bank7*  ", "S", "49152", "6912", "", "7"}));
    QCOMPARE(RowTexts(List(f), 1), (QStringList{"bank5   ", "S", "16384", "6912", "", "5"}));

    QTreeWidget* list = List(f);
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.editor().TrdBuffer, PatternScreen(7));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.editor().TrdBuffer, PatternScreen(5));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Panel(f)->currentIndex(), 0);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::SnapshotEntry);

    QAction* invert = FindMenuAction(f.window(), QStringLiteral("Invert"));
    QVERIFY(invert != nullptr);
    invert->trigger();
    const ScreenImage edited = f.editor().screens.current();
    QVERIFY(edited != PatternScreen(5));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &f.window(), Qt::Key_S, Qt::ControlModifier);

    const FixtureBytes saved = AsFixture(ReadAll(path));
    QCOMPARE(CompressionOf(saved), Compression::Gzip);
    FixtureBytes unpacked;
    QVERIFY(Unpack(saved, Compression::Gzip, unpacked, error));
    QCOMPARE(unpacked.size(), plain.size());
    QVERIFY(std::equal(edited.begin(), edited.end(), unpacked.begin() + 27));
    QVERIFY(std::equal(unpacked.begin() + 27 + kScreenSize, unpacked.end(), plain.begin() + 27 + kScreenSize));
    QVERIFY(std::equal(unpacked.begin(), unpacked.begin() + 27, plain.begin()));
  }

  void aDamagedArchiveIsListedAndSaidSoInOneMessage() {
    FixtureBytes archive = BuildArchive();
    archive.back() ^= 0x01;
    const QString path = dir_.filePath(QStringLiteral("damaged.scl"));
    QVERIFY(WriteFileBytes(path, archive.data(), archive.size()));
    WindowFixture f;
    QVERIFY(f.active());
    auto seen = std::make_shared<SeenMessage>();
    const ModalAnswer message = AnswerMessageBox(seen);
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {path}));
    QVERIFY(message.answered());
    QCOMPARE(seen->title, QStringLiteral("Warning"));
    QVERIFY2(seen->text.startsWith(QStringLiteral("SCL archive is damaged!\n") + path +
                                   QStringLiteral("\nthe stored checksum")),
             qPrintable(seen->text));
    ExpectArchiveListed(f, path);
  }
};

QTEST_MAIN(ContainersTest)
#include "containers_test.moc"
