// A pixel canvas: shows one of the Editor's Canvas buffers as it stands,
// reports button presses and pointer motion in canvas pixels (keeping the
// pointer on it while a button is held), and, when asked, takes dropped
// files. The buffer is drawn in place, never copied.
#pragma once

#include <QFrame>

#include "display/render.h"
#include "editor/qt/event_sink.h"

namespace kelmarin::qt {

class CanvasWidget : public QFrame {
  Q_OBJECT

 public:
  CanvasWidget(ControlId id, const Canvas& canvas, EventSink sink, QWidget* parent);

  // Presses and motion become Control events (motion tracked without a button).
  void SetReportsPointer(bool reports);
  void SetAcceptsFiles(bool accepts);
  // Only this cell of the buffer changed: only its square is painted again.
  void CellChanged(int col, int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ReportPress(QMouseEvent* event);
  void Report(ControlEventType type, QMouseEvent* event);

  ControlId id_;
  const Canvas& canvas_;
  EventSink sink_;
  bool reportsPointer_ = false;
};

}  // namespace kelmarin::qt
