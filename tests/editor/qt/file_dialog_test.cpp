// The real file dialog behind Open: its title, filters and preselection, the
// path and filter it reports, typed names of missing files, cancelling, and
// what each filter lists.
#include <QComboBox>
#include <QListView>
#include <QSet>
#include <QStandardPaths>

#include "editor/qt/file_dialog.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

const QStringList kShownFilters{QStringLiteral("All files (*.*)"), QStringLiteral("ZX Spectrum screens (*.scr)"),
                                QStringLiteral("ZX Hobetf (*.$C)")};
// Open offers the containers after the formats.
const QStringList kOpenFilters =
    kShownFilters +
    QStringList{QStringLiteral("TRD images and SCL archives (*.trd *.scl)"),
                QStringLiteral("Tapes and snapshots (*.tap *.tzx *.sna *.z80 *.szx, also .gz or .bz2)")};

QStringList FilterTexts(QFileDialog* dialog) {
  QStringList texts;
  if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < combo->count(); ++i) texts.append(combo->itemText(i));
  }
  return texts;
}

// The file names the dialog lists in its current folder.
QSet<QString> Listed(QFileDialog* dialog) {
  QSet<QString> names;
  auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
  if (view == nullptr) return names;
  const QModelIndex root = view->rootIndex();
  for (int row = 0; row < view->model()->rowCount(root); ++row) {
    names.insert(view->model()->index(row, 0, root).data().toString());
  }
  return names;
}

}  // namespace

class FileDialogTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void filterListParsing() {
    const QList<qt::NameFilter> pairs =
        qt::ParseNameFilters("All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobetf (*.$C)|*.$C");
    QCOMPARE(pairs.size(), 3);
    QCOMPARE(pairs[0].display, kShownFilters[0]);
    QCOMPARE(pairs[0].pattern, QStringLiteral("*"));  // every file, also names without a dot
    QCOMPARE(pairs[1].pattern, QStringLiteral("*.scr"));
    QCOMPARE(pairs[2].display, kShownFilters[2]);
    QCOMPARE(pairs[2].pattern, QStringLiteral("*.$C"));
    QCOMPARE(qt::ParseNameFilters("Text|*.txt|dangling").size(), 1);
    QCOMPARE(qt::ParseNameFilters("").size(), 0);
  }

  void openReportsTheTypedPathAndTheChosenFilter() {
    const ScreenImage screen = PatternScreen(17);
    const QString path = dir_.filePath(QStringLiteral("pic.scr"));
    QVERIFY(WriteScreenFile(path, screen));

    WindowFixture f;
    QVERIFY(f.active());
    QString title;
    QStringList filters;
    QString preselected;
    bool nonNative = false;
    const ModalAnswer answer = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      filters = FilterTexts(dialog);
      preselected = dialog->selectedNameFilter();
      nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
      dialog->setDirectory(dir_.path());
      dialog->selectNameFilter(dialog->nameFilters().at(2));
      TypeNameAndConfirm(dialog, QStringLiteral("pic.scr"));
    });
    QTest::keyClick(f.control("B1Field"), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(answer.answered());
    QCOMPARE(title, QStringLiteral("Please choose file to load"));
    QCOMPARE(filters, kOpenFilters);
    QCOMPARE(preselected, kShownFilters[1]);
    QVERIFY(nonNative);

    // Filter 2 reads a 6912-byte file from offset 17 as a Hobeta file; the
    // screen's last 17 bytes keep what they held (zero).
    QCOMPARE(f.editor().document.CurrentFileName, CorePath(path));
    QCOMPARE(f.editor().document.sourceKind, SourceKind::HobetaFile);
    ScreenImage expected{};
    std::copy(screen.begin() + 17, screen.end(), expected.begin());
    QCOMPARE(f.editor().screens.current(), expected);
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), RenderExpected(expected, ViewMode::Normal).colour),
             QString());
  }

  void typedMissingNameAndCancelAreReported() {
    struct Case {
      const char* what;
      std::function<void(QFileDialog*)> answer;
      const char* title;
      const char* text;
    };
    const QString folder = dir_.path();
    const std::vector<Case> cases{
        {"missing file",
         [folder](QFileDialog* d) {
           d->setDirectory(folder);
           TypeNameAndConfirm(d, QStringLiteral("no such picture.scr"));
         },
         "Error", "this is not ZX Spectrum picture!"},
        {"cancelled", CancelFileDialog, "Information", "The requester was canceled."},
    };
    for (const Case& c : cases) {
      WindowFixture f;
      QVERIFY(f.active());
      auto seen = std::make_shared<SeenMessage>();
      const ModalAnswer dialog = ModalAnswer::Expect<QFileDialog>(c.answer);
      const ModalAnswer message = AnswerMessageBox(seen);
      QTest::keyClick(f.control("GoButton"), Qt::Key_O, Qt::ControlModifier);
      QVERIFY2(dialog.answered(), c.what);
      QVERIFY2(message.answered(), c.what);
      QCOMPARE(seen->title, QString::fromLatin1(c.title));
      QCOMPARE(seen->text, QString::fromLatin1(c.text));
      QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
      QVERIFY(f.editor().document.CurrentFileName.empty());
    }
  }

  void filtersListByPatternIgnoringCase() {
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ScreenImage screen{};
    for (const char* name : {"a.$c", "b.$C", "c.scr", "D.SCR", "noext", "e.txt"}) {
      QVERIFY(WriteScreenFile(folder.filePath(QString::fromLatin1(name)), screen));
    }
    const std::vector<QSet<QString>> expected{
        {"a.$c", "b.$C", "c.scr", "D.SCR", "noext", "e.txt"},
        {"c.scr", "D.SCR"},
        {"a.$c", "b.$C"},
    };

    WindowFixture f;
    std::vector<QSet<QString>> listed(3);
    const ModalAnswer answer = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
      dialog->setDirectory(folder.path());
      for (int i = 0; i < 3; ++i) {
        dialog->selectNameFilter(dialog->nameFilters().at(i));
        // The listing fills in asynchronously; wait for the expected set.
        QTRY_COMPARE_WITH_TIMEOUT(Listed(dialog), expected[std::size_t(i)], 5000);
        listed[std::size_t(i)] = Listed(dialog);
      }
      CancelFileDialog(dialog);
    });
    const FileDialogResult result =
        f.toolkit().RunFileDialog("Please choose file to load",
                                  "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobetf (*.$C)|*.$C", 1);
    QVERIFY(answer.answered());
    QVERIFY(result.path.empty());
    for (int i = 0; i < 3; ++i) QCOMPARE(listed[std::size_t(i)], expected[std::size_t(i)]);
  }

  void typedNameInAMissingFolderIsRefused() {
    // The dialog stays open with a warning; a name of a missing file in an
    // existing folder is then taken.
    WindowFixture f;
    auto warning = std::make_shared<SeenMessage>();
    bool warned = false;
    bool stayedOpen = false;
    const ModalAnswer answer = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
      dialog->setDirectory(dir_.path());
      const ModalAnswer refusal = AnswerMessageBox(warning);
      TypeNameAndConfirm(dialog, QStringLiteral("no such folder/pic.scr"));
      warned = refusal.answered();
      stayedOpen = dialog->isVisible();
      TypeNameAndConfirm(dialog, QStringLiteral("new pic.scr"));
      if (dialog->isVisible()) dialog->reject();
    });
    const FileDialogResult result =
        f.toolkit().RunFileDialog("Please choose file to load", "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr",
                                  1);
    QVERIFY(answer.answered());
    QVERIFY(warned);
    QVERIFY2(warning->text.contains(QStringLiteral("no such folder")), qPrintable(warning->text));
    QVERIFY(stayedOpen);
    QCOMPARE(result.path, CorePath(dir_.filePath(QStringLiteral("new pic.scr"))));
  }

  void dialogLeavesNoTraceForTheNextRun() {
    // Qt's dialog would record the folders it visited in the user's settings
    // file and open there next time; every run starts the same way instead.
    const QString store =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/QtProject.conf");
    const bool existed = QFile::exists(store);
    QFile before(store);
    const QByteArray contents = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();

    const QTemporaryDir visited;
    QVERIFY(visited.isValid());
    {
      WindowFixture f;
      const ModalAnswer answer = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(visited.path());
        CancelFileDialog(dialog);
      });
      f.toolkit().RunFileDialog("Please choose file to load", "All files (*.*)|*.*", 0);
      QVERIFY(answer.answered());
    }
    QCOMPARE(QFile::exists(store), existed);
    QFile after(store);
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), contents);
  }

  void filterIndexFollowsTheSelection() {
    const QString path = dir_.filePath(QStringLiteral("any name"));
    for (int filter = 0; filter < 3; ++filter) {
      WindowFixture f;
      const ModalAnswer answer = AnswerFileDialog(dir_.path(), filter, QStringLiteral("any name"));
      const FileDialogResult result =
          f.toolkit().RunFileDialog("Save it",
                                    "All files (*.*)|*.*|ZX Spectrum screens (*.scr)|*.scr|ZX Hobeta (*.$C)|*.$C", 1);
      QVERIFY(answer.answered());
      QCOMPARE(result.filter, filter);
      QCOMPARE(result.path, CorePath(path));
    }
  }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
