// The program: the toolkit, the state of the run, the window, the event loop;
// then everything is freed and the process ends with status 0.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "editor/editor.h"
#include "editor/qt/deferred_icon_style.h"
#include "editor/qt/main_window.h"

namespace {

// What --help prints; the manual page is made from it, so it is the one place
// that describes the command line.
constexpr const char* kUsage =
    "Usage: kelmarin [SCREEN-FILE]\n"
    "Edit ZX Spectrum screen images: 6912-byte screen files, Hobeta files and the\n"
    "screens inside TR-DOS disk images (TRD).\n"
    "\n"
    "With exactly one argument naming a 6912-byte screen file, the editor starts\n"
    "with that screen loaded; with one naming a TRD disk image or an SCL archive,\n"
    "it starts with their entries listed on the TRD tab. Any other arguments load\n"
    "nothing, and one line on standard error says why; Hobeta files and pictures\n"
    "are opened with File > Open. Open and Save As read and write screen (.scr)\n"
    "and Hobeta (.$c) files; Open, and a drop on the list of the TRD tab, list\n"
    "disk images and archives. Open, and a drop on a canvas, of a PNG, GIF, JPEG,\n"
    "BMP, PPM, PGM, TIFF or WebP picture import it as a screen.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform or -style, are taken as well.\n";

// --help and --version alone on the command line are answered before any
// window (or display connection) exists; every other command line goes to the
// editor as it is.
bool AnswerInformationRequest(int argc, char** argv) {
  if (argc != 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::fputs("kelmarin " KELMARIN_VERSION "\n", stdout);
    return true;
  }
  return false;
}

// The program's icon for the window manager's title bar and task switcher,
// in the sizes Qt hands to the X server (it leaves out 256 x 256). Read as
// PNG by name: a reader left to guess the format loads image plugins first.
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128})
    icon.addPixmap(QPixmap(QStringLiteral(":/kelmarin/icons/%1/kelmarin.png").arg(size), "PNG"));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerInformationRequest(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;

  // A file-size limit then fails the write that meets it, which Save reports
  // and cleans up, instead of killing the editor part way through a save.
  std::signal(SIGXFSZ, SIG_IGN);
  // On X, Qt hands painted pixels to the server in shared memory and, before
  // painting over pixels it handed over since, waits for a round trip to the
  // server. A pointer motion repaints the cell the previous motion painted, so
  // every motion would wait; without shared memory the few changed pixels go
  // with the request and nothing waits.
  if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  // Desktops pair the window with its desktop entry, named after the
  // AppStream id, by this name (and by the window class, which Qt takes
  // from the application name).
  QCoreApplication::setApplicationName(QStringLiteral("kelmarin"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KELMARIN_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kelmarin.Kelmarin"));
  QApplication::setStyle(new kelmarin::qt::DeferredIconStyle);
  auto editor = std::make_unique<kelmarin::Editor>();

  // The arguments as the system gave them (Qt has taken out its own options),
  // so a file name reaches the loading byte for byte, whatever its encoding.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  {
    kelmarin::qt::MainWindow window(*editor, arguments);
    // The window shows an editor with nothing loaded; this line says why.
    if (!window.StartupRefusal().empty()) std::fprintf(stderr, "kelmarin: %s\n", window.StartupRefusal().c_str());
    // The icon is set once the window is on screen: decoding it and handing
    // its sizes to the X server took a tenth of the start-up, and the window
    // manager shows a window's icon whenever it comes.
    QObject::connect(
        &window, &kelmarin::qt::MainWindow::shown, &app, [] { QApplication::setWindowIcon(ProgramIcon()); },
        Qt::QueuedConnection);
    QObject::connect(&window, &kelmarin::qt::MainWindow::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!window.Ended()) QApplication::exec();
  }
  editor.reset();
  return 0;
}
