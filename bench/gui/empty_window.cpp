// The smallest program built like the editor: one empty main window of the
// same client size, for comparing start-up times.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("empty window"));
  window.resize(1073, 510);
  window.show();
  return app.exec();
}
