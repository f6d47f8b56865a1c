/*
 * Turns mouse, key and drop input on the list into events for the sink. Mouse and arrow handlers
 * let QTreeWidget update its selection first and then look at SelectedRow, so a Click goes out
 * with the new row already selected. releaseEndsDoubleClick_ links the mouse handlers: a double
 * click sets it, the release after it consumes it, and a fresh press clears it. File drags and
 * drops skip QTreeWidget and go to the shared helpers.
 */
#include "editor/qt/trd_list_widget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "editor/layout.h"
#include "editor/qt/qt_text.h"

namespace kelmarin::qt {

TrdListWidget::TrdListWidget(ControlId id, EventSink sink, QWidget* parent)
    : QTreeWidget(parent), id_(id), sink_(std::move(sink)) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // setDragDropMode also sets whether the view accepts drops, so it has to run before this call;
  // run after SetAcceptsFiles(true), it would turn file drops off again.
  SetAcceptsFiles(false);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  // The selected row looks the same whether or not the list has the focus.
  QPalette colours = palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  }
  setPalette(colours);
}

void TrdListWidget::SetAcceptsFiles(bool accepts) {
  // Drags arrive at the viewport; the overrides below take them.
  setAcceptDrops(accepts);
  viewport()->setAcceptDrops(accepts);
}

int TrdListWidget::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void TrdListWidget::Report(ControlEventType type) {
  Event report;
  report.kind = EventKind::Control;
  report.id = static_cast<int>(id_);
  report.type = type;
  sink_(report);
}

void TrdListWidget::mousePressEvent(QMouseEvent* event) {
  // Clears a flag left over when the release of an earlier double click never arrived, which would
  // otherwise swallow this click.
  releaseEndsDoubleClick_ = false;
  QTreeWidget::mousePressEvent(event);
}

void TrdListWidget::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  // The click of a double click was reported with its first release.
  const bool second = releaseEndsDoubleClick_;
  releaseEndsDoubleClick_ = false;
  if (event->button() == Qt::LeftButton && !second && SelectedRow() >= 0) Report(ControlEventType::Click);
}

void TrdListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // Qt sends press, release, double click, release. On a row this gives Click at the first release
  // and DoubleClick here, and the flag silences the last release.
  releaseEndsDoubleClick_ = true;
  Report(ControlEventType::DoubleClick);
}

void TrdListWidget::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    event->accept();
    // Sent even with no row selected, so the receiver has to cope with SelectedRow() being -1.
    Report(ControlEventType::DoubleClick);
    return;
  }
  const int before = SelectedRow();
  // With nothing selected, the first arrow selects the row the list marks as
  // current (the first, once it has the focus) instead of moving past it.
  if (before < 0 && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && topLevelItemCount() > 0) {
    QTreeWidgetItem* row = currentItem() != nullptr ? currentItem() : topLevelItem(0);
    setCurrentItem(row);
    event->accept();
    if (SelectedRow() >= 0) Report(ControlEventType::Click);
    return;
  }
  QTreeWidget::keyPressEvent(event);
  const int after = SelectedRow();
  // Down from row 2 to row 3 reports a Click; Up on row 0 leaves 0 selected and reports nothing.
  if (after >= 0 && after != before) Report(ControlEventType::Click);
}

void TrdListWidget::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0) return;
  // The hint goes on the viewport, after the base class has painted its background.
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, FromCoreText(kTrdListEmptyHint));
}

void TrdListWidget::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }

void TrdListWidget::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void TrdListWidget::dropEvent(QDropEvent* event) { DeliverFileDrop(this, sink_, id_, event); }

}  // namespace kelmarin::qt
