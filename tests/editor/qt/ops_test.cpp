// The screen operations as the user reaches them in the real window: the
// Operations menu, the b1/b2 fields with the operation drop-down and go!, the
// colour pickers, and Undo on the menu bar.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <algorithm>

#include "ops/bitmap.h"
#include "ops/byte_ops.h"
#include "ops/optimize.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

bool SameBitmap(const ScreenImage& a, const ScreenImage& b) {
  return std::equal(a.begin(), a.begin() + kBitmapSize, b.begin());
}

// Opens the drop-down and clicks item `index` in its list, as the user picks
// an item; the list reports the choice as a user action does.
void ChooseItem(QComboBox* combo, int index) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  QTRY_VERIFY(view->isVisible());
  const QModelIndex item = combo->model()->index(index, 0);
  view->scrollTo(item);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
  QTRY_VERIFY(!view->isVisible());
  QCOMPARE(combo->currentIndex(), index);
}

// Replaces the field's text by typing: select all, erase, type.
void TypeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
  QCOMPARE(field->text(), text);
}

}  // namespace

class OpsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString patternPath_;
  ScreenImage pattern_{};

  // Both canvases show `screen` in the normal view with no highlighted cell.
  static void ShowsScreen(WindowFixture& f, const ScreenImage& screen) {
    const ExpectedViews want = RenderExpected(screen, ViewMode::Normal);
    QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), want.bitmap), QString());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), want.colour), QString());
  }

  // Loads the pattern screen by dropping its file on the bitmap canvas.
  void LoadPattern(WindowFixture& f) {
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {patternPath_}));
    QCOMPARE(f.editor().screens.current(), pattern_);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    pattern_ = PatternScreen(7);
    patternPath_ = dir_.filePath(QStringLiteral("pattern.scr"));
    QVERIFY(WriteScreenFile(patternPath_, pattern_));
  }

  void menuOperationsTransformAndRedraw() {
    struct Case {
      const char* label;
      void (*apply)(ScreenImage& screen, ScreenImage& scratch, const ScreenTables& tables);
    };
    const std::vector<Case> cases{
        {"Optimize(old)", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { OptimizeOld(s); }},
        {"Optimize(vortak)", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { OptimizeVortak(s); }},
        {"Invert", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { InvertScreen(s); }},
        {"Find contour", [](ScreenImage& s, ScreenImage& scratch, const ScreenTables&) { FindContour(s, scratch); }},
        {"Create Mask", [](ScreenImage& s, ScreenImage& scratch, const ScreenTables& t) { CreateMask(s, scratch, t); }},
        {"Mirror Horisontal", [](ScreenImage& s, ScreenImage&, const ScreenTables& t) { MirrorHorizontal(s, t); }},
        {"Mirror Vertical", [](ScreenImage& s, ScreenImage&, const ScreenTables& t) { MirrorVertical(s, t); }},
    };
    ScreenTables tables;
    BuildScreenTables(tables);

    WindowFixture f;
    for (const Case& c : cases) {
      const QString what = QString::fromLatin1(c.label);
      LoadPattern(f);
      if (QTest::currentTestFailed()) return;

      ScreenImage expected = pattern_;
      ScreenImage scratch{};
      c.apply(expected, scratch, tables);
      QVERIFY2(expected != pattern_, qPrintable(what + QStringLiteral(": the pattern shows no change")));

      QAction* action = FindMenuAction(f.window(), what);
      QVERIFY2(action != nullptr, qPrintable(what));
      f.clearEvents();
      action->trigger();
      QCOMPARE(f.events().size(), std::size_t{1});
      QVERIFY2(f.editor().screens.current() == expected, qPrintable(what));
      QVERIFY2(f.editor().screens.snapshot() == pattern_, qPrintable(what + QStringLiteral(": undo snapshot")));
      ShowsScreen(f, expected);
      if (QTest::currentTestFailed()) {
        qWarning("the canvases after %s", c.label);
        return;
      }
    }
  }

  void goAppliesTheChosenOperationFromTheFields() {
    struct Case {
      int operation;  // index in the operation drop-down
      const char* b1;
      const char* b2;
      std::uint8_t b1Value;
      std::uint8_t b2Value;
    };
    const std::vector<Case> cases{
        {7, "1", "6", 1, 6},            // Change both ink/paper
        {4, "", "%10000000", 0, 0x80},  // EOR toggles flash
        {1, "$49", "-1", 0x49, 0xFF},   // replace one exact byte
        {6, "  3junk", "+4", 3, 4},     // Change paper
    };
    WindowFixture f;
    QVERIFY(f.active());
    auto* b1 = f.control<QLineEdit>("B1Field");
    auto* b2 = f.control<QLineEdit>("B2Field");
    auto* ops = f.control<QComboBox>("ByteOpCombo");
    QWidget* go = f.control("GoButton");
    for (const Case& c : cases) {
      const QString what = QStringLiteral("operation %1 with '%2' '%3'").arg(c.operation).arg(c.b1).arg(c.b2);
      LoadPattern(f);
      if (QTest::currentTestFailed()) return;
      const ScreenImage& before = pattern_;
      ScreenImage expected = before;
      ApplyByteOperation(expected, c.operation, c.b1Value, c.b2Value);
      QVERIFY2(expected != before, qPrintable(what + QStringLiteral(": no attribute would change")));

      TypeInto(b1, QString::fromLatin1(c.b1));
      TypeInto(b2, QString::fromLatin1(c.b2));
      ChooseItem(ops, c.operation);
      if (QTest::currentTestFailed()) return;
      QVERIFY(f.reactivate());
      // Choosing the operation does nothing by itself.
      QCOMPARE(f.editor().screens.current(), before);

      f.clearEvents();
      QTest::mouseClick(go, Qt::LeftButton);
      QCOMPARE(f.count(EventKind::Control, 7, ControlEventType::Click), 1);
      QVERIFY2(f.editor().screens.current() == expected, qPrintable(what));
      QVERIFY2(SameBitmap(f.editor().screens.current(), pattern_), qPrintable(what));
      QVERIFY2(f.editor().screens.snapshot() == before, qPrintable(what));
      ShowsScreen(f, expected);
      if (QTest::currentTestFailed()) return;
    }
  }

  void swatchFillsTheOperandOnly() {
    WindowFixture f;
    QVERIFY(f.active());
    LoadPattern(f);
    const ScreenImage snapshot = f.editor().screens.snapshot();
    const QImage bitmapShown = Grab(f.control("BitmapCanvas"));
    const QImage colourShown = Grab(f.control("ColourCanvas"));

    f.clearEvents();
    ChooseItem(f.control<QComboBox>("B2ColourCombo"), 5);
    if (QTest::currentTestFailed()) return;
    QVERIFY(f.reactivate());
    QCOMPARE(f.count(EventKind::Control, 16, ControlEventType::Change), 1);
    QCOMPARE(f.control<QLineEdit>("B2Field")->text(), QStringLiteral("5"));
    QCOMPARE(f.control<QLineEdit>("B1Field")->text(), QStringLiteral("b1"));
    QCOMPARE(f.editor().screens.current(), pattern_);
    QCOMPARE(f.editor().screens.snapshot(), snapshot);
    QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), bitmapShown), QString());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), colourShown), QString());

    // The picked number is the operand go! then uses.
    ChooseItem(f.control<QComboBox>("ByteOpCombo"), 4);
    if (QTest::currentTestFailed()) return;
    QVERIFY(f.reactivate());
    QTest::mouseClick(f.control("GoButton"), Qt::LeftButton);
    ScreenImage expected = pattern_;
    ApplyByteOperation(expected, 4, 0, 5);
    QCOMPARE(f.editor().screens.current(), expected);
  }

  void undoOnTheBarRestoresTheScreen() {
    WindowFixture f;
    QVERIFY(f.active());
    LoadPattern(f);
    FindMenuAction(f.window(), QStringLiteral("Create Mask"))->trigger();
    QVERIFY(f.editor().screens.current() != pattern_);

    QMenuBar* bar = f.window().menuBar();
    QAction* undo = FindMenuAction(f.window(), QStringLiteral("Undo"));
    QVERIFY(undo != nullptr && undo->menu() == nullptr);
    for (int time = 1; time <= 2; ++time) {
      f.clearEvents();
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(undo).center());
      QCOMPARE(f.count(EventKind::Menu, 12), 1);
      QVERIFY2(f.editor().screens.current() == pattern_, qPrintable(QStringLiteral("undo %1").arg(time)));
      ShowsScreen(f, pattern_);
      if (QTest::currentTestFailed()) return;
    }
  }
};

QTEST_MAIN(OpsTest)
#include "ops_test.moc"
