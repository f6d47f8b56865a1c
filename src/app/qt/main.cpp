// The program: the toolkit, the state of the run, the window, the event loop;
// then everything is freed and the process ends with status 0.
#include <QApplication>
#include <QFile>
#include <memory>

#include "app/editor.h"
#include "app/qt/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto editor = std::make_unique<kelmarin::Editor>();

  std::vector<std::string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(QFile::encodeName(all[i]).toStdString());

  {
    kelmarin::qt::MainWindow window(*editor, arguments);
    QObject::connect(&window, &kelmarin::qt::MainWindow::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!window.Ended()) app.exec();
  }
  editor.reset();
  return 0;
}
