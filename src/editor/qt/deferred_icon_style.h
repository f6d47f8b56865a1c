// The program's style: the desktop's own, except that the icons of the
// extension buttons (the menu bar's ">>" when its menus do not fit) are read
// only when first drawn. The menu bar asks for its icon when it is made, and
// the first picture read loads every image plugin: a tenth of the editor's
// start-up, for a button the window's width never shows.
#pragma once

#include <QProxyStyle>

namespace kelmarin::qt {

class DeferredIconStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
};

}  // namespace kelmarin::qt
