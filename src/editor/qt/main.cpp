// The program: the toolkit, the state of the run, the window, the event loop;
// then everything is freed and the process ends with status 0.
#include <QApplication>
#include <QIcon>
#include <QProxyStyle>
#include <memory>

#include "editor/editor.h"
#include "editor/qt/main_window.h"

namespace {

// The application's own style in every respect but one: the menu bar asks for
// the icon of its overflow button as it is made, and reading that icon has
// every image format plugin loaded (the JPEG library with them) before the
// window can show. The menu bar is far narrower than the window, so the button
// never shows; it gets no icon.
class StartupStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton) return {};
    return QProxyStyle::standardIcon(icon, option, widget);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // On X, Qt hands painted pixels to the server in shared memory and, before
  // painting over pixels it handed over since, waits for a round trip to the
  // server. A pointer motion repaints the cell the previous motion painted, so
  // every motion would wait; without shared memory the few changed pixels go
  // with the request and nothing waits.
  if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  QApplication::setStyle(new StartupStyle);  // the application owns it
  auto editor = std::make_unique<kelmarin::Editor>();

  // The arguments as the system gave them (Qt has taken out its own options),
  // so a file name reaches the loading byte for byte, whatever its encoding.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  {
    kelmarin::qt::MainWindow window(*editor, arguments);
    QObject::connect(&window, &kelmarin::qt::MainWindow::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!window.Ended()) app.exec();
  }
  editor.reset();
  return 0;
}
