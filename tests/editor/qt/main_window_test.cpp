// The main window as the user meets it: its frame, menu bar, shortcuts,
// controls, colour drop-downs, drops, canvas pixels and mouse reports, the
// catalogue list's reports, and the ways the run ends.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "editor/editing.h"
#include "editor/qt/canvas_widget.h"
#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

QRgb Rgb(std::uint32_t argb) { return static_cast<QRgb>(argb) | 0xFF000000u; }

QRgb SwatchRgb(int i) {
  // Red with bit 1, green with bit 2, blue with bit 0, each at 255.
  return qRgb((i & 2) ? 255 : 0, (i & 4) ? 255 : 0, (i & 1) ? 255 : 0);
}

QPoint InWindow(QWidget* widget, QPoint local, QWidget* window) { return widget->mapTo(window, local); }

bool AllPixels(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) != (colour | 0xFF000000u)) return false;
  return true;
}

// Records the region of every paint event of the widgets it watches.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(std::vector<QWidget*> widgets) : widgets_(std::move(widgets)), regions_(widgets_.size()) {
    for (QWidget* w : widgets_) w->installEventFilter(this);
  }
  QRegion painted(std::size_t i) const { return regions_[i]; }
  int paints() const { return paints_; }
  void clear() {
    for (QRegion& r : regions_) r = QRegion();
    paints_ = 0;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (watched == widgets_[i]) {
          regions_[i] += static_cast<QPaintEvent*>(event)->region();
          ++paints_;
        }
      }
    }
    return false;
  }

 private:
  std::vector<QWidget*> widgets_;
  std::vector<QRegion> regions_;
  int paints_ = 0;
};

// The titles the window was given, in order.
class TitleRecorder : public QObject {
 public:
  explicit TitleRecorder(QWidget* window) : window_(window) { window->installEventFilter(this); }
  int changes() const { return static_cast<int>(titles_.size()); }
  QString first() const { return titles_.empty() ? QString() : titles_.front(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowTitleChange) titles_.push_back(window_->windowTitle());
    return false;
  }

 private:
  QWidget* window_;
  std::vector<QString> titles_;
};

// What the window shows on screen (its backing store) in the widget's place:
// the result of every paint so far, partial ones included.
QImage OnScreen(QWidget* widget, QWidget* window) {
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

QRegion CellSquare(int col, int row) { return QRegion(col * 16, row * 16, 16, 16); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  QString WritePattern(const QString& name, std::uint8_t seed, ScreenImage* screen = nullptr) {
    const ScreenImage pattern = PatternScreen(seed);
    if (screen != nullptr) *screen = pattern;
    const QString path = dir_.filePath(name);
    if (!WriteScreenFile(path, pattern)) return {};
    return path;
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void frameTitleAndClientArea() {
    WindowFixture f;
    QVERIFY(f.active());
    QMainWindow& w = f.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelmarin 1.0h"));
    QCOMPARE(w.pos(), QPoint(381, 118));
    QCOMPARE(w.centralWidget()->size(), QSize(1073, 510));
    QVERIFY(w.menuBar()->isVisible());
    QCOMPARE(w.centralWidget()->geometry().top(), w.menuBar()->geometry().bottom() + 1);
    QCOMPARE(w.windowState(), Qt::WindowNoState);
    QVERIFY(w.isVisible());
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto* panel = f.control<QTabWidget>("MainPanel");
    QVERIFY(panel != nullptr);
    QCOMPARE(panel->parentWidget(), w.centralWidget());
    QCOMPARE(panel->geometry(), QRect(0, 0, 1073, 510));
    QCOMPARE(panel->count(), 2);
    QCOMPARE(panel->tabText(0), QStringLiteral("Image"));
    QCOMPARE(panel->tabText(1), QStringLiteral("TRD"));
    QCOMPARE(panel->currentIndex(), 0);

    // Resizing the window moves and sizes nothing inside it.
    QWidget* canvas = f.control("ColourCanvas");
    const QRect canvasBefore = canvas->geometry();
    w.resize(w.width() + 200, w.height() + 100);
    QTRY_COMPARE(w.size().width() >= 1073 + 200, true);
    QCOMPARE(panel->geometry(), QRect(0, 0, 1073, 510));
    QCOMPARE(canvas->geometry(), canvasBefore);
    w.resize(600, 300);
    QCoreApplication::processEvents();
    QCOMPARE(panel->geometry(), QRect(0, 0, 1073, 510));
    QCOMPARE(canvas->geometry(), canvasBefore);
  }

  void menuBarTitlesItemsAndIds() {
    struct Item {
      const char* label;  // nullptr for a separator
      int id;
    };
    struct Menu {
      const char* title;
      std::vector<Item> items;
    };
    const std::vector<Menu> expected{
        {"File",
         {{"Open..\tCtrl+O", 0},
          {"Save\tCtrl+S", 1},
          {"Save As..", 2},
          {"Export picture..", 16},
          {nullptr, -1},
          {"Copy\tCtrl+C", 17},
          {"Paste\tCtrl+V", 18},
          {nullptr, -1},
          {"Quit\tCtrl+Q", 3}}},
        {"Operations",
         {{"Optimize(old)", 4},
          {"Optimize(vortak)", 5},
          {"Invert", 6},
          {"Split picture+attributes", 7},
          {"Find contour", 8},
          {"Create Mask", 9},
          {nullptr, -1},
          {"Mirror Horisontal", 10},
          {"Mirror Vertical", 11}}},
        {"View", {{"Normal\tAlt+1", 13}, {"ink\tAlt+2", 14}, {"paper\tAlt+3", 15}, {nullptr, -1}, {"Flash", 19}}},
    };

    WindowFixture f;
    const QList<QAction*> bar = f.window().menuBar()->actions();
    QCOMPARE(bar.size(), 4);
    // Each title shows as given, its first letter underlined as the mnemonic.
    for (int m = 0; m < 3; ++m) {
      QCOMPARE(bar[m]->text(), u'&' + QString::fromLatin1(expected[m].title));
      QVERIFY(bar[m]->menu() != nullptr);
    }
    QCOMPARE(bar[3]->text(), QStringLiteral("&Undo"));
    QVERIFY(bar[3]->menu() == nullptr);

    // Choosing each item hands the core exactly its id; the dialogs that some
    // items open are cancelled. Quit comes last, as it ends the run.
    ModalDismisser dismisser;
    QAction* quit = nullptr;
    std::vector<int> chosen;
    for (int m = 0; m < 3; ++m) {
      const QList<QAction*> items = bar[m]->menu()->actions();
      QCOMPARE(items.size(), static_cast<qsizetype>(expected[m].items.size()));
      for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& want = expected[m].items[static_cast<std::size_t>(i)];
        if (want.label == nullptr) {
          QVERIFY2(items[i]->isSeparator(), qPrintable(QStringLiteral("item %1 of %2").arg(i).arg(m)));
          continue;
        }
        QVERIFY(!items[i]->isSeparator());
        QCOMPARE(items[i]->text(), QString::fromLatin1(want.label));
        if (want.id == 3) {
          quit = items[i];
          continue;
        }
        f.clearEvents();
        items[i]->trigger();
        QCOMPARE(f.events().size(), std::size_t{1});
        QCOMPARE(f.events()[0].kind, EventKind::Menu);
        QCOMPARE(f.events()[0].id, want.id);
        chosen.push_back(want.id);
      }
    }
    QCOMPARE(chosen.size(), std::size_t{18});
    f.clearEvents();
    bar[3]->trigger();
    QCOMPARE(f.count(EventKind::Menu, 12), 1);
    QVERIFY(quit != nullptr);
    QSignalSpy ended(&f.window(), &qt::MainWindow::ended);
    quit->trigger();
    QCOMPARE(f.count(EventKind::Menu, 3), 1);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!f.window().isVisible());
  }

  void undoOnTheBarRunsAtOnce() {
    ScreenImage screen;
    const QString path = WritePattern(QStringLiteral("undo.scr"), 5, &screen);
    WindowFixture f({CorePath(path)});
    QVERIFY(f.active());
    QCOMPARE(f.editor().screens.current(), screen);  // loaded at start-up; the snapshot is still zero

    QMenuBar* bar = f.window().menuBar();
    QAction* undo = bar->actions().at(3);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(undo).center());
    QCOMPARE(f.count(EventKind::Menu, 12), 1);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QCOMPARE(f.editor().screens.current(), ScreenImage{});
    const ExpectedViews zero = RenderExpected(ScreenImage{}, ViewMode::Normal);
    QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), zero.bitmap), QString());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), zero.colour), QString());
  }

  void shortcutsDeliverTheirItemOnce() {
    struct Case {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int item;  // -1: nothing is delivered
    };
    const std::vector<Case> cases{
        {Qt::Key_1, Qt::AltModifier, 13},
        {Qt::Key_2, Qt::AltModifier, 14},
        {Qt::Key_3, Qt::AltModifier, 15},
        {Qt::Key_O, Qt::ControlModifier, 0},
        {Qt::Key_S, Qt::ControlModifier, 1},
        {Qt::Key_2, Qt::AltModifier | Qt::KeypadModifier, -1},  // digits of the main keyboard only
        {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, -1},
    };
    WindowFixture f;
    QVERIFY(f.active());
    ModalDismisser dismisser;  // Ctrl+O opens the file dialog and then a message
    for (const char* focusName : {"B1Field", "GoButton", "ColourCanvas"}) {
      QWidget* focus = f.control(focusName);
      focus->setFocus();
      for (const Case& c : cases) {
        f.clearEvents();
        QTest::keyClick(focus, c.key, c.modifiers);
        QCoreApplication::processEvents();
        const QString what = QStringLiteral("%1 key %2 on %3").arg(int(c.modifiers)).arg(c.key).arg(focusName);
        if (c.item < 0) {
          QVERIFY2(f.events().empty(), qPrintable(what));
        } else {
          QVERIFY2(f.events().size() == 1, qPrintable(what + QStringLiteral(": %1 events").arg(f.events().size())));
          QCOMPARE(f.count(EventKind::Menu, c.item), 1);
        }
        QVERIFY(f.reactivate());  // a closed dialog leaves no active window offscreen
        focus->setFocus();
      }
    }
    QCOMPARE(f.control<QLineEdit>("B1Field")->text(), QStringLiteral("b1"));
    QSignalSpy ended(&f.window(), &qt::MainWindow::ended);
    f.clearEvents();
    QTest::keyClick(f.control("B2Field"), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(f.count(EventKind::Menu, 3), 1);
    QCOMPARE(ended.count(), 1);
  }

  void viewShortcutsSelectOneOptionAndRedraw() {
    struct Case {
      Qt::Key key;
      const char* selected;
      ViewMode mode;
    };
    const std::vector<Case> cases{
        {Qt::Key_2, "ViewInkOption", ViewMode::Ink},
        {Qt::Key_3, "ViewPaperOption", ViewMode::Paper},
        {Qt::Key_1, "ViewNormalOption", ViewMode::Normal},
    };
    ScreenImage screen;
    const QString path = WritePattern(QStringLiteral("views.scr"), 9, &screen);
    WindowFixture f({CorePath(path)});
    QVERIFY(f.active());
    for (const Case& c : cases) {
      QTest::keyClick(f.control("B2Field"), c.key, Qt::AltModifier);
      for (const char* option : {"ViewNormalOption", "ViewInkOption", "ViewPaperOption"}) {
        QCOMPARE(f.control<QRadioButton>(option)->isChecked(), qstrcmp(option, c.selected) == 0);
      }
      const ExpectedViews want = RenderExpected(screen, c.mode);
      QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), want.colour), QString());
      QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), want.bitmap), QString());
    }
  }

  void controlsAsLaidOut() {
    struct Case {
      const char* name;
      const char* className;
      int tab;
      QRect geometry;
      const char* text;
      const char* tooltip;
    };
    // In creation order on each page.
    const std::vector<Case> cases{
        {"BitmapCanvas",
         "kelmarin::qt::CanvasWidget",
         0,
         {0, 20, 512, 384},
         "",
         "pixels: left click flips a cell, right click the rest of its row"},
        {"ColourCanvas",
         "kelmarin::qt::CanvasWidget",
         0,
         {530, 20, 512, 384},
         "",
         "colours: left click flips a cell, right click the rest of its row"},
        {"GridCheck", "QCheckBox", 0, {0, 0, 80, 20}, "Grid", ""},
        {"ViewNormalOption", "QRadioButton", 0, {100, 0, 80, 20}, "Normal(1)", ""},
        {"ViewInkOption", "QRadioButton", 0, {180, 0, 80, 20}, "ink(2)", ""},
        {"ViewPaperOption", "QRadioButton", 0, {260, 0, 80, 20}, "paper(3)", ""},
        {"B1Field", "QLineEdit", 0, {0, 405, 40, 20}, "b1", "b1"},
        {"B1ColourCombo", "QComboBox", 0, {0, 425, 40, 20}, "", "puts this colour's number in b1"},
        {"B2ColourCombo", "QComboBox", 0, {200, 425, 40, 20}, "", "puts this colour's number in b2"},
        {"ByteOpCombo", "QComboBox", 0, {40, 405, 160, 20}, "", "the byte operation go! runs with b1 and b2"},
        {"B2Field", "QLineEdit", 0, {200, 405, 40, 20}, "b2", "b2"},
        {"GoButton", "QPushButton", 0, {240, 405, 40, 20}, "go!", "runs the chosen byte operation"},
        {"TrdList", "QTreeWidget", 1, {258, 0, 390, 200}, "", ""},
        // Inside its frame, one pixel in from the page's corner.
        {"TrdPreviewCanvas", "kelmarin::qt::CanvasWidget", 1, {1, 1, 256, 192}, "", ""},
        {"ScreensOnlyCheck", "QCheckBox", 1, {650, 0, 40, 20}, "f", "filter only screens"},
    };
    WindowFixture f;
    auto* panel = f.control<QTabWidget>("MainPanel");
    std::vector<QStringList> order(2);
    for (const Case& c : cases) {
      QWidget* w = f.control(c.name);
      QVERIFY2(w != nullptr, c.name);
      QVERIFY2(w->inherits(c.className), c.name);
      QWidget* page = panel->widget(c.tab);
      QWidget* onPage = w;  // the control, or the frame around it
      while (onPage->parentWidget() != nullptr && onPage->parentWidget() != page) onPage = onPage->parentWidget();
      QVERIFY2(onPage->parentWidget() == page, c.name);
      QCOMPARE(QRect(w->mapTo(page, QPoint(0, 0)), w->size()), c.geometry);
      QCOMPARE(w->toolTip(), QString::fromLatin1(c.tooltip));
      if (auto* button = qobject_cast<QAbstractButton*>(w)) QCOMPARE(button->text(), QString::fromLatin1(c.text));
      if (auto* field = qobject_cast<QLineEdit*>(w)) QCOMPARE(field->text(), QString::fromLatin1(c.text));
      if (auto* combo = qobject_cast<QComboBox*>(w)) QVERIFY2(!combo->isEditable(), c.name);
      order[static_cast<std::size_t>(c.tab)].append(onPage->objectName());
    }
    for (int tab = 0; tab < 2; ++tab) {
      QStringList created;
      for (QObject* child : panel->widget(tab)->children()) {
        if (child->isWidgetType()) created.append(child->objectName());
      }
      QCOMPARE(created, order[static_cast<std::size_t>(tab)]);
    }

    // Initial states.
    QVERIFY(!f.control<QCheckBox>("GridCheck")->isChecked());
    QVERIFY(f.control<QRadioButton>("ViewNormalOption")->isChecked());
    QVERIFY(!f.control<QRadioButton>("ViewInkOption")->isChecked());
    QVERIFY(!f.control<QRadioButton>("ViewPaperOption")->isChecked());
    QVERIFY(f.control<QCheckBox>("ScreensOnlyCheck")->isChecked());
    auto* ops = f.control<QComboBox>("ByteOpCombo");
    const QStringList opTexts{"choose byte operations",
                              "b1 replace to b2",
                              "b1 AND b2",
                              "b1 OR b2",
                              "b1 EOR(xor) b2",
                              "Change ink b1 to b2",
                              "Change paper b1 to b2",
                              "Change both ink/paper b1 to b2"};
    QCOMPARE(ops->count(), 8);
    for (int i = 0; i < 8; ++i) QCOMPARE(ops->itemText(i), opTexts[i]);
    QCOMPARE(ops->currentIndex(), 0);
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::ByteOpCombo), 0);
    for (const char* name : {"B1ColourCombo", "B2ColourCombo"}) {
      auto* combo = f.control<QComboBox>(name);
      QCOMPARE(combo->count(), 8);
      for (int i = 0; i < 8; ++i) QVERIFY(combo->itemText(i).isEmpty());
      QCOMPARE(combo->currentIndex(), -1);
    }
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::B1ColourCombo), -1);

    auto* list = f.control<QTreeWidget>("TrdList");
    const QStringList titles{"Name", "T", "StA", "Size", "Trk", "Sect"};
    const std::vector<int> widths{100, 40, 50, 50, 40, 40};
    QCOMPARE(list->columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
      QCOMPARE(list->headerItem()->text(c), titles[c]);
      QCOMPARE(list->header()->sectionSize(c), widths[static_cast<std::size_t>(c)]);
    }
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::TrdList), -1);

    // White until first drawn; the whole preview inside a sunken border
    // drawn around it.
    QVERIFY(AllPixels(Grab(f.control("BitmapCanvas")), qRgb(255, 255, 255)));
    QVERIFY(AllPixels(Grab(f.control("ColourCanvas")), qRgb(255, 255, 255)));
    auto* frame = f.control<QFrame>("TrdPreviewCanvasFrame");
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->frameShadow(), QFrame::Sunken);
    QCOMPARE(frame->frameWidth(), 1);
    QCOMPARE(frame->geometry(), QRect(0, 0, 258, 194));
    const QImage framed = Grab(frame);
    QVERIFY(AllPixels(framed.copy(1, 1, 256, 192), qRgb(255, 255, 255)));
    QVERIFY(!AllPixels(framed, qRgb(255, 255, 255)));  // the border is drawn
  }

  void optionsAndGridRedrawFromClicks() {
    ScreenImage screen;
    const QString path = WritePattern(QStringLiteral("clicks.scr"), 3, &screen);
    WindowFixture f({CorePath(path)});
    QTest::mouseClick(f.control("ViewInkOption"), Qt::LeftButton);
    QCOMPARE(f.count(EventKind::Control, 13), 1);
    QVERIFY(f.control<QRadioButton>("ViewInkOption")->isChecked());
    QVERIFY(!f.control<QRadioButton>("ViewNormalOption")->isChecked());
    QVERIFY(!f.control<QRadioButton>("ViewPaperOption")->isChecked());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), RenderExpected(screen, ViewMode::Ink).colour), QString());

    QTest::mouseClick(f.control("GridCheck"), Qt::LeftButton);
    QCOMPARE(f.count(EventKind::Control, 3), 1);
    QVERIFY(f.control<QCheckBox>("GridCheck")->isChecked());
    const ExpectedViews grid = RenderExpected(screen, ViewMode::Ink, true);
    QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), grid.bitmap), QString());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), grid.colour), QString());

    // The core sets each option on its own; only a click clears the others.
    f.toolkit().SetChecked(ControlId::ViewPaperOption, true);
    QVERIFY(f.toolkit().IsChecked(ControlId::ViewInkOption));
    QVERIFY(f.toolkit().IsChecked(ControlId::ViewPaperOption));
    f.toolkit().SetChecked(ControlId::ViewInkOption, false);
    f.toolkit().SetChecked(ControlId::ViewPaperOption, false);
    QVERIFY(!f.toolkit().IsChecked(ControlId::ViewInkOption));
    QVERIFY(!f.toolkit().IsChecked(ControlId::ViewPaperOption));
    QTest::mouseClick(f.control("ViewPaperOption"), Qt::LeftButton);
    QVERIFY(f.toolkit().IsChecked(ControlId::ViewPaperOption));
    QVERIFY(!f.toolkit().IsChecked(ControlId::ViewNormalOption));
  }

  void colourDropDownsShowSwatches() {
    WindowFixture f;
    QVERIFY(f.active());
    for (const auto& [name, id] : {std::pair{"B1ColourCombo", 15}, std::pair{"B2ColourCombo", 16}}) {
      auto* combo = f.control<QComboBox>(name);
      const QImage closedEmpty = Grab(combo);

      combo->showPopup();
      QAbstractItemView* view = combo->view();
      QTRY_VERIFY(view->isVisible());
      const QImage popup = Grab(view->viewport());
      for (int i = 0; i < 8; ++i) {
        const QRect item = view->visualRect(combo->model()->index(i, 0));
        QCOMPARE(item.height(), 24);
        const QString at = QStringLiteral("%1 item %2").arg(name).arg(i);
        QVERIFY2(popup.pixel(item.center()) == SwatchRgb(i), qPrintable(at));
        QVERIFY2(popup.pixel(item.topLeft() + QPoint(1, 1)) == SwatchRgb(i), qPrintable(at));
        QVERIFY2(popup.pixel(item.bottomRight() - QPoint(1, 1)) == SwatchRgb(i), qPrintable(at));
        // The one-pixel ring around the swatch is not painted.
        QVERIFY2(popup.pixel(item.topLeft()) != SwatchRgb(i) || popup.pixel(item.topLeft()) == popup.pixel(0, 0),
                 qPrintable(at));
        if (i != 7) QVERIFY2(popup.pixel(item.bottomRight()) != SwatchRgb(i), qPrintable(at));
      }
      // Choosing swatch 3 reports a change and the closed field shows it.
      const QRect third = view->visualRect(combo->model()->index(3, 0));
      f.clearEvents();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center());
      QTRY_VERIFY(!view->isVisible());
      QCOMPARE(combo->currentIndex(), 3);
      QCOMPARE(f.toolkit().SelectedIndex(static_cast<ControlId>(id)), 3);
      QCOMPARE(f.count(EventKind::Control, id, ControlEventType::Change), 1);

      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.editable = false;
      const QRect field =
          combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
      const QImage closed = Grab(combo);
      QCOMPARE(closed.pixel(field.center()), SwatchRgb(3));
      QCOMPARE(closed.pixel(field.topLeft() + QPoint(1, 1)), SwatchRgb(3));
      QVERIFY(closed.pixel(field.topLeft()) != SwatchRgb(3));
      QVERIFY(closedEmpty.pixel(field.center()) != SwatchRgb(3));
    }
  }

  void dropsOnTheCanvasesLoadTheFirstFile() {
    // A name with a blank and a letter outside ASCII comes through unchanged.
    ScreenImage plain;
    const QString plainPath = WritePattern(QStringLiteral("my pic \u00e9.scr"), 11, &plain);
    QVERIFY(!plainPath.isEmpty());
    WindowFixture f;
    QVERIFY(DropFiles(f.control("BitmapCanvas"), {plainPath}));
    QCOMPARE(f.count(EventKind::FileDrop, 0), 1);
    QCOMPARE(f.editor().screens.current(), plain);
    QCOMPARE(f.editor().document.CurrentFileName, CorePath(plainPath));
    QCOMPARE(f.editor().document.sourceKind, SourceKind::PlainFile);
    const ExpectedViews want = RenderExpected(plain, ViewMode::Normal);
    QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), want.bitmap), QString());
    QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), want.colour), QString());

    // Three files on the colour canvas: the first, a Hobeta file, is loaded.
    const ScreenImage hobetaScreen = PatternScreen(23);
    std::vector<std::uint8_t> hobeta(17 + kScreenSize, 0x41);
    std::copy(hobetaScreen.begin(), hobetaScreen.end(), hobeta.begin() + 17);
    const QString hobetaPath = dir_.filePath(QStringLiteral("first.$c"));
    QVERIFY(WriteFileBytes(hobetaPath, hobeta.data(), hobeta.size()));
    const QString second = WritePattern(QStringLiteral("second.scr"), 29);
    f.clearEvents();
    QVERIFY(DropFiles(f.control("ColourCanvas"), {hobetaPath, second, plainPath}));
    QCOMPARE(f.events().size(), std::size_t{1});
    QCOMPARE(f.events()[0].id, 1);
    QCOMPARE(f.events()[0].text, CorePath(hobetaPath) + "\n" + CorePath(second) + "\n" + CorePath(plainPath));
    QCOMPARE(f.editor().screens.current(), hobetaScreen);
    QCOMPARE(f.editor().document.sourceKind, SourceKind::HobetaFile);
    QCOMPARE(f.editor().document.CurrentFileName, CorePath(hobetaPath));

    // The list takes drops too; no other control does.
    f.clearEvents();
    QVERIFY(DropFiles(f.control("TrdList"), {plainPath, second}));
    QCOMPARE(f.count(EventKind::FileDrop, 9), 1);
    QCOMPARE(f.events()[0].text, CorePath(plainPath) + "\n" + CorePath(second));
    f.clearEvents();
    for (const char* name : {"B1Field", "B2Field", "GoButton", "ByteOpCombo", "B1ColourCombo", "GridCheck",
                             "TrdPreviewCanvas", "ScreensOnlyCheck", "MainPanel"}) {
      QVERIFY2(!DropFiles(f.control(name), {plainPath}), name);
    }
    QVERIFY(f.events().empty());
    QCOMPARE(f.control<QLineEdit>("B1Field")->text(), QStringLiteral("b1"));
  }

  void canvasesShowCorpusScreens() {
    const std::vector<QString> screens = CorpusScreens();
    if (screens.empty()) QSKIP("corpus folder is absent; the built fixtures cover the canvases");
    WindowFixture f;
    for (const QString& path : screens) {
      QVERIFY(DropFiles(f.control("ColourCanvas"), {path}));
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      ScreenImage screen{};
      std::memcpy(screen.data(), bytes.constData(), screen.size());
      const ExpectedViews want = RenderExpected(screen, ViewMode::Normal);
      QCOMPARE(FirstDifference(Grab(f.control("BitmapCanvas")), want.bitmap), QString());
      QCOMPARE(FirstDifference(Grab(f.control("ColourCanvas")), want.colour), QString());
    }
  }

  void canvasesReportPressesAndMotion() {
    WindowFixture f;
    QVERIFY(f.active());
    QWidget* w = &f.window();
    QWindow* handle = w->windowHandle();
    QWidget* bitmap = f.control("BitmapCanvas");
    QWidget* colour = f.control("ColourCanvas");

    QTest::mouseMove(handle, InWindow(bitmap, {40, 50}, w));
    QTRY_VERIFY(f.count(EventKind::Control, 0, ControlEventType::MouseMove) >= 1);
    QCOMPARE(f.events().back().x, 40);
    QCOMPARE(f.events().back().y, 50);

    struct Case {
      QWidget* canvas;
      int id;
      Qt::MouseButton button;
      ControlEventType type;
      QPoint at;
    };
    const std::vector<Case> cases{
        {bitmap, 0, Qt::LeftButton, ControlEventType::LeftButtonDown, {17, 33}},
        {colour, 1, Qt::RightButton, ControlEventType::RightButtonDown, {511, 383}},
        {colour, 1, Qt::LeftButton, ControlEventType::LeftButtonDown, {0, 0}},
    };
    for (const Case& c : cases) {
      f.clearEvents();
      QTest::mousePress(handle, c.button, {}, InWindow(c.canvas, c.at, w));
      QTest::mouseRelease(handle, c.button, {}, InWindow(c.canvas, c.at, w));
      QCOMPARE(f.count(EventKind::Control, c.id, c.type), 1);
      const Event& press =
          *std::find_if(f.events().begin(), f.events().end(), [&](const Event& e) { return e.type == c.type; });
      QCOMPARE(QPoint(press.x, press.y), c.at);
      QTest::qWait(QApplication::doubleClickInterval() + 50);  // the next press is not a double click
    }

    // Each press of a double click is a press.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
      f.clearEvents();
      QTest::mouseDClick(handle, button, {}, InWindow(bitmap, {100, 100}, w));
      const ControlEventType type =
          button == Qt::LeftButton ? ControlEventType::LeftButtonDown : ControlEventType::RightButtonDown;
      QCOMPARE(f.count(EventKind::Control, 0, type), 2);
      QTest::qWait(QApplication::doubleClickInterval() + 50);
    }

    // While a button is held the pointer is confined to the canvas: motion
    // beyond its edge puts the pointer back on the nearest canvas pixel, and
    // every report comes from inside the canvas.
    f.clearEvents();
    QTest::mousePress(handle, Qt::LeftButton, {}, InWindow(colour, {10, 10}, w));
    QTest::mouseMove(handle, InWindow(colour, {-20, 390}, w));
    QTRY_VERIFY(f.count(EventKind::Control, 1, ControlEventType::MouseMove) >= 1);
    for (const Event& e : f.events()) QVERIFY(colour->rect().contains(e.x, e.y));
    QCOMPARE(QPoint(f.events().back().x, f.events().back().y), QPoint(0, 383));
    QCOMPARE(QCursor::pos(), colour->mapToGlobal(QPoint(0, 383)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, InWindow(colour, {0, 383}, w));
    QCOMPARE(f.count(EventKind::Control, 0), 0);
  }

  // Pointer motion repaints the least it can: nothing within the cell shown,
  // the cell left and the cell entered on a move; what the window shows is
  // then still the full render with the new cell highlighted, and the title
  // names the cell.
  void motionRepaintsOnlyTheCellsItChanges() {
    ScreenImage screen;
    const QString path = WritePattern(QStringLiteral("motion.scr"), 4, &screen);
    WindowFixture f({CorePath(path)});
    QVERIFY(f.active());
    QWidget* w = &f.window();
    QWindow* handle = w->windowHandle();
    QWidget* bitmap = f.control("BitmapCanvas");
    QWidget* colour = f.control("ColourCanvas");
    PaintRecorder recorder({bitmap, colour});
    QTest::qWait(50);

    struct Step {
      QWidget* canvas;
      QPoint at;
      int col, row;
      QRegion repainted;  // on each canvas; empty: nothing painted
    };
    const std::vector<Step> steps{
        {colour, {2 * 16 + 3, 3 * 16 + 9}, 2, 3, CellSquare(2, 3)},
        {colour, {2 * 16 + 12, 3 * 16 + 1}, 2, 3, QRegion()},
        {bitmap, {5 * 16 + 8, 3 * 16 + 8}, 5, 3, CellSquare(2, 3) + CellSquare(5, 3)},
        {colour, {31 * 16 + 15, 23 * 16 + 15}, 31, 23, CellSquare(5, 3) + CellSquare(31, 23)},
        {bitmap, {0, 0}, 0, 0, CellSquare(31, 23) + CellSquare(0, 0)},
    };
    for (const Step& step : steps) {
      recorder.clear();
      f.clearEvents();
      const QString titleBefore = w->windowTitle();
      QTest::mouseMove(handle, InWindow(step.canvas, step.at, w));
      QTRY_VERIFY(f.count(EventKind::Control, step.canvas == bitmap ? 0 : 1, ControlEventType::MouseMove) >= 1);
      if (step.repainted.isEmpty()) {
        QTest::qWait(50);
        QCOMPARE(recorder.paints(), 0);
        QCOMPARE(w->windowTitle(), titleBefore);
      } else {
        QTRY_VERIFY(!recorder.painted(0).isEmpty() && !recorder.painted(1).isEmpty());
        QTest::qWait(20);
        QCOMPARE(recorder.painted(0), step.repainted);
        QCOMPARE(recorder.painted(1), step.repainted);
      }
      const std::uint8_t attribute = screen[AttributeOffset(step.col, step.row)];
      QCOMPARE(w->windowTitle(),
               QString::fromStdString(FormatStatusTitle(step.col, step.row, attribute, CorePath(path))));
      const ExpectedViews want = RenderExpected(screen, ViewMode::Normal, false, step.col, step.row);
      QCOMPARE(FirstDifference(OnScreen(bitmap, w), want.bitmap), QString());
      QCOMPARE(FirstDifference(OnScreen(colour, w), want.colour), QString());
    }
  }

  // Motion faster than the screen's frames is shown once a frame: the first
  // move at once, the others together at the frame's end. What is finally
  // shown is the full render with the last cell highlighted, every cell the
  // pointer crossed is painted again, and the title names the last cell.
  void aBurstOfMotionIsShownOnceAFrame() {
    ScreenImage screen;
    const QString path = WritePattern(QStringLiteral("burst.scr"), 5, &screen);
    WindowFixture f({CorePath(path)});
    QVERIFY(f.active());
    QWidget* w = &f.window();
    QWindow* handle = w->windowHandle();
    QWidget* bitmap = f.control("BitmapCanvas");
    QWidget* colour = f.control("ColourCanvas");
    const auto title = [&](int col) {
      return QString::fromStdString(FormatStatusTitle(col, 7, screen[AttributeOffset(col, 7)], CorePath(path)));
    };
    QTest::mouseMove(handle, InWindow(colour, {2 * 16 + 5, 7 * 16 + 5}, w));
    QTRY_COMPARE(w->windowTitle(), title(2));
    QTest::qWait(100);  // quiet frames

    PaintRecorder recorder({bitmap, colour});
    TitleRecorder titles(w);
    constexpr int kMoves = 12;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= kMoves; ++i) QTest::mouseMove(handle, InWindow(colour, {(2 + i) * 16 + 5, 7 * 16 + 5}, w));
    const int frames = 1 + static_cast<int>(clock.elapsed() / 16);
    QVERIFY2(titles.changes() <= frames,
             qPrintable(QStringLiteral("%1 titles in %2 ms").arg(titles.changes()).arg(clock.elapsed())));
    QCOMPARE(titles.first(), title(3));
    QTRY_COMPARE(w->windowTitle(), title(2 + kMoves));
    QTest::qWait(50);
    QVERIFY(titles.changes() <= frames + 1);
    QVERIFY(titles.changes() < kMoves);
    QRegion crossed;
    for (int col = 2; col <= 2 + kMoves; ++col) crossed += CellSquare(col, 7);
    QCOMPARE(recorder.painted(0), crossed);
    QCOMPARE(recorder.painted(1), crossed);
    const ExpectedViews want = RenderExpected(screen, ViewMode::Normal, false, 2 + kMoves, 7);
    QCOMPARE(FirstDifference(OnScreen(bitmap, w), want.bitmap), QString());
    QCOMPARE(FirstDifference(OnScreen(colour, w), want.colour), QString());
  }

  void catalogueListReports() {
    WindowFixture f;
    QVERIFY(f.active());
    f.toolkit().ShowTab(1);
    auto* list = f.control<QTreeWidget>("TrdList");
    QTRY_VERIFY(list->isVisible());
    // Odd bytes in names: control bytes show as '?', the rest one character per byte.
    const std::vector<std::vector<std::string>> rows{
        {"screen1 ", "C", "16384", "6912", "1", "0"},
        {std::string("ab\x01\xC4\x90z", 6), "\x7F", "0", "6912", "10", "9"},
        {"code", "B", "23755", "100", "12", "15"},
    };
    for (const auto& row : rows) f.toolkit().AddListRow(ControlId::TrdList, row);
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(1)->text(0), QString::fromUtf8("ab?\u00c4?z"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("?"));
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("screen1 "));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 6; ++c)
        QCOMPARE(f.toolkit().ListCellText(ControlId::TrdList, r, c), rows[std::size_t(r)][std::size_t(c)]);
    QCOMPARE(f.toolkit().ListCellText(ControlId::TrdList, 3, 0), std::string());
    QCOMPARE(f.toolkit().ListCellText(ControlId::TrdList, 0, 6), std::string());

    QWidget* viewport = list->viewport();
    const QPoint empty(viewport->width() / 2, viewport->height() - 5);
    QVERIFY(list->itemAt(empty) == nullptr);

    // A click with no row selected is not reported; a double click always is.
    f.clearEvents();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    QCOMPARE(f.count(EventKind::Control, 9), 0);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseDClick(f.window().windowHandle(), Qt::LeftButton, {}, viewport->mapTo(&f.window(), empty));
    QCOMPARE(f.count(EventKind::Control, 9, ControlEventType::DoubleClick), 1);
    QCOMPARE(f.count(EventKind::Control, 9, ControlEventType::Click), 0);
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    // A click on a row selects it and is reported.
    const QPoint second = list->visualItemRect(list->topLevelItem(1)).center();
    f.clearEvents();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second);
    QCOMPARE(f.count(EventKind::Control, 9, ControlEventType::Click), 1);
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::TrdList), 1);
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    // A click on the empty part clears that selection and is not reported.
    f.clearEvents();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, empty);
    QCOMPARE(f.count(EventKind::Control, 9), 0);
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::TrdList), -1);
    QTest::qWait(QApplication::doubleClickInterval() + 50);

    // A double click on a row: the click, then the double click, once each.
    const QPoint third = list->visualItemRect(list->topLevelItem(2)).center();
    f.clearEvents();
    QTest::mouseDClick(f.window().windowHandle(), Qt::LeftButton, {}, viewport->mapTo(&f.window(), third));
    std::vector<ControlEventType> seen;
    for (const Event& e : f.events()) seen.push_back(e.type);
    QCOMPARE(seen, (std::vector<ControlEventType>{ControlEventType::Click, ControlEventType::DoubleClick}));
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::TrdList), 2);

    // The selection stays visible when the list loses the focus.
    f.control("ScreensOnlyCheck")->setFocus();
    QTRY_VERIFY(!list->hasFocus());
    const QImage shown = Grab(viewport);
    const QRect row = list->visualItemRect(list->topLevelItem(2));
    const QPoint blank(row.left() + list->header()->sectionPosition(5) + 35, row.center().y());
    QCOMPARE(shown.pixel(blank), list->palette().color(QPalette::Active, QPalette::Highlight).rgb());

    f.toolkit().ClearListRows(ControlId::TrdList);
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(f.toolkit().SelectedIndex(ControlId::TrdList), -1);
  }

  void toolkitReachesTheControls() {
    WindowFixture f;
    Toolkit& t = f.toolkit();
    t.SetFieldText(ControlId::B1Field, "255");
    QCOMPARE(f.control<QLineEdit>("B1Field")->text(), QStringLiteral("255"));
    f.control<QLineEdit>("B2Field")->setText(QStringLiteral("#1F"));
    QCOMPARE(t.FieldText(ControlId::B2Field), std::string("#1F"));
    t.SetChecked(ControlId::GridCheck, true);
    QVERIFY(f.control<QCheckBox>("GridCheck")->isChecked());
    QVERIFY(t.IsChecked(ControlId::ScreensOnlyCheck));
    t.SetWindowTitle("Kelmarin 1.0h,x:3 y:5 attribute:01:000:111 file:/tmp/caf\xC3\xA9.scr");
    QTRY_COMPARE(f.window().windowTitle(),
                 QString::fromUtf8("Kelmarin 1.0h,x:3 y:5 attribute:01:000:111 file:/tmp/caf\u00e9.scr"));
    // What the window shows, also for a name holding Qt's "[*]" placeholder.
    // A title set within a frame of the last one shows at the frame's end.
    t.SetWindowTitle("Kelmarin 1.0h,x:0 y:0 attribute:00:000:000 file:/tmp/a[*]b [*][*].scr");
    QTRY_COMPARE(f.window().windowHandle()->title(),
                 QStringLiteral("Kelmarin 1.0h,x:0 y:0 attribute:00:000:000 file:/tmp/a[*]b [*][*].scr"));
    t.ShowTab(1);
    QCOMPARE(f.control<QTabWidget>("MainPanel")->currentIndex(), 1);
    t.ShowTab(0);
    QCOMPARE(f.control<QTabWidget>("MainPanel")->currentIndex(), 0);

    // A preview drawn into the editor's buffer shows once the canvas is told.
    std::fill(f.editor().previewCanvas.pixels.begin(), f.editor().previewCanvas.pixels.end(), 0xFF00C000u);
    t.CanvasChanged(ControlId::TrdPreviewCanvas);
    auto* preview = f.control<QFrame>("TrdPreviewCanvas");
    const QImage shown = Grab(preview);
    QCOMPARE(shown.pixel(128, 96), Rgb(0xFF00C000u));
  }

  void reportsDuringAModalDialogAreDropped() {
    // A refused drop shows its message box; while it is open another drop
    // reaches the canvas, but the first handler has not finished: the second
    // report is not handled, and the screen stays as it was.
    const QString bad = dir_.filePath(QStringLiteral("short.scr"));
    const std::uint8_t few[100] = {};
    QVERIFY(WriteFileBytes(bad, few, sizeof few));
    const QString good = WritePattern(QStringLiteral("later.scr"), 2);
    WindowFixture f;
    auto seen = std::make_shared<SeenMessage>();
    bool secondTaken = false;
    const ModalAnswer answer = ModalAnswer::Expect<QMessageBox>([&](QMessageBox* box) {
      seen->text = box->text();
      secondTaken = DropFiles(f.control("BitmapCanvas"), {good});
      box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(DropFiles(f.control("ColourCanvas"), {bad}));
    QVERIFY(answer.answered());
    QCOMPARE(seen->text, QStringLiteral("this is not ZX Spectrum picture!"));
    QVERIFY(secondTaken);  // the canvas took the drop...
    QCoreApplication::processEvents();
    QCOMPARE(f.count(EventKind::FileDrop, 0), 0);  // ...but it never reached the core
    QCOMPARE(f.editor().screens.current(), ScreenImage{});
    QVERIFY(f.editor().document.CurrentFileName.empty());
  }

  void closeBoxAndQuitEndTheRun() {
    struct Case {
      const char* how;
      std::function<void(WindowFixture&)> end;
      EventKind kind;
    };
    const std::vector<Case> cases{
        {"close box", [](WindowFixture& f) { f.window().close(); }, EventKind::CloseWindow},
        {"Quit", [](WindowFixture& f) { FindMenuAction(f.window(), QStringLiteral("Quit\tCtrl+Q"))->trigger(); },
         EventKind::Menu},
        {"Ctrl+Q", [](WindowFixture& f) { QTest::keyClick(f.control("GoButton"), Qt::Key_Q, Qt::ControlModifier); },
         EventKind::Menu},
    };
    for (const Case& c : cases) {
      ScreenImage screen;
      const QString path = WritePattern(QStringLiteral("end.scr"), 1, &screen);
      WindowFixture f({CorePath(path)});
      QVERIFY(f.active());
      // An unsaved change: nothing is asked at the end all the same.
      QTest::mouseClick(f.control("BitmapCanvas"), Qt::LeftButton, {}, {8, 8});
      QSignalSpy ended(&f.window(), &qt::MainWindow::ended);
      f.clearEvents();
      c.end(f);
      QCoreApplication::processEvents();
      QVERIFY2(ended.count() == 1, c.how);
      QVERIFY2(!f.window().isVisible(), c.how);
      QVERIFY2(QApplication::activeModalWidget() == nullptr, c.how);
      QCOMPARE(f.events().size(), std::size_t{1});
      QCOMPARE(f.events()[0].kind, c.kind);
      // Once ended, nothing more reaches the core.
      Event undo;
      undo.id = 12;
      f.window().Deliver(undo);
      QCOMPARE(f.events().size(), std::size_t{1});
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
