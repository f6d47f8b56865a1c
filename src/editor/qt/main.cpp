// The program: the toolkit, the state of the run, the window, the event loop;
// then everything is freed and the process ends with status 0.
#include <QApplication>
#include <memory>

#include "editor/editor.h"
#include "editor/qt/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
