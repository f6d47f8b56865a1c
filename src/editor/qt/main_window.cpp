#include "editor/qt/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>

#include "display/gif_encode.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/qt/accessibility.h"
#include "editor/qt/canvas_widget.h"
#include "editor/qt/qt_text.h"
#include "editor/qt/trd_list_widget.h"
#include "editor/views.h"

namespace kelmarin::qt {
namespace {

QString Text(std::string_view text) { return FromCoreText(text); }

Event ControlReport(ControlId id, ControlEventType type) {
  Event report;
  report.kind = EventKind::Control;
  report.id = static_cast<int>(id);
  report.type = type;
  return report;
}

struct AltShortcut {
  MenuId item;
  Qt::Key digit;
};
constexpr auto kAltShortcuts = std::to_array<AltShortcut>(
    {{MenuId::ViewNormal, Qt::Key_1}, {MenuId::ViewInk, Qt::Key_2}, {MenuId::ViewPaper, Qt::Key_3}});

struct CtrlShortcut {
  MenuId item;
  Qt::Key letter;
};
constexpr auto kCtrlShortcuts =
    std::to_array<CtrlShortcut>({{MenuId::Open, Qt::Key_O},
                                 {MenuId::Save, Qt::Key_S},
                                 {MenuId::Quit, Qt::Key_Q},
                                 {MenuId::Undo, Qt::Key_Z},
                                 // In a text field these keys stay the field's own (it overrides window
                                 // shortcuts for its standard keys), as Ctrl+Z does.
                                 {MenuId::Copy, Qt::Key_C},
                                 {MenuId::Paste, Qt::Key_V}});

// The window keeps its actions and widgets in arrays indexed by menu and
// control ids (menuActions_, controls_): an id past the end of its array
// fails to compile here instead of writing past it.
template <typename Rows, typename IdOf>
constexpr bool IdsBelow(const Rows& rows, int count, IdOf idOf) {
  for (const auto& row : rows) {
    const int id = idOf(row);
    if (id < 0 || id >= count) return false;
  }
  return true;
}
constexpr int MenuIdOf(MenuId id) { return static_cast<int>(id); }
static_assert(IdsBelow(kMenuBarItems, kMenuIdCount,
                       [](const MenuItem& item) { return item.id ? MenuIdOf(*item.id) : 0; }));
static_assert(IdsBelow(kAltShortcuts, kMenuIdCount, [](const AltShortcut& s) { return MenuIdOf(s.item); }));
static_assert(IdsBelow(kCtrlShortcuts, kMenuIdCount, [](const CtrlShortcut& s) { return MenuIdOf(s.item); }));
static_assert(IdsBelow(kControlTable, kControlIdCount,
                       [](const ControlLayout& control) { return static_cast<int>(control.id); }));

// A title on the menu bar with its first letter as the Alt mnemonic; the
// text shown stays the same apart from the underline.
QString MenuTitle(std::string_view title) { return u'&' + Text(title); }

}  // namespace

MainWindow::MainWindow(Editor& editor, const std::vector<std::string>& arguments, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      editor_(editor), toolkit_(*this) {
  // The window and everything on it, shown at once where it belongs...
  InstallAccessibleInterfaces();
  setWindowTitle(Text(kWindowTitle));
  BuildMenuBar();
  AddAltShortcuts();
  BuildPanel();
  FitClientArea();
  OrderTabsOnScreen();
  PlaceOnScreen();
  showNormal();
  // The frame the window manager adds is known once the window is shown;
  // the first exposure places the window again with it.
  windowHandle()->installEventFilter(this);
  // ...then the start-up steps that attach to it, and the core's own start-up.
  AcceptDrops();
  AddCtrlShortcuts();
  InstallSwatchPainting();
  startupRefusal_ = StartEditor(editor_, toolkit_, arguments);
  flashTimer_.setInterval(kFlashPhaseMilliseconds);
  flashTimer_.setTimerType(Qt::PreciseTimer);
  connect(&flashTimer_, &QTimer::timeout, this, &MainWindow::AdvanceFlash);
  FollowFlash();
}

void MainWindow::AdvanceFlash() {
  // A tick while a handler waits in a modal dialog waits for the next one.
  if (ended_ || handling_) return;
  toolkit_.HoldChanges();
  kelmarin::AdvanceFlash(editor_, toolkit_);
  toolkit_.ReleaseChanges();
  FollowFlash();
}

void MainWindow::FollowFlash() {
  if (QAction* flash = MenuAction(kCheckedMenuItem)) flash->setChecked(editor_.flashShown);
  if (FlashWanted(editor_)) {
    if (!flashTimer_.isActive()) flashTimer_.start();
    return;
  }
  flashTimer_.stop();
  // Nothing flashes any more: the first phase stays.
  if (editor_.flashSwapped) kelmarin::AdvanceFlash(editor_, toolkit_);
}

void MainWindow::PlaceOnScreen() {
  const QScreen* display = screen();
  const QRect frame = frameGeometry();
  if (display == nullptr) {
    move(kWindowLeft, kWindowTop);
    return;
  }
  const QRect area = display->availableGeometry();
  const ScreenRect place =
      PlaceWindow(frame.width(), frame.height(), {area.left(), area.top(), area.width(), area.height()});
  move(place.left, place.top);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !placedWithFrame_ &&
      windowHandle()->isExposed()) {
    placedWithFrame_ = true;
    windowHandle()->removeEventFilter(this);
    PlaceOnScreen();
    emit shown();
  }
  return QMainWindow::eventFilter(watched, event);
}

QWidget* MainWindow::Control(ControlId id) const {
  const auto index = static_cast<std::size_t>(id);
  return index < controls_.size() ? controls_[index] : nullptr;
}

void MainWindow::Deliver(const Event& event) {
  // One event at a time: a report that reaches the window while a handler
  // waits in a modal dialog is dropped, as the dialog holds the window.
  if (ended_ || handling_) return;
  if (observer_) observer_(event);
  handling_ = true;
  const bool goOn = HandleEvent(editor_, toolkit_, event);
  handling_ = false;
  if (!goOn) {
    flashTimer_.stop();
    End();
    return;
  }
  FollowFlash();
}

void MainWindow::End() {
  if (ended_) return;
  ended_ = true;
  close();
  emit ended();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (handling_) {  // a handler is still running; the window stays
    event->ignore();
    return;
  }
  if (!ended_) {
    Event closing;
    closing.kind = EventKind::CloseWindow;
    if (observer_) observer_(closing);
    if (HandleEvent(editor_, toolkit_, closing)) {
      event->ignore();
      return;
    }
    ended_ = true;
    event->accept();
    emit ended();
    return;
  }
  event->accept();
}

void MainWindow::BuildMenuBar() {
  QMenuBar* bar = menuBar();
  // Always in the window: a desktop's global menu would take it out of the
  // window (and changes what the client area holds).
  bar->setNativeMenuBar(false);
  QMenu* menu = nullptr;
  for (const MenuItem& item : kMenuBarItems) {
    if (item.menu.empty()) {  // a command on the bar itself: it opens no menu
      menu = nullptr;
      AddMenuItem(bar->addAction(MenuTitle(item.label)), *item.id);
      continue;
    }
    if (menu == nullptr || menu->title() != MenuTitle(item.menu)) menu = bar->addMenu(MenuTitle(item.menu));
    if (!item.id) {
      menu->addSeparator();
      continue;
    }
    // The label keeps its tab and the shortcut text after it; the shortcut
    // itself is set on the action separately.
    AddMenuItem(menu->addAction(Text(item.label)), *item.id);
  }
  // F10 opens the first menu, as the Alt mnemonics open each.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  f10->setContext(Qt::WindowShortcut);
  connect(f10, &QShortcut::activated, this, [bar] {
    if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
  });
}

void MainWindow::AddMenuItem(QAction* action, MenuId id) {
  menuActions_[static_cast<std::size_t>(id)] = action;
  // The check mark follows the core's state (FollowFlash), set after each event.
  if (id == kCheckedMenuItem) action->setCheckable(true);
  connect(action, &QAction::triggered, this, [this, id] {
    Event chosen;
    chosen.kind = EventKind::Menu;
    chosen.id = static_cast<int>(id);
    Deliver(chosen);
  });
}

void MainWindow::AddAltShortcuts() {
  for (const AltShortcut& s : kAltShortcuts) {
    QAction* action = menuActions_[static_cast<std::size_t>(s.item)];
    action->setShortcut(QKeySequence(Qt::ALT | s.digit));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);  // reachable whichever control has the focus
    // The digits are those of the main keyboard: Alt with a keypad digit is
    // taken here and does nothing (Qt would otherwise fall back to Alt+digit).
    auto* keypad = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, s.digit)), this);
    keypad->setContext(Qt::WindowShortcut);
  }
}

void MainWindow::BuildPanel() {
  auto* client = new QWidget(this);
  setCentralWidget(client);
  panel_ = new QTabWidget(client);
  panel_->setObjectName(QStringLiteral("MainPanel"));
  SetAccessibleText(panel_, ControlId::MainPanel);
  panel_->setGeometry(0, 0, kClientWidth, kClientHeight);
  controls_[static_cast<std::size_t>(ControlId::MainPanel)] = panel_;

  std::array<QWidget*, kTabTitles.size()> pages{};
  for (std::size_t tab = 0; tab < kTabTitles.size(); ++tab) {
    // Pages are filled in order: every control of page 0, then of page 1.
    pages[tab] = new QWidget;
    pages[tab]->setObjectName(Text(kTabTitles[tab]) + QStringLiteral("Page"));
    panel_->addTab(pages[tab], Text(kTabTitles[tab]));
    for (const ControlLayout& control : kControlTable) {
      if (control.tab != static_cast<int>(tab)) continue;
      controls_[static_cast<std::size_t>(control.id)] = BuildControl(control, pages[tab]);
    }
  }
  auto* list = static_cast<TrdListWidget*>(Control(ControlId::TrdList));
  QStringList titles;
  for (const ListColumn& column : kTrdListColumns) titles.append(Text(column.title));
  list->setColumnCount(static_cast<int>(kTrdListColumns.size()));
  list->setHeaderLabels(titles);
  for (std::size_t i = 0; i < kTrdListColumns.size(); ++i) {
    list->header()->resizeSection(static_cast<int>(i), kTrdListColumns[i].width);
  }
  panel_->setCurrentIndex(kImageTab);
}

QWidget* MainWindow::BuildControl(const ControlLayout& control, QWidget* page) {
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::Canvas:
    case ControlKind::FramedCanvas: widget = BuildCanvas(control, page); break;
    case ControlKind::CheckBox: widget = BuildCheckBox(control, page); break;
    case ControlKind::OptionButton: widget = BuildOptionButton(control, page); break;
    case ControlKind::TextField: widget = BuildTextField(control, page); break;
    case ControlKind::SwatchCombo: widget = BuildSwatchCombo(control, page); break;
    case ControlKind::Combo: widget = BuildOperationCombo(control, page); break;
    case ControlKind::PushButton: widget = BuildPushButton(control, page); break;
    case ControlKind::ReportList:
      widget = new TrdListWidget(
          control.id, [this](const Event& e) { Deliver(e); }, page);
      break;
  }
  widget->setObjectName(Text(control.name));
  if (!control.tooltip.empty()) widget->setToolTip(Text(control.tooltip));
  SetAccessibleText(widget, control.id);
  if (control.kind == ControlKind::FramedCanvas) {
    widget->setGeometry(kCanvasFrameWidth, kCanvasFrameWidth, control.width, control.height);
  } else {
    widget->setGeometry(control.x, control.y, control.width, control.height);
  }
  widget->setFixedSize(control.width, control.height);
  return widget;
}

QWidget* MainWindow::BuildCanvas(const ControlLayout& control, QWidget* page) {
  const ControlId id = control.id;
  const Canvas& pixels = id == ControlId::BitmapCanvas   ? editor_.bitmapCanvas
                         : id == ControlId::ColourCanvas ? editor_.colourCanvas
                                                         : editor_.previewCanvas;
  QWidget* parent = page;
  if (control.kind == ControlKind::FramedCanvas) {
    // The border is a frame of its own around the canvas, so every pixel
    // of the picture stays visible.
    auto* frame = new QFrame(page);
    frame->setObjectName(Text(control.name) + QStringLiteral("Frame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(kCanvasFrameWidth);
    frame->setGeometry(control.x - kCanvasFrameWidth, control.y - kCanvasFrameWidth,
                       control.width + 2 * kCanvasFrameWidth, control.height + 2 * kCanvasFrameWidth);
    parent = frame;
  }
  auto* canvas = new CanvasWidget(
      id, pixels, [this](const Event& e) { Deliver(e); }, parent);
  if (control.kind == ControlKind::Canvas) canvas->SetReportsPointer(true);
  return canvas;
}

QWidget* MainWindow::BuildCheckBox(const ControlLayout& control, QWidget* page) {
  auto* box = new QCheckBox(Text(control.text), page);
  box->setChecked(control.checked);
  const ControlId id = control.id;
  connect(box, &QCheckBox::clicked, this, [this, id] { Deliver(ControlReport(id, ControlEventType::Click)); });
  return box;
}

QWidget* MainWindow::BuildOptionButton(const ControlLayout& control, QWidget* page) {
  // The group below is the one exclusion (a button in a group leaves its
  // own auto-exclusion unused, and keeps reporting itself as a radio
  // button to assistive tools).
  auto* option = new QRadioButton(Text(control.text), page);
  auto* group = page->findChild<QButtonGroup*>(QStringLiteral("ViewOptionGroup"));
  if (group == nullptr) {
    group = new QButtonGroup(page);
    group->setObjectName(QStringLiteral("ViewOptionGroup"));
    group->setExclusive(true);
  }
  const ControlId id = control.id;
  group->addButton(option, static_cast<int>(id));
  option->setChecked(control.checked);
  connect(option, &QRadioButton::clicked, this, [this, id] { Deliver(ControlReport(id, ControlEventType::Click)); });
  return option;
}

QWidget* MainWindow::BuildTextField(const ControlLayout& control, QWidget* page) {
  auto* field = new QLineEdit(Text(control.text), page);
  field->setAcceptDrops(false);  // only the canvases and the list take drops
  return field;
}

QWidget* MainWindow::BuildSwatchCombo(const ControlLayout& control, QWidget* page) {
  auto* combo = new SwatchCombo(page);
  const ControlId id = control.id;
  if (id == ControlId::B2ColourCombo) {
    // Right after the second colour drop-down: the brushes, one item per
    // colour number in both drop-downs, then their item height.
    auto* first = static_cast<SwatchCombo*>(Control(ControlId::B1ColourCombo));
    for (int i = 0; i < kSwatchCount; ++i) {
      const std::uint32_t rgb = SwatchColour(i);
      swatchBrushes_[static_cast<std::size_t>(i)] = QBrush(QColor::fromRgb(rgb));
      first->addItem(QString());
      combo->addItem(QString());
      // No text is shown, so the items are named for assistive tools alone.
      const QString colour = SwatchName(i);
      first->setItemData(i, colour, Qt::AccessibleTextRole);
      combo->setItemData(i, colour, Qt::AccessibleTextRole);
    }
    first->SetItemHeight(kSwatchItemHeight);
    combo->SetItemHeight(kSwatchItemHeight);
    first->setCurrentIndex(-1);
    combo->setCurrentIndex(-1);
  }
  connect(combo, &QComboBox::activated, this, [this, id] { Deliver(ControlReport(id, ControlEventType::Change)); });
  return combo;
}

QWidget* MainWindow::BuildOperationCombo(const ControlLayout& control, QWidget* page) {
  auto* combo = new QComboBox(page);
  for (const std::string_view item : kByteOperationItems) combo->addItem(Text(item));
  combo->setCurrentIndex(0);
  const ControlId id = control.id;
  connect(combo, &QComboBox::activated, this, [this, id] { Deliver(ControlReport(id, ControlEventType::Change)); });
  return combo;
}

QWidget* MainWindow::BuildPushButton(const ControlLayout& control, QWidget* page) {
  auto* button = new QPushButton(Text(control.text), page);
  button->setAutoDefault(false);
  const ControlId id = control.id;
  connect(button, &QPushButton::clicked, this, [this, id] { Deliver(ControlReport(id, ControlEventType::Click)); });
  return button;
}

void MainWindow::OrderTabsOnScreen() {
  // Tab follows the reading order of each page: by rows from the top, left
  // to right within a row, whatever the creation order is.
  std::array<const ControlLayout*, kControlTable.size()> order{};
  for (std::size_t i = 0; i < kControlTable.size(); ++i) order[i] = &kControlTable[i];
  std::stable_sort(order.begin(), order.end(), [](const ControlLayout* a, const ControlLayout* b) {
    if (a->tab != b->tab) return a->tab < b->tab;
    if (a->y != b->y) return a->y < b->y;
    return a->x < b->x;
  });
  QWidget* previous = nullptr;
  int previousTab = -1;
  for (const ControlLayout* control : order) {
    QWidget* widget = Control(control->id);
    if (widget == nullptr || (widget->focusPolicy() & Qt::TabFocus) == 0) continue;
    if (previous != nullptr && previousTab == control->tab) setTabOrder(previous, widget);
    previous = widget;
    previousTab = control->tab;
  }
}

void MainWindow::FitClientArea() {
  // The client area below the menu bar is the panel's size; the outer size
  // follows from the menu bar (and, on screen, the frame).
  layout()->activate();
  resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
  layout()->activate();
  const QSize client = centralWidget()->size();
  resize(size() + QSize(kClientWidth, kClientHeight) - client);
}

void MainWindow::AcceptDrops() {
  for (const ControlId id : {ControlId::BitmapCanvas, ControlId::ColourCanvas}) {
    static_cast<CanvasWidget*>(Control(id))->SetAcceptsFiles(true);
  }
  static_cast<TrdListWidget*>(Control(ControlId::TrdList))->SetAcceptsFiles(true);
}

void MainWindow::AddCtrlShortcuts() {
  for (const CtrlShortcut& s : kCtrlShortcuts) {
    QAction* action = menuActions_[static_cast<std::size_t>(s.item)];
    action->setShortcut(QKeySequence(Qt::CTRL | s.letter));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
}

void MainWindow::InstallSwatchPainting() {
  for (const ControlId id : {ControlId::B1ColourCombo, ControlId::B2ColourCombo}) {
    static_cast<SwatchCombo*>(Control(id))->InstallSwatchPainting(swatchBrushes_);
  }
}

}  // namespace kelmarin::qt
