// The program's style: the extension buttons' icons are read when first
// drawn, so showing the window reads no picture and loads no image plugin,
// and once drawn they are the desktop style's own.
#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QTest>

#include "editor/qt/deferred_icon_style.h"
#include "window_fixture.h"

namespace kelmarin::apptest {
namespace {

// Whether any of Qt's image-format plugins is mapped into this process.
bool ImagePluginLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return true;  // cannot tell: the test fails
  return maps.readAll().contains("/imageformats/");
}

}  // namespace

class DeferredIconStyleTest : public QObject {
  Q_OBJECT

 private slots:
  // First, before anything in this process reads a picture.
  void showingTheWindowLoadsNoImagePlugin() {
    QApplication::setStyle(new qt::DeferredIconStyle);
    QVERIFY(!ImagePluginLoaded());
    WindowFixture f;
    QVERIFY(f.active());
    QTRY_VERIFY(f.window().windowHandle()->isExposed());
    QTest::qWait(50);
    QVERIFY(!ImagePluginLoaded());
  }

  void extensionIconsAreTheBaseStylesOnceDrawn() {
    auto* style = dynamic_cast<qt::DeferredIconStyle*>(QApplication::style());
    QVERIFY(style != nullptr);
    const QStyle* base = style->baseStyle();
    for (const QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton,
                                               QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DialogOkButton}) {
      const QIcon deferred = style->standardIcon(which, nullptr, nullptr);
      const QIcon own = base->standardIcon(which, nullptr, nullptr);
      QVERIFY(!deferred.isNull());
      QCOMPARE(deferred.availableSizes(), own.availableSizes());
      for (const int size : {8, 16, 32}) {
        QCOMPARE(deferred.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)));
        QCOMPARE(deferred.pixmap(size).toImage(), own.pixmap(size).toImage());
      }
      const QIcon copy = deferred;  // a copy draws the same
      QCOMPARE(copy.pixmap(16).toImage(), own.pixmap(16).toImage());
    }
  }
};

}  // namespace kelmarin::apptest

QTEST_MAIN(kelmarin::apptest::DeferredIconStyleTest)
#include "deferred_icon_style_test.moc"
