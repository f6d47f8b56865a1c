// The fair floor for the editor's start-up, memory and pointer motion: a Qt
// Widgets window of the editor's client size that lays out text as the
// editor does (a menu bar with its menus, a tab widget, a line edit and a
// label), and does nothing else. With --title-per-motion it also writes its
// title on every pointer motion over the page, the cost the editor's frame
// pacing avoids.
//   text_window [--title-per-motion]
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabWidget>
#include <cstring>

namespace {

// A tab page that is handed every pointer motion, as the editor's canvases
// are (they track the pointer), and, when asked, names the pointer's place in
// its window's title as each one arrives.
class Page : public QWidget {
 public:
  explicit Page(bool titlePerMotion) : titlePerMotion_(titlePerMotion) { setMouseTracking(true); }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!titlePerMotion_) return;
    const QPoint at = event->position().toPoint();
    window()->setWindowTitle(QStringLiteral("title window x:%1 y:%2").arg(at.x() / 16).arg(at.y() / 16));
  }

 private:
  bool titlePerMotion_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool titlePerMotion = argc > 1 && std::strcmp(argv[1], "--title-per-motion") == 0;
  QMainWindow window;
  window.setWindowTitle(titlePerMotion ? QStringLiteral("title window") : QStringLiteral("text window"));

  QMenuBar* bar = window.menuBar();
  bar->setNativeMenuBar(false);
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  for (const char* item : {"Open..\tCtrl+O", "Save\tCtrl+S", "Save As..", "Quit\tCtrl+Q"})
    file->addAction(QString::fromLatin1(item));
  QMenu* operations = bar->addMenu(QStringLiteral("&Operations"));
  for (const char* item : {"Optimize(old)", "Optimize(vortak)", "Invert", "Find contour"})
    operations->addAction(QString::fromLatin1(item));
  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  for (const char* item : {"Normal\tAlt+1", "ink\tAlt+2", "paper\tAlt+3"}) view->addAction(QString::fromLatin1(item));
  bar->addAction(QStringLiteral("&Undo"));

  auto* client = new QWidget;
  window.setCentralWidget(client);
  auto* tabs = new QTabWidget(client);
  tabs->setGeometry(0, 0, 1073, 510);
  auto* page = new Page(titlePerMotion);
  tabs->addTab(page, QStringLiteral("Image"));
  tabs->addTab(new QWidget, QStringLiteral("TRD"));
  auto* field = new QLineEdit(QStringLiteral("b1"), page);
  field->setGeometry(0, 405, 40, 20);
  auto* label = new QLabel(QStringLiteral("choose byte operations"), page);
  label->setGeometry(40, 405, 160, 20);

  window.resize(1073, 510 + bar->sizeHint().height());
  window.show();
  return app.exec();
}
