#include "editor/qt/swatch_combo.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace kelmarin::qt {

void PaintSwatch(QPainter& painter, const QRect& rect, int item, const SwatchBrushSet& brushes) {
  if (item < 0 || item >= kSwatchCount) return;
  painter.fillRect(rect.adjusted(kSwatchInset, kSwatchInset, -kSwatchInset, -kSwatchInset),
                   brushes[static_cast<std::size_t>(item)]);
}

SwatchDelegate::SwatchDelegate(const SwatchBrushSet& brushes, int itemHeight, QObject* parent)
    : QAbstractItemDelegate(parent), brushes_(brushes), itemHeight_(itemHeight) {}

void SwatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  PaintSwatch(*painter, option.rect, index.row(), brushes_);
}

QSize SwatchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), itemHeight_};
}

SwatchCombo::SwatchCombo(QWidget* parent) : QComboBox(parent) {}

void SwatchCombo::InstallSwatchPainting(const SwatchBrushSet& brushes) {
  brushes_ = &brushes;
  setItemDelegate(new SwatchDelegate(brushes, itemHeight_, this));
  update();
}

void SwatchCombo::paintEvent(QPaintEvent* event) {
  if (brushes_ == nullptr) {
    QComboBox::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  PaintSwatch(painter, field, currentIndex(), *brushes_);
  if (hasFocus()) {
    // In the ring the swatch's inset leaves free, so it shows whatever the
    // colour, and however the focus came (the style marks keyboard focus only).
    painter.setPen(palette().color(QPalette::Active, QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(field.adjusted(0, 0, -1, -1));
  }
}

}  // namespace kelmarin::qt
