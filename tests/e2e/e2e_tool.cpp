// The helper of the real-window run:
//   pick-screen <dir> <fallback-path>  prints a 6912-byte screen of <dir> whose
//       ink view differs from its normal view; when there is none (or no
//       folder), writes a built pattern screen to <fallback-path> and prints that.
//   check <window-id> <screen-file> <normal|ink|paper> <timeout-ms> <failure-png>
//       grabs the X window until both editor canvases show exactly what the
//       renderer draws for the screen in that view (exit 0), or the time is up
//       (exit 1, the last grab saved for a look).
// Grabbing uses Qt's xcb platform, so it reads what the X server shows.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "display/render.h"
#include "model/screen.h"

using namespace kelmarin;

namespace {

constexpr int kCanvasGap = 530;  // the colour canvas's left edge, from the bitmap canvas's

std::optional<ScreenImage> ReadScreen(const std::string& path) {
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::ReadOnly) || file.size() != static_cast<qint64>(kScreenSize)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  ScreenImage screen{};
  std::memcpy(screen.data(), bytes.constData(), screen.size());
  return screen;
}

struct Views {
  Canvas bitmap{kEditorCanvasWidth, kEditorCanvasHeight, 0};
  Canvas colour{kEditorCanvasWidth, kEditorCanvasHeight, 0};
};

Views Render(const ScreenImage& screen, ViewMode mode) {
  Views views;
  RenderEditorViews(screen, mode, false, -1, -1, views.bitmap, views.colour);
  return views;
}

// A screen whose papers are not black, so the ink view differs everywhere.
ScreenImage PatternScreen() {
  ScreenImage screen{};
  for (std::size_t i = 0; i < kBitmapSize; ++i) screen[i] = static_cast<std::uint8_t>((i * 37 + (i >> 5) * 11) & 0xFF);
  for (std::size_t i = 0; i < kAttributeSize; ++i) {
    const auto ink = static_cast<std::uint8_t>(i & 7);
    const auto paper = static_cast<std::uint8_t>(1 + (i / 8) % 7);
    const auto bright = static_cast<std::uint8_t>((i / 32) % 2 ? 0x40 : 0);
    screen[kAttributeStart + i] = static_cast<std::uint8_t>(bright | (paper << 3) | ink);
  }
  return screen;
}

int PickScreen(const std::string& dir, const std::string& fallback) {
  std::error_code error;
  if (std::filesystem::is_directory(dir, error)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      const auto screen = ReadScreen(path.string());
      if (!screen) continue;
      if (Render(*screen, ViewMode::Normal).colour.pixels != Render(*screen, ViewMode::Ink).colour.pixels) {
        std::printf("%s\n", path.string().c_str());
        return 0;
      }
    }
  }
  std::fprintf(stderr, "e2e: no corpus screen in %s; using a built pattern screen\n", dir.c_str());
  const ScreenImage screen = PatternScreen();
  QFile out(QFile::decodeName(fallback.c_str()));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(reinterpret_cast<const char*>(screen.data()), screen.size()) != static_cast<qint64>(screen.size())) {
    std::fprintf(stderr, "e2e: cannot write %s\n", fallback.c_str());
    return 1;
  }
  std::printf("%s\n", fallback.c_str());
  return 0;
}

bool Matches(const QImage& shot, const Canvas& canvas, int left, int top) {
  if (left < 0 || top < 0 || left + canvas.width > shot.width() || top + canvas.height > shot.height()) return false;
  for (int y = 0; y < canvas.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(top + y)) + left;
    for (int x = 0; x < canvas.width; ++x) {
      if ((row[x] | 0xFF000000u) != canvas.pixels[std::size_t(y) * canvas.width + x]) return false;
    }
  }
  return true;
}

// Where the bitmap view lies in the grab, with the colour view beside it.
std::optional<QPoint> FindViews(const QImage& shot, const Views& views) {
  const std::uint32_t first = views.bitmap.pixels[0];
  for (int top = 0; top + kEditorCanvasHeight <= shot.height(); ++top) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(top));
    for (int left = 0; left + kEditorCanvasWidth <= shot.width(); ++left) {
      if ((row[left] | 0xFF000000u) != first) continue;
      if (Matches(shot, views.bitmap, left, top) && Matches(shot, views.colour, left + kCanvasGap, top)) {
        return QPoint(left, top);
      }
    }
  }
  return std::nullopt;
}

int Check(int argc, char** argv) {
  bool ok = false;
  const WId window = QString::fromLatin1(argv[2]).toULongLong(&ok, 0);
  const auto screen = ReadScreen(argv[3]);
  const std::string mode = argv[4];
  const int timeoutMs = std::atoi(argv[5]);
  const QString failurePng = QString::fromLocal8Bit(argv[6]);
  if (!ok || !screen || (mode != "normal" && mode != "ink" && mode != "paper")) {
    std::fprintf(stderr, "e2e: bad arguments to check\n");
    return 2;
  }
  const ViewMode view = mode == "ink" ? ViewMode::Ink : mode == "paper" ? ViewMode::Paper : ViewMode::Normal;
  const Views views = Render(*screen, view);
  QGuiApplication app(argc, argv);
  QScreen* display = QGuiApplication::primaryScreen();
  QElapsedTimer clock;
  clock.start();
  QImage shot;
  do {
    shot = display->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (const auto at = FindViews(shot, views)) {
      std::printf("e2e: %s views found at (%d,%d) in a %dx%d window\n", mode.c_str(), at->x(), at->y(), shot.width(),
                  shot.height());
      return 0;
    }
    QThread::msleep(100);
  } while (clock.elapsed() < timeoutMs);
  shot.save(failurePng);
  std::fprintf(stderr, "e2e: the %s views never showed in the %dx%d window (last grab: %s)\n", mode.c_str(),
               shot.width(), shot.height(), qPrintable(failurePng));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "pick-screen") == 0) return PickScreen(argv[2], argv[3]);
  if (argc == 7 && std::strcmp(argv[1], "check") == 0) return Check(argc, argv);
  std::fprintf(stderr,
               "usage: %s pick-screen <dir> <fallback-path>\n"
               "       %s check <window-id> <screen-file> <normal|ink|paper> <timeout-ms> <failure-png>\n",
               argv[0], argv[0]);
  return 2;
}
