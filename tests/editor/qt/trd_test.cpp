// The disk-image browser on the real window: a drop on the catalogue list
// fills its rows, a mouse click on a row previews the entry, a double click
// takes it into the editor on the "Image" tab, and Ctrl+S writes the edited
// screen back into the image in place.
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

constexpr int kImageSize = 16 * 4096;

struct Entry {
  QByteArray name;  // 8 bytes
  char type;
  int start, length, sectors, sector, track;
  int offset() const { return track * 4096 + sector * 256; }
};

// Screens on tracks 1, 10 and 5, one of them in too few sectors, and a
// non-screen entry that only the unfiltered list shows.
const std::vector<Entry> kEntries{
    {QByteArray("pic     "), 'C', 16384, 6912, 27, 0, 1},
    {QByteArray("abcde\0gh", 8), 'B', 23755, 100, 1, 3, 0},
    {QByteArray("12345678"), 'C', 32768, 6912, 30, 9, 10},
    {QByteArray("small   "), 'C', 16384, 6912, 26, 4, 5},
};

// The six texts each entry's row shows.
const std::vector<QStringList> kRows{
    {"pic     ", "C", "16384", "6912", "1", "0"},
    {"abcde", "B", "23755", "100", "0", "3"},
    {"12345678", "C", "32768", "6912", "10", "9"},
    {"small   ", "C", "16384", "6912", "5", "4"},
};

// The catalogue on track 0, a different pattern screen at each entry and
// filler bytes everywhere else, so a stray write shows.
QByteArray BuildImage() {
  QByteArray image(kImageSize, '\0');
  for (int i = 4096; i < kImageSize; ++i) image[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
  for (std::size_t e = 0; e < kEntries.size(); ++e) {
    const Entry& entry = kEntries[e];
    char* at = image.data() + e * 16;
    std::memcpy(at, entry.name.constData(), 8);
    const int fields[] = {entry.type,        entry.start & 0xFF, entry.start >> 8, entry.length & 0xFF,
                          entry.length >> 8, entry.sectors,      entry.sector,     entry.track};
    for (int k = 0; k < 8; ++k) at[8 + k] = static_cast<char>(fields[k]);
    if (entry.length == 6912) {
      const ScreenImage screen = PatternScreen(static_cast<std::uint8_t>(e * 40 + 1));
      std::memcpy(image.data() + entry.offset(), screen.data(), screen.size());
    }
  }
  // Entry 4 ends the catalogue (already zero).
  return image;
}

ScreenImage ScreenAt(const QByteArray& image, int offset) {
  ScreenImage screen{};
  std::memcpy(screen.data(), image.constData() + offset, screen.size());
  return screen;
}

QByteArray WithScreenAt(QByteArray image, int offset, const ScreenImage& screen) {
  std::memcpy(image.data() + offset, screen.data(), screen.size());
  return image;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  return WriteFileBytes(path, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                        static_cast<std::size_t>(bytes.size()));
}

QPoint InWindow(QWidget* widget, QPoint local, QWidget* window) { return widget->mapTo(window, local); }

}  // namespace

class TrdTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  // Brings a tab of the panel to the front by a click on it.
  static void ClickTab(WindowFixture& f, int tab) {
    auto* panel = f.control<QTabWidget>("MainPanel");
    QTabBar* bar = panel->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCOMPARE(panel->currentIndex(), tab);
  }

  static void ShowBrowser(WindowFixture& f) {
    ClickTab(f, 1);
    QTRY_VERIFY(f.control("TrdList")->isVisible());
  }

  // A left press and release on the colour canvas over the cell.
  static void PressCell(WindowFixture& f, int col, int row) {
    QWidget* colour = f.control("ColourCanvas");
    QTRY_VERIFY(colour->isVisible());
    const QPoint at = InWindow(colour, {col * 16 + 8, row * 16 + 8}, &f.window());
    QTest::mousePress(f.window().windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.window().windowHandle(), Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
  }

  // Where a row of the list is, in window coordinates.
  static QPoint RowInWindow(WindowFixture& f, int row) {
    auto* list = f.control<QTreeWidget>("TrdList");
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    return InWindow(list->viewport(), rect.center(), &f.window());
  }

  static void ClickRow(WindowFixture& f, int row) {
    QTest::mouseClick(f.window().windowHandle(), Qt::LeftButton, {}, RowInWindow(f, row));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
  }

  static void DoubleClickRow(WindowFixture& f, int row) {
    QTest::mouseDClick(f.window().windowHandle(), Qt::LeftButton, {}, RowInWindow(f, row));
    QTest::qWait(QApplication::doubleClickInterval() + 50);
  }

  static void PressCtrlS(WindowFixture& f) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &f.window(), Qt::Key_S, Qt::ControlModifier);
  }

  QString WriteImage(const QString& name) {
    const QString path = dir_.filePath(name);
    return WriteAll(path, BuildImage()) ? path : QString();
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void dropListsTheScreensAndWithTheFilterOffEveryEntry() {
    const QString path = WriteImage(QStringLiteral("list.trd"));
    QVERIFY(!path.isEmpty());
    WindowFixture f;
    QVERIFY(f.active());
    ShowBrowser(f);
    auto* list = f.control<QTreeWidget>("TrdList");

    struct Case {
      bool screensOnly;
      std::vector<int> rows;
    };
    const std::vector<Case> cases{{true, {0, 2, 3}}, {false, {0, 1, 2, 3}}};
    for (const Case& c : cases) {
      auto* filter = f.control<QCheckBox>("ScreensOnlyCheck");
      if (filter->isChecked() != c.screensOnly) QTest::mouseClick(filter, Qt::LeftButton);
      QCOMPARE(filter->isChecked(), c.screensOnly);
      QVERIFY(DropFiles(list, {path}));
      QCOMPARE(f.editor().document.TrdImagePath, CorePath(path));
      QCOMPARE(list->topLevelItemCount(), static_cast<int>(c.rows.size()));
      for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList shown;
        for (int column = 0; column < 6; ++column) shown.append(list->topLevelItem(r)->text(column));
        QCOMPARE(shown, kRows[static_cast<std::size_t>(c.rows[static_cast<std::size_t>(r)])]);
      }
    }
  }

  void clickPreviewsARowAndDoubleClickTakesItIntoTheEditor() {
    const QString path = WriteImage(QStringLiteral("take.trd"));
    const QByteArray image = ReadAll(path);
    QCOMPARE(image.size(), kImageSize);
    WindowFixture f;
    QVERIFY(f.active());
    ShowBrowser(f);
    QVERIFY(DropFiles(f.control("TrdList"), {path}));
    QCOMPARE(f.control<QTreeWidget>("TrdList")->topLevelItemCount(), 3);
    auto* preview = f.control<QFrame>("TrdPreviewCanvas");
    auto* frame = f.control<QFrame>("TrdPreviewCanvasFrame");
    QVERIFY(frame != nullptr && preview->parentWidget() == frame);

    // Rows 0 and 1 of the filtered list are entries 0 and 2.
    struct Case {
      int row;
      int entry;
    };
    for (const Case& c : std::vector<Case>{{1, 2}, {0, 0}}) {
      ClickRow(f, c.row);
      const ScreenImage screen = ScreenAt(image, kEntries[static_cast<std::size_t>(c.entry)].offset());
      Canvas expected(256, 192, 0);
      RenderScreenAtScaleOne(screen, 192, expected);
      // Every pixel of the picture shows, the sunken border around it and
      // not over it: the frame's grab holds the whole picture one pixel in.
      QTRY_COMPARE(FirstDifference(Grab(preview), ToImage(expected)), QString());
      const QImage framed = Grab(frame);
      QCOMPARE(framed.size(), QSize(258, 194));
      QCOMPARE(FirstDifference(framed.copy(1, 1, 256, 192), ToImage(expected)), QString());
      // Sunken: the border's top edge is drawn darker than its bottom edge.
      QVERIFY(qGray(framed.pixel(128, 0)) < qGray(framed.pixel(128, 193)));
      QCOMPARE(f.editor().screens.current(), ScreenImage{});  // a preview takes nothing
    }

    DoubleClickRow(f, 1);
    const ScreenImage taken = ScreenAt(image, kEntries[2].offset());
    auto* panel = f.control<QTabWidget>("MainPanel");
    QCOMPARE(panel->tabText(panel->currentIndex()), QStringLiteral("Image"));
    QCOMPARE(f.editor().screens.current(), taken);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::TrdEntry);
    QCOMPARE(f.editor().document.TrdSourceEntry.offset, kEntries[2].offset());
    const ExpectedViews want = RenderExpected(taken, ViewMode::Normal);
    QTRY_COMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), want.bitmap), QString());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), want.colour), QString());
  }

  void ctrlSWritesTheEditedEntryBackAndRefusesOneTooSmall() {
    const QString path = WriteImage(QStringLiteral("save.trd"));
    const QByteArray original = ReadAll(path);
    QCOMPARE(original.size(), kImageSize);
    WindowFixture f;
    QVERIFY(f.active());
    ShowBrowser(f);
    QVERIFY(DropFiles(f.control("TrdList"), {path}));

    // Take entry 2, preview entry 0, flip a cell with the mouse, Ctrl+S:
    // only entry 2's bytes change, to the edited screen.
    DoubleClickRow(f, 1);
    ShowBrowser(f);
    ClickRow(f, 0);
    QCOMPARE(f.editor().document.TrdSourceEntry.offset, kEntries[2].offset());
    ClickTab(f, 0);
    ScreenImage expected = ScreenAt(original, kEntries[2].offset());
    FlipCell(expected, 7, 3);
    PressCell(f, 7, 3);
    QCOMPARE(f.editor().screens.current(), expected);

    PressCtrlS(f);
    const QByteArray saved = ReadAll(path);
    QCOMPARE(saved, WithScreenAt(original, kEntries[2].offset(), expected));
    int changed = 0;
    for (int i = 0; i < kImageSize; ++i) changed += saved[i] != original[i];
    QVERIFY(changed >= 1 && changed <= 9);  // the cell's eight bitmap bytes and its attribute

    // An entry in 26 sectors would spill over what follows it: Save says so
    // and leaves the image alone.
    ShowBrowser(f);
    DoubleClickRow(f, 2);
    QCOMPARE(f.editor().document.TrdSourceEntry.offset, kEntries[3].offset());
    auto seen = std::make_shared<SeenMessage>();
    const ModalAnswer answer = AnswerMessageBox(seen);
    PressCtrlS(f);
    QVERIFY(answer.answered());
    QCOMPARE(seen->title, QStringLiteral("Error"));
    QCOMPARE(seen->text, QStringLiteral("entry is too small to hold a screen!\n") + path);
    QCOMPARE(ReadAll(path), saved);

    // Keys still reach the window after the message box has closed.
    QVERIFY(f.reactivate());
    ShowBrowser(f);
    DoubleClickRow(f, 0);
    ScreenImage first = ScreenAt(original, kEntries[0].offset());
    FlipCell(first, 31, 23);
    PressCell(f, 31, 23);
    PressCtrlS(f);
    QCOMPARE(ReadAll(path), WithScreenAt(saved, kEntries[0].offset(), first));
  }
};

QTEST_MAIN(TrdTest)
#include "trd_test.moc"
