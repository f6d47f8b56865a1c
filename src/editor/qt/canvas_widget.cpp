#include "editor/qt/canvas_widget.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelmarin::qt {

CanvasWidget::CanvasWidget(ControlId id, const Canvas& canvas, EventSink sink, QWidget* parent)
    : QFrame(parent), id_(id), canvas_(canvas), sink_(std::move(sink)) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted from the buffer
}

void CanvasWidget::SetReportsPointer(bool reports) {
  reportsPointer_ = reports;
  setMouseTracking(reports);
}

void CanvasWidget::SetAcceptsFiles(bool accepts) { setAcceptDrops(accepts); }

void CanvasWidget::CellChanged(int col, int row) {
  update(col * kEditorCellSize, row * kEditorCellSize, kEditorCellSize, kEditorCellSize);
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // 0xFFRRGGBB words are exactly Format_RGB32; the image borrows the buffer.
  const QImage image(reinterpret_cast<const uchar*>(canvas_.pixels.data()), canvas_.width, canvas_.height,
                     canvas_.width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
  // Only the parts asked for: after a motion, the two cells the highlight
  // left and entered.
  for (const QRect& part : event->region()) painter.drawImage(part.topLeft(), image, part);
  if (frameShape() != QFrame::NoFrame) drawFrame(&painter);
}

void CanvasWidget::Report(ControlEventType type, QMouseEvent* event) {
  const QPointF p = event->position();
  QPoint at(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
  // While a button is held the pointer is confined to the canvas: a position
  // beyond its edge becomes the nearest canvas pixel, and the pointer is put
  // back there.
  if (event->buttons() != Qt::NoButton && !rect().contains(at)) {
    at = QPoint(std::clamp(at.x(), 0, width() - 1), std::clamp(at.y(), 0, height() - 1));
    QCursor::setPos(screen(), mapToGlobal(at));
  }
  Event report;
  report.kind = EventKind::Control;
  report.id = static_cast<int>(id_);
  report.type = type;
  report.x = at.x();
  report.y = at.y();
  sink_(report);
}

void CanvasWidget::ReportPress(QMouseEvent* event) {
  if (!reportsPointer_) return;
  if (event->button() == Qt::LeftButton) {
    Report(ControlEventType::LeftButtonDown, event);
  } else if (event->button() == Qt::RightButton) {
    Report(ControlEventType::RightButtonDown, event);
  }
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) { ReportPress(event); }

// The second press of a double click arrives only as a double click; it is a
// press like the first.
void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) { ReportPress(event); }

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  if (reportsPointer_) Report(ControlEventType::MouseMove, event);
}

void CanvasWidget::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }

void CanvasWidget::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void CanvasWidget::dropEvent(QDropEvent* event) { DeliverFileDrop(this, sink_, id_, event); }

}  // namespace kelmarin::qt
