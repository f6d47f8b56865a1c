// Reaching the window without the mouse, and as assistive tools see it: the
// accessible role, name and description of every control, the keyboard paths (Ctrl+Z, the menu
// mnemonics and F10, the catalogue list's arrows and Enter, Tab through the
// controls in their on-screen order), the colour lists' focus mark and the
// empty list's hint.
#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "display/render.h"
#include "support/trd_fixture.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

// Two screen entries and a code file, so the arrows have rows to move over.
QString WriteTwoScreenImage(const QString& path, testing::FixtureBytes& first, testing::FixtureBytes& second) {
  first = testing::FilledBytes(kScreenSize, 7);
  second = testing::FilledBytes(kScreenSize, 99);
  testing::FixtureBytes image = testing::BlankTrdImage();
  testing::AppendTrdFile(image, "one", 'C', 16384, 6912, 27, first);
  testing::AppendTrdFile(image, "code", 'C', 32768, 300, 2, testing::FilledBytes(300, 3));
  testing::AppendTrdFile(image, "two", 'C', 16384, 6912, 27, second);
  return WriteFileBytes(path, image.data(), image.size()) ? path : QString();
}

ScreenImage AsScreen(const testing::FixtureBytes& bytes) {
  ScreenImage screen{};
  std::copy(bytes.begin(), bytes.begin() + kScreenSize, screen.begin());
  return screen;
}

}  // namespace

class AccessTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QAccessible::setActive(true);
  }

  void everyControlReportsItsRoleAndName() {
    WindowFixture f;
    QVERIFY(f.active());
    // Names as assistive tools read them; a description where the text on
    // screen leaves the control's purpose unclear.
    struct Case {
      const char* control;
      QAccessible::Role role;
      const char* name;
      const char* description;  // nullptr: any, but there is one
    };
    const std::vector<Case> cases{
        {"BitmapCanvas", QAccessible::Graphic, "Screen pixels", nullptr},
        {"ColourCanvas", QAccessible::Graphic, "Screen in colour", nullptr},
        {"GridCheck", QAccessible::CheckBox, "Grid", nullptr},
        {"ViewNormalOption", QAccessible::RadioButton, "Normal(1)", nullptr},
        {"ViewInkOption", QAccessible::RadioButton, "ink(2)", nullptr},
        {"ViewPaperOption", QAccessible::RadioButton, "paper(3)", nullptr},
        {"B1Field", QAccessible::EditableText, "b1", nullptr},
        {"B1ColourCombo", QAccessible::ComboBox, "b1 colour", nullptr},
        {"B2ColourCombo", QAccessible::ComboBox, "b2 colour", nullptr},
        {"ByteOpCombo", QAccessible::ComboBox, "Byte operation", nullptr},
        {"B2Field", QAccessible::EditableText, "b2", nullptr},
        {"GoButton", QAccessible::Button, "go!", nullptr},
        {"TrdList", QAccessible::Tree, "Disk image entries", nullptr},
        {"TrdPreviewCanvas", QAccessible::Graphic, "Entry preview", nullptr},
        {"ScreensOnlyCheck", QAccessible::CheckBox, "Screens only (f)", "show only screens"},
    };
    for (const Case& c : cases) {
      QWidget* w = f.control(c.control);
      QVERIFY2(w != nullptr, c.control);
      QCOMPARE(RoleOf(w), c.role);
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
      QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(c.name));
      const QString description = face->text(QAccessible::Description);
      QVERIFY2(!description.isEmpty(), c.control);
      if (c.description != nullptr) QCOMPARE(description, QString::fromUtf8(c.description));
    }
    // The swatches show no text, and are named by their colours.
    const QStringList colours{"black", "blue", "red", "magenta", "green", "cyan", "yellow", "white"};
    for (const char* name : {"B1ColourCombo", "B2ColourCombo"}) {
      auto* combo = f.control<QComboBox>(name);
      QStringList items;
      QAccessibleInterface* list = QAccessible::queryAccessibleInterface(combo->view());
      QVERIFY(list != nullptr);
      for (int i = 0; i < list->childCount(); ++i) items.append(list->child(i)->text(QAccessible::Name));
      QCOMPARE(items, colours);
      for (int i = 0; i < combo->count(); ++i) QVERIFY(combo->itemText(i).isEmpty());
      // The closed list's value is the colour it shows.
      combo->setCurrentIndex(2);
      QCOMPARE(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Value), QStringLiteral("red"));
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(f.control("MainPanel"))->text(QAccessible::Name),
             QStringLiteral("Pages"));
    auto* bar = f.control<QTabWidget>("MainPanel")->findChild<QTabBar*>();
    QVERIFY(bar != nullptr);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(bar);
    QCOMPARE(tabs->role(), QAccessible::PageTabList);
    QStringList pageTabs;  // the bar's other children are its scroll buttons
    for (int i = 0; i < tabs->childCount(); ++i) {
      if (tabs->child(i)->role() == QAccessible::PageTab) pageTabs.append(tabs->child(i)->text(QAccessible::Name));
    }
    QCOMPARE(pageTabs, (QStringList{QStringLiteral("Image"), QStringLiteral("TRD")}));

    // The three options are one exclusive group, and keep behaving as one:
    // a click selects one, and setting one from the core sets it alone.
    QButtonGroup* group = f.control<QRadioButton>("ViewNormalOption")->group();
    QVERIFY(group != nullptr && group->exclusive());
    QCOMPARE(group->buttons().size(), 3);
    for (const char* name : {"ViewInkOption", "ViewPaperOption"})
      QCOMPARE(f.control<QRadioButton>(name)->group(), group);
    QTest::mouseClick(f.control("ViewInkOption"), Qt::LeftButton);
    QVERIFY(QAccessible::queryAccessibleInterface(f.control("ViewInkOption"))->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(f.control("ViewNormalOption"))->state().checked);
    f.toolkit().SetChecked(ControlId::ViewPaperOption, true);
    QVERIFY(f.control<QRadioButton>("ViewInkOption")->isChecked());
    QVERIFY(f.control<QRadioButton>("ViewPaperOption")->isChecked());
  }

  void ctrlZUndoesTheLastOperation() {
    ScreenImage screen = PatternScreen(4);
    const QString path = dir_.filePath(QStringLiteral("undo.scr"));
    QVERIFY(WriteScreenFile(path, screen));
    WindowFixture f;
    QVERIFY(f.active());
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {path}));
    FindMenuAction(f.window(), QStringLiteral("Invert"))->trigger();
    QVERIFY(f.editor().screens.current() != screen);
    for (const char* focus : {"GoButton", "GridCheck", "ByteOpCombo"}) {
      f.control(focus)->setFocus();
      f.clearEvents();
      QTest::keyClick(f.control(focus), Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(f.count(EventKind::Menu, static_cast<int>(MenuId::Undo)), 1);
      QCOMPARE(f.events().size(), std::size_t{1});
      QCOMPARE(f.editor().screens.current(), screen);
      FindMenuAction(f.window(), QStringLiteral("Invert"))->trigger();
    }
    // In the b1 and b2 fields Ctrl+Z stays the field's own undo of typing.
    auto* field = f.control<QLineEdit>("B1Field");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("7"));
    QCOMPARE(field->text(), QStringLiteral("b17"));
    f.clearEvents();
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("b1"));
    QVERIFY(f.events().empty());
  }

  void mnemonicsAndF10OpenTheMenus() {
    WindowFixture f;
    QVERIFY(f.active());
    const QList<QAction*> bar = f.window().menuBar()->actions();
    struct Case {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int menu;
    };
    const std::vector<Case> cases{{Qt::Key_F, Qt::AltModifier, 0},
                                  {Qt::Key_O, Qt::AltModifier, 1},
                                  {Qt::Key_V, Qt::AltModifier, 2},
                                  {Qt::Key_F10, Qt::NoModifier, 0}};
    for (const Case& c : cases) {
      const QString what = QStringLiteral("key %1").arg(c.key);
      f.control("GoButton")->setFocus();
      QTest::keyClick(f.control("GoButton"), c.key, c.modifiers);
      QTRY_VERIFY2(QApplication::activePopupWidget() == bar[c.menu]->menu(), qPrintable(what));
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
      QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
      QVERIFY(f.reactivate());
    }
    // A menu opened from the keyboard runs its items from the keyboard too.
    f.clearEvents();
    QTest::keyClick(f.control("GoButton"), Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() == bar[2]->menu());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    QTRY_COMPARE(f.count(EventKind::Menu, static_cast<int>(MenuId::ViewInk)), 1);
    QVERIFY(f.control<QRadioButton>("ViewInkOption")->isChecked());
    // Undo, a command on the bar, runs at once from its mnemonic.
    QVERIFY(f.reactivate());
    f.clearEvents();
    QTest::keyClick(f.control("GoButton"), Qt::Key_U, Qt::AltModifier);
    QTRY_COMPARE(f.count(EventKind::Menu, static_cast<int>(MenuId::Undo)), 1);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

  void listArrowsPreviewAndEnterTakes() {
    testing::FixtureBytes first;
    testing::FixtureBytes second;
    const QString path = WriteTwoScreenImage(dir_.filePath(QStringLiteral("keys.trd")), first, second);
    QVERIFY(!path.isEmpty());
    WindowFixture f;
    QVERIFY(f.active());
    auto* panel = f.control<QTabWidget>("MainPanel");
    panel->setCurrentIndex(1);
    auto* list = f.control<QTreeWidget>("TrdList");
    QVERIFY(DropFiles(list, {path}));
    QCOMPARE(list->topLevelItemCount(), 2);  // the screens only
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    struct Step {
      Qt::Key key;
      int row;  // the row previewed after the key
      const testing::FixtureBytes* screen;
    };
    const std::vector<Step> steps{{Qt::Key_Down, 0, &first},
                                  {Qt::Key_Down, 1, &second},
                                  {Qt::Key_Up, 0, &first},
                                  {Qt::Key_End, 1, &second}};
    for (const Step& s : steps) {
      f.clearEvents();
      QTest::keyClick(list, s.key);
      QCOMPARE(f.count(EventKind::Control, static_cast<int>(ControlId::TrdList), ControlEventType::Click), 1);
      QCOMPARE(f.toolkit().SelectedIndex(ControlId::TrdList), s.row);
      Canvas expected(kTrdPreviewWidth, kTrdPreviewHeight, 0);
      RenderScreenAtScaleOne(AsScreen(*s.screen), 192, expected);
      QCOMPARE(f.editor().previewCanvas.pixels, expected.pixels);
    }
    // A key that leaves the selection where it is previews nothing again.
    f.clearEvents();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.count(EventKind::Control, static_cast<int>(ControlId::TrdList), ControlEventType::Click), 0);

    QCOMPARE(f.editor().screens.current(), ScreenImage{});
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.count(EventKind::Control, static_cast<int>(ControlId::TrdList), ControlEventType::DoubleClick), 1);
    QCOMPARE(panel->currentIndex(), 0);
    QCOMPARE(f.editor().screens.current(), AsScreen(second));
    QCOMPARE(f.editor().document.sourceKind, SourceKind::TrdEntry);
  }

  void tabFollowsTheOnScreenOrder() {
    WindowFixture f;
    QVERIFY(f.active());
    // The view options are one stop, at the selected one; the arrows move
    // within them (below).
    const QStringList expected{"GridCheck", "ViewNormalOption", "B1Field",       "ByteOpCombo",
                               "B2Field",   "GoButton",         "B1ColourCombo", "B2ColourCombo"};
    f.control("GridCheck")->setFocus();
    QTRY_VERIFY(f.control("GridCheck")->hasFocus());
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("B1ColourCombo"));

    // An arrow in the options selects the next view, as a click does.
    f.control("ViewNormalOption")->setFocus();
    f.clearEvents();
    QTest::keyClick(f.control("ViewNormalOption"), Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ViewInkOption"));
    QVERIFY(f.control<QRadioButton>("ViewInkOption")->isChecked());
    QVERIFY(!f.control<QRadioButton>("ViewNormalOption")->isChecked());
    QCOMPARE(f.count(EventKind::Control, static_cast<int>(ControlId::ViewInkOption)), 1);
    QVERIFY(f.control("ViewInkOption")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("GridCheck"));

    // The same on the "TRD" page: the list, then the filter box.
    f.control<QTabWidget>("MainPanel")->setCurrentIndex(1);
    f.control("TrdList")->setFocus();
    QTRY_VERIFY(f.control("TrdList")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ScreensOnlyCheck"));
  }

  void colourListsShowTheFocus() {
    WindowFixture f;
    QVERIFY(f.active());
    for (const char* name : {"B1ColourCombo", "B2ColourCombo"}) {
      auto* combo = f.control<QComboBox>(name);
      combo->setCurrentIndex(2);
      f.control("GoButton")->setFocus();
      QTRY_VERIFY(!combo->hasFocus());
      const QImage without = Grab(combo);
      combo->setFocus();
      QTRY_VERIFY(combo->hasFocus());
      const QImage with = Grab(combo);
      QVERIFY2(with != without, name);
      const QColor ring = combo->palette().color(QPalette::Active, QPalette::Highlight);
      // The swatch itself is still painted in its colour.
      QStyleOptionComboBox option;
      option.initFrom(combo);
      const QRect field =
          combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
      QCOMPARE(with.pixel(field.topLeft()) | 0xFF000000u, ring.rgb() | 0xFF000000u);
      QCOMPARE(with.pixel(field.bottomRight()) | 0xFF000000u, ring.rgb() | 0xFF000000u);
      const QRect swatch = field.adjusted(1, 1, -1, -1);
      for (const QPoint p : {swatch.topLeft(), swatch.bottomRight(), swatch.center()}) {
        QCOMPARE(with.pixel(p) | 0xFF000000u, SwatchColour(2) | 0xFF000000u);
      }
    }
  }

  void theEmptyListSaysWhatToDropOnIt() {
    testing::FixtureBytes first;
    testing::FixtureBytes second;
    const QString path = WriteTwoScreenImage(dir_.filePath(QStringLiteral("hint.trd")), first, second);
    const QString empty = dir_.filePath(QStringLiteral("empty.trd"));
    const testing::FixtureBytes blank = testing::BlankTrdImage();
    QVERIFY(WriteFileBytes(empty, blank.data(), blank.size()));
    WindowFixture f;
    QVERIFY(f.active());
    f.control<QTabWidget>("MainPanel")->setCurrentIndex(1);
    auto* list = f.control<QTreeWidget>("TrdList");
    // The hint is centred in the viewport, below where the rows go.
    const QRect viewport = list->viewport()->rect();
    const QRect band(viewport.left(), viewport.center().y() - 6, viewport.width(), 12);
    const auto bandIsPlain = [&] {
      const QImage shot = Grab(list->viewport()).copy(band);
      const QRgb base = shot.pixel(0, 0);
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (shot.pixel(x, y) != base) return false;
      return true;
    };
    QVERIFY(!bandIsPlain());
    QVERIFY(DropFiles(list, {path}));
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(bandIsPlain());
    QVERIFY(DropFiles(list, {empty}));  // a disk with no files: the hint again
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!bandIsPlain());
  }
};

QTEST_MAIN(AccessTest)
#include "access_test.moc"
