// Editing with the real mouse on the real window: presses flip cells and
// motion highlights the cell under the pointer on both canvases and writes
// the status title, which is written again when its file changes; Save As
// through the real file dialog, whose selected filter (or, with "All files",
// the typed name) decides what is written; and Save with nowhere to write,
// which runs Save As.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <optional>

#include "editor/editing.h"
#include "editor/save.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

QPoint InWindow(QWidget* widget, QPoint local, QWidget* window) { return widget->mapTo(window, local); }

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray AsBytes(const ScreenImage& screen) {
  return QByteArray(reinterpret_cast<const char*>(screen.data()), static_cast<qsizetype>(screen.size()));
}

// Both canvases, grabbed as shown, against the renderer with (col, row) highlighted.
QString ViewsDiffer(WindowFixture& f, int col, int row) {
  const ExpectedViews want = RenderExpected(f.editor().screens.current(), ViewMode::Normal, false, col, row);
  QString d = FirstDifference(Grab(f.control("BitmapCanvas")), want.bitmap);
  if (d.isEmpty()) d = FirstDifference(Grab(f.control("ColourCanvas")), want.colour);
  return d;
}

QString ExpectedTitle(WindowFixture& f, int col, int row) {
  const std::uint8_t attribute = f.editor().screens.current()[AttributeOffset(col, row)];
  return QString::fromStdString(FormatStatusTitle(col, row, attribute, f.editor().document.CurrentFileName));
}

}  // namespace

class SaveEditingTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void mousePressesFlipAndMotionHighlightsOnBothCanvases() {
    const ScreenImage screen = PatternScreen(5);
    const QString path = dir_.filePath(QStringLiteral("caf\u00e9 pic.scr"));
    QVERIFY(WriteScreenFile(path, screen));
    WindowFixture f;
    QVERIFY(f.active());
    QVERIFY(DropFiles(f.control("ColourCanvas"), {path}));
    QCOMPARE(f.editor().document.CurrentFileName, CorePath(path));

    QWidget* w = &f.window();
    QWindow* handle = w->windowHandle();
    QWidget* bitmap = f.control("BitmapCanvas");
    QWidget* colour = f.control("ColourCanvas");

    // Motion: title and highlight follow the pointer, nothing is flipped.
    struct Move {
      QWidget* canvas;
      QPoint at;
      int col, row;
    };
    const std::vector<Move> moves{{bitmap, {3 * 16 + 5, 5 * 16 + 2}, 3, 5},
                                  {colour, {511, 383}, 31, 23},
                                  {colour, {0, 16}, 0, 1}};
    for (const Move& m : moves) {
      QTest::mouseMove(handle, InWindow(m.canvas, m.at, w));
      QTRY_COMPARE(w->windowTitle(), ExpectedTitle(f, m.col, m.row));
      QCOMPARE(ViewsDiffer(f, m.col, m.row), QString());
    }
    QVERIFY(w->windowTitle().endsWith(QStringLiteral(" file:") + path));
    QCOMPARE(f.editor().screens.current(), screen);

    // Presses: left flips one cell, right the run to the row's end; the
    // pressed cell is shown highlighted.
    struct Press {
      QWidget* canvas;
      Qt::MouseButton button;
      QPoint at;
      int col, row, lastCol;
    };
    const std::vector<Press> presses{
        {colour, Qt::LeftButton, {31 * 16 + 8, 5 * 16 + 8}, 31, 5, 31},
        {bitmap, Qt::RightButton, {2, 7 * 16 + 15}, 0, 7, 31},
        {bitmap, Qt::RightButton, {20 * 16, 23 * 16}, 20, 23, 31},
        {colour, Qt::LeftButton, {4 * 16 + 1, 0}, 4, 0, 4},
    };
    ScreenImage expected = screen;
    for (const Press& p : presses) {
      // The pointer moves onto the cell before the press: the title shows
      // the cell as it was, and the press itself does not rewrite it.
      const QString titleBefore = ExpectedTitle(f, p.col, p.row);
      QTest::mousePress(handle, p.button, {}, InWindow(p.canvas, p.at, w));
      QTest::mouseRelease(handle, p.button, {}, InWindow(p.canvas, p.at, w));
      for (int col = p.col; col <= p.lastCol; ++col) FlipCell(expected, col, p.row);
      QCOMPARE(f.editor().screens.current(), expected);
      QCOMPARE(ViewsDiffer(f, p.col, p.row), QString());
      QTRY_COMPARE(w->windowTitle(), titleBefore);
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      QCOMPARE(w->windowTitle(), titleBefore);
    }
    QCOMPARE(f.editor().screens.snapshot(), screen);  // flips take no snapshot

    // The title shows the flipped cell's attribute once the pointer moves on it.
    const std::uint8_t before = screen[AttributeOffset(31, 5)];
    QVERIFY(SwapInkPaper(before) != before);
    QTest::mouseMove(handle, InWindow(bitmap, {31 * 16 + 3, 5 * 16 + 3}, w));
    QTRY_COMPARE(w->windowTitle(),
                 QString::fromStdString(FormatStatusTitle(31, 5, SwapInkPaper(before), CorePath(path))));
  }

  void saveAsWritesTheFormatOfTheSelectedFilter() {
    const ScreenImage screen = PatternScreen(9);
    struct Case {
      int filter;
      const char* typed;
      const char* written;  // nullptr: nothing is written
    };
    // With "All files" the ending of the typed name picks the format.
    const std::vector<Case> cases{{1, "plain", "plain.scr"},
                                  {2, "pic", "pic.$c"},
                                  {0, "Pic.SCR", "Pic.SCR"},
                                  {0, "pic.$C", "pic.$C"}};
    for (const Case& c : cases) {
      QTemporaryDir folder;
      QVERIFY(folder.isValid());
      WindowFixture f;
      QVERIFY(f.active());
      f.editor().screens.current() = screen;
      QString title;
      QStringList shown;
      QString preselected;
      const ModalAnswer answer = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        preselected = dialog->selectedNameFilter();
        if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
          for (int i = 0; i < combo->count(); ++i) shown.append(combo->itemText(i));
        dialog->setDirectory(folder.path());
        dialog->selectNameFilter(dialog->nameFilters().at(c.filter));
        TypeNameAndConfirm(dialog, QString::fromLatin1(c.typed));
      });
      QAction* saveAs = FindMenuAction(f.window(), QStringLiteral("Save As.."));
      QVERIFY(saveAs != nullptr);
      saveAs->trigger();
      QVERIFY(answer.answered());
      QCOMPARE(title, QStringLiteral("Please choose file to load"));
      QCOMPARE(shown, (QStringList{QStringLiteral("All files (*.*)"), QStringLiteral("ZX Spectrum screens (*.scr)"),
                                   QStringLiteral("ZX Hobeta (*.$C)")}));
      QCOMPARE(preselected, shown.value(1));

      const QStringList written = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
      QCOMPARE(written, QStringList{QString::fromLatin1(c.written)});
      const QString path = folder.filePath(QString::fromLatin1(c.written));
      QCOMPARE(f.editor().document.CurrentFileName, CorePath(path));
      const QByteArray bytes = ReadAll(path);
      if (QString::fromLatin1(c.written).endsWith(QStringLiteral(".scr"), Qt::CaseInsensitive)) {
        QCOMPARE(f.editor().document.sourceKind, SourceKind::PlainFile);
        QCOMPARE(bytes, AsBytes(screen));
      } else {
        QCOMPARE(f.editor().document.sourceKind, SourceKind::HobetaFile);
        QCOMPARE(bytes.left(17), QByteArray("pic     C\x00\x40\x00\x1b\x00\x1b\xfe\x97", 17));
        QCOMPARE(bytes.mid(17), AsBytes(screen));
      }
    }
  }

  void saveAsFailureShowsTheMessageBox() {
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken.scr")));
    WindowFixture f;
    QVERIFY(f.active());
    auto seen = std::make_shared<SeenMessage>();
    const ModalAnswer dialog = AnswerFileDialog(folder.path(), 1, QStringLiteral("taken"));
    const ModalAnswer message = AnswerMessageBox(seen);
    QAction* saveAs = FindMenuAction(f.window(), QStringLiteral("Save As.."));
    QVERIFY(saveAs != nullptr);
    saveAs->trigger();
    QVERIFY(dialog.answered());
    QVERIFY(message.answered());
    QCOMPARE(seen->title, QStringLiteral("Error"));
    QCOMPARE(seen->text, QStringLiteral("error saving file!\n") + folder.filePath(QStringLiteral("taken.scr")));
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("taken.scr"))).isDir());
  }

  // A name with neither ending under "All files" writes nothing: a message
  // box says so and which endings save, and the dialog opens again with the
  // name still typed and "All files" still selected.
  void saveAsWithAllFilesRefusesANameWithoutAScreenEnding() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WindowFixture f;
    QVERIFY(f.active());
    auto seen = std::make_shared<SeenMessage>();
    QString typedAgain;
    QString filterAgain;
    QString folderAgain;
    std::optional<ModalAnswer> message;
    std::optional<ModalAnswer> second;
    const ModalAnswer first = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
      dialog->setDirectory(folder.path());
      dialog->selectNameFilter(dialog->nameFilters().at(0));
      TypeNameAndConfirm(dialog, QStringLiteral("picture.txt"));
      // Armed once this dialog has closed: while it waits for the name field's
      // focus, an answer to "the next file dialog" would take this one.
      message = AnswerMessageBox(seen);
      second = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* again) {
        if (auto* edit = again->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typedAgain = edit->text();
        filterAgain = again->selectedNameFilter();
        folderAgain = again->directory().absolutePath();
        CancelFileDialog(again);
      });
    });
    FindMenuAction(f.window(), QStringLiteral("Save As.."))->trigger();
    QVERIFY(first.answered());
    QVERIFY(message && message->answered());
    QVERIFY(second && second->answered());
    QCOMPARE(seen->title, QStringLiteral("Error"));
    QCOMPARE(seen->text, QString::fromStdString(NameNeedsEnding()));
    QVERIFY(seen->text.contains(QStringLiteral(".scr")) && seen->text.contains(QStringLiteral(".$c")));
    QCOMPARE(typedAgain, QStringLiteral("picture.txt"));
    QVERIFY(filterAgain.startsWith(QStringLiteral("All files")));
    QCOMPARE(folderAgain, QDir(folder.path()).absolutePath());
    QVERIFY(QDir(folder.path()).isEmpty());
    QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
  }

  // Save with nowhere to write opens Save As: right after start-up, and
  // after the command-line load at that file's folder and name. Cancelled,
  // nothing is written; confirmed, the screen is saved and the next Save
  // writes there without asking.
  void saveWithNowhereToWriteRunsSaveAs() {
    {
      WindowFixture f;
      QVERIFY(f.active());
      const ModalAnswer cancel = AnswerFileDialogWithCancel();
      QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
      QVERIFY(cancel.answered());
      QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const ScreenImage loaded = PatternScreen(3);
    const QString path = folder.filePath(QStringLiteral("loaded.scr"));
    QVERIFY(WriteScreenFile(path, loaded));
    WindowFixture f({CorePath(path)});
    QVERIFY(f.active());
    QString startFolder;
    QString startName;
    const ModalAnswer look = ModalAnswer::Expect<QFileDialog>([&](QFileDialog* dialog) {
      startFolder = dialog->directory().absolutePath();
      if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) startName = edit->text();
      CancelFileDialog(dialog);
    });
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(look.answered());
    QCOMPARE(startFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(startName, QStringLiteral("loaded.scr"));
    QCOMPARE(ReadAll(path), AsBytes(loaded));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("loaded.scr")});

    f.editor().screens.current()[0] ^= 0xFF;
    QVERIFY(f.reactivate());
    const ModalAnswer save = AnswerFileDialog(folder.path(), 2, QStringLiteral("copy"));
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(save.answered());
    const QString copy = folder.filePath(QStringLiteral("copy.$c"));
    QCOMPARE(ReadAll(copy).mid(17), AsBytes(f.editor().screens.current()));
    QCOMPARE(ReadAll(path), AsBytes(loaded));

    f.editor().screens.current()[1] ^= 0xFF;
    QVERIFY(f.reactivate());
    ModalDismisser none;
    QTest::keyClick(&f.window(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(none.dismissed(), 0);
    QCOMPARE(ReadAll(copy).mid(17), AsBytes(f.editor().screens.current()));
  }

  // The title names the new file as soon as a drop, Open or Save As changes
  // it, for the cell the pointer was last over, without another motion.
  void titleFollowsTheFileWithoutAnotherMotion() {
    const ScreenImage first = PatternScreen(11);
    const ScreenImage second = PatternScreen(12);
    const QString firstPath = dir_.filePath(QStringLiteral("first.scr"));
    const QString secondPath = dir_.filePath(QStringLiteral("second.scr"));
    QVERIFY(WriteScreenFile(firstPath, first));
    QVERIFY(WriteScreenFile(secondPath, second));
    WindowFixture f;
    QVERIFY(f.active());
    QWidget* w = &f.window();
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {firstPath}));
    QCOMPARE(w->windowTitle(), QStringLiteral("Kelmarin 1.0h"));  // no motion yet: no cell to show

    QTest::mouseMove(w->windowHandle(), InWindow(f.control("ColourCanvas"), {6 * 16 + 4, 2 * 16 + 4}, w));
    QTRY_COMPARE(w->windowTitle(), ExpectedTitle(f, 6, 2));
    QVERIFY(w->windowTitle().endsWith(firstPath));

    QVERIFY(DropFiles(f.control("ColourCanvas"), {secondPath}));
    QTRY_COMPARE(w->windowTitle(),
                 QString::fromStdString(FormatStatusTitle(6, 2, second[AttributeOffset(6, 2)], CorePath(secondPath))));
    const ModalAnswer open = AnswerFileDialog(dir_.path(), 1, QStringLiteral("first.scr"));
    FindMenuAction(f.window(), QStringLiteral("Open..\tCtrl+O"))->trigger();
    QVERIFY(open.answered());
    QTRY_COMPARE(w->windowTitle(),
                 QString::fromStdString(FormatStatusTitle(6, 2, first[AttributeOffset(6, 2)], CorePath(firstPath))));
    QTemporaryDir folder;
    const ModalAnswer saveAs = AnswerFileDialog(folder.path(), 1, QStringLiteral("saved"));
    FindMenuAction(f.window(), QStringLiteral("Save As.."))->trigger();
    QVERIFY(saveAs.answered());
    QTRY_COMPARE(w->windowTitle(), ExpectedTitle(f, 6, 2));
    QVERIFY(w->windowTitle().endsWith(folder.filePath(QStringLiteral("saved.scr"))));
  }
};

QTEST_MAIN(SaveEditingTest)
#include "save_editing_test.moc"
