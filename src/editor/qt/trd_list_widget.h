// The disk-image catalogue list: a report view with full-row single
// selection that stays visible without the focus. It reports a click only
// when a row is selected after it, every double click (also on the empty
// part), and files dropped on it. From the keyboard, a key that selects
// another row reports a click and Enter a double click. Empty, it says what
// to drop on it.
#pragma once

#include <QTreeWidget>

#include "editor/qt/event_sink.h"

namespace kelmarin::qt {

class TrdListWidget : public QTreeWidget {
  Q_OBJECT

 public:
  TrdListWidget(ControlId id, EventSink sink, QWidget* parent);

  void SetAcceptsFiles(bool accepts);
  int SelectedRow() const;  // -1 for none

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Report(ControlEventType type);

  ControlId id_;
  EventSink sink_;
  bool releaseEndsDoubleClick_ = false;
};

}  // namespace kelmarin::qt
