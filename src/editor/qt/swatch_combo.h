// The colour drop-downs: selection-only combo boxes whose items are painted as
// colour swatches, in the open list and in the closed field alike. Each swatch
// is its item's rectangle shrunk by the inset on every side; nothing else is
// drawn (no text, no selection highlight) but a focus ring in the closed
// field's inset while it has the focus.
#pragma once

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QComboBox>
#include <array>

#include "editor/layout.h"

namespace kelmarin::qt {

using SwatchBrushSet = std::array<QBrush, kSwatchCount>;

class SwatchDelegate : public QAbstractItemDelegate {
  Q_OBJECT

 public:
  SwatchDelegate(const SwatchBrushSet& brushes, int itemHeight, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const SwatchBrushSet& brushes_;
  int itemHeight_;
};

// Fills rect, shrunk by the inset, with swatch `item`; items outside 0-7 draw nothing.
void PaintSwatch(QPainter& painter, const QRect& rect, int item, const SwatchBrushSet& brushes);

class SwatchCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit SwatchCombo(QWidget* parent);

  void SetItemHeight(int height) { itemHeight_ = height; }
  // From here on the list and the closed field are painted as swatches.
  void InstallSwatchPainting(const SwatchBrushSet& brushes);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const SwatchBrushSet* brushes_ = nullptr;
  int itemHeight_ = 0;
};

}  // namespace kelmarin::qt
