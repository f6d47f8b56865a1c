// The one window of the program: the menu bar, the shortcuts, the tab panel
// with every control, and the start-up steps that attach to them. Every
// toolkit signal becomes one kelmarin::Event handed to HandleEvent; when that
// says the run is over, the window closes and ended() is emitted.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <string>
#include <vector>

#include "editor/dispatch.h"
#include "editor/qt/event_sink.h"
#include "editor/qt/qt_toolkit.h"
#include "editor/qt/swatch_combo.h"

class QAction;
class QTabWidget;

namespace kelmarin::qt {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Builds and shows the window, finishes start-up and runs the core's
  // start-up with the command-line arguments (program name not counted).
  MainWindow(Editor& editor, const std::vector<std::string>& arguments, QWidget* parent = nullptr);

  // The widget of a control; nullptr for an unknown identifier.
  QWidget* Control(ControlId id) const;
  QTabWidget* Panel() const { return panel_; }
  Toolkit& toolkit() { return toolkit_; }
  Editor& editor() { return editor_; }
  bool Ended() const { return ended_; }
  // Why the command-line arguments loaded nothing; empty when they did or
  // there were none. The program prints it on standard error.
  const std::string& StartupRefusal() const { return startupRefusal_; }

  // Sees every event before it is handled (the GUI tests count them).
  void SetEventObserver(EventSink observer) { observer_ = std::move(observer); }

  // Hands one event to the core; closes the window when the run is over.
  void Deliver(const Event& event);

  // One tick of the flash timer: the flashing cells in their other phase.
  // The timer runs only while View > Flash is on and some cell flashes.
  void AdvanceFlash();
  const QTimer& FlashTimer() const { return flashTimer_; }
  QAction* MenuAction(MenuId id) const { return menuActions_[static_cast<std::size_t>(id)]; }

 signals:
  void ended();
  // The window is on screen for the first time.
  void shown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenuBar();
  void AddMenuItem(QAction* action, MenuId id);
  void AddAltShortcuts();
  void BuildPanel();
  // One control of the layout table, placed on its page; one builder a kind.
  QWidget* BuildControl(const ControlLayout& control, QWidget* page);
  QWidget* BuildCanvas(const ControlLayout& control, QWidget* page);
  QWidget* BuildCheckBox(const ControlLayout& control, QWidget* page);
  QWidget* BuildOptionButton(const ControlLayout& control, QWidget* page);
  QWidget* BuildTextField(const ControlLayout& control, QWidget* page);
  QWidget* BuildSwatchCombo(const ControlLayout& control, QWidget* page);
  QWidget* BuildOperationCombo(const ControlLayout& control, QWidget* page);
  QWidget* BuildPushButton(const ControlLayout& control, QWidget* page);
  void AcceptDrops();
  void AddCtrlShortcuts();
  void InstallSwatchPainting();
  void FitClientArea();
  void OrderTabsOnScreen();
  // Puts the outer frame where the layout wants it, moved onto the screen's
  // available area when it would not fit there.
  void PlaceOnScreen();
  void End();
  // The Flash item's check mark and the flash timer, as the core's state
  // after an event has them.
  void FollowFlash();

  Editor& editor_;
  QtToolkit toolkit_;
  EventSink observer_;
  std::string startupRefusal_;
  QTabWidget* panel_ = nullptr;
  std::array<QWidget*, kControlIdCount> controls_{};
  std::array<QAction*, kMenuIdCount> menuActions_{};
  SwatchBrushSet swatchBrushes_;
  bool ended_ = false;
  bool handling_ = false;  // HandleEvent is running
  bool placedWithFrame_ = false;
  QTimer flashTimer_;
};

}  // namespace kelmarin::qt
