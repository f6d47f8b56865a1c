// The helper of the real-window run:
//   pick-screen <dir> <fallback-path>  prints a 6912-byte screen of <dir> whose
//       ink view differs from its normal view; when there is none (or no
//       folder), writes a built pattern screen to <fallback-path> and prints that.
//   check <window-id> <screen-file> <normal|ink|paper> <timeout-ms> <failure-png>
//       grabs the X window until both editor canvases show exactly what the
//       renderer draws for the screen in that view (exit 0), or the time is up
//       (exit 1, the last grab saved for a look).
//   pick-trd <dir> <fallback-trd> <entry-scr>  prints a TRD image of <dir>
//       whose first listed entry (the first of screen length, as the list
//       shows them at start) is a whole screen; when there is none (or no
//       folder), writes a built two-screen image to <fallback-trd> and prints
//       that. Writes the entry's 6912 bytes to <entry-scr>.
//   trd-front <window-id> <timeout-ms> <failure-png>  grabs the X window until
//       the "TRD" page is at the front with its preview still blank, then
//       prints where the preview's picture lies and the point in the middle
//       of the first row's name (window coordinates: x y click-x click-y).
//   check-preview <window-id> <screen-file> <x> <y> <timeout-ms> <failure-png>
//       grabs the X window until the preview's picture at (x, y) is exactly
//       the screen at scale 1 in the preview's colours.
//   grab <window-id> <png>  saves what the X server shows of the window now
//       (docs/screenshot.sh takes README's picture with it).
// Grabbing uses Qt's xcb platform, so it reads what the X server shows.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/render.h"
#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "model/screen.h"
#include "support/trd_fixture.h"
#include "trd/catalogue.h"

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

// Grabs the window every 100 ms until found accepts a grab; true then, with
// that grab in shot. At the timeout the last grab is saved as failurePng and
// kept in shot, and the answer is false.
bool GrabUntil(WId window, int timeoutMs, const QString& failurePng, QImage& shot,
               const std::function<bool(const QImage&)>& found) {
  QScreen* display = QGuiApplication::primaryScreen();
  QElapsedTimer clock;
  clock.start();
  do {
    shot = display->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (found(shot)) return true;
    QThread::msleep(100);
  } while (clock.elapsed() < timeoutMs);
  shot.save(failurePng);
  return false;
}

bool ParseWindow(const char* text, WId& window) {
  bool ok = false;
  window = QString::fromLatin1(text).toULongLong(&ok, 0);
  return ok;
}

int Check(int argc, char** argv) {
  WId window = 0;
  const auto screen = ReadScreen(argv[3]);
  const std::string mode = argv[4];
  const int timeoutMs = std::atoi(argv[5]);
  const QString failurePng = QString::fromLocal8Bit(argv[6]);
  if (!ParseWindow(argv[2], window) || !screen || (mode != "normal" && mode != "ink" && mode != "paper")) {
    std::fprintf(stderr, "e2e: bad arguments to check\n");
    return 2;
  }
  const ViewMode view = mode == "ink" ? ViewMode::Ink : mode == "paper" ? ViewMode::Paper : ViewMode::Normal;
  const Views views = Render(*screen, view);
  QGuiApplication app(argc, argv);
  QImage shot;
  std::optional<QPoint> at;
  const auto found = [&](const QImage& grab) { return (at = FindViews(grab, views)).has_value(); };
  if (GrabUntil(window, timeoutMs, failurePng, shot, found)) {
    std::printf("e2e: %s views found at (%d,%d) in a %dx%d window\n", mode.c_str(), at->x(), at->y(), shot.width(),
                shot.height());
    return 0;
  }
  std::fprintf(stderr, "e2e: the %s views never showed in the %dx%d window (last grab: %s)\n", mode.c_str(),
               shot.width(), shot.height(), qPrintable(failurePng));
  return 1;
}

bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  QFile out(QFile::decodeName(path.c_str()));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    std::fprintf(stderr, "e2e: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

Canvas RenderPreview(const ScreenImage& screen) {
  Canvas canvas{kTrdPreviewWidth, kTrdPreviewHeight, 0};
  RenderScreenAtScaleOne(screen, kPreviewNormalLevel, canvas);
  return canvas;
}

// The screen of the entry the list shows first when the program starts (its
// "f" box checked: only entries of screen length are listed), when the image
// holds all of it and it does not look like the blank preview.
std::optional<ScreenImage> FirstListedScreen(const std::string& path) {
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size()));
  for (const TrdCatalogueEntry& entry : ReadTrdCatalogue(image.first(std::min(image.size(), kTrdCatalogueBytes)))) {
    if (entry.length != kScreenLength) continue;
    const auto offset = static_cast<std::size_t>(entry.offset());
    if (offset > image.size() || image.size() - offset < kScreenSize) return std::nullopt;
    ScreenImage screen{};
    std::memcpy(screen.data(), image.data() + offset, screen.size());
    const Canvas preview = RenderPreview(screen);
    if (std::all_of(preview.pixels.begin(), preview.pixels.end(), [](std::uint32_t p) { return p == kBlankCanvas; }))
      return std::nullopt;
    return screen;
  }
  return std::nullopt;
}

int PickTrd(const std::string& dir, const std::string& fallback, const std::string& entryPath) {
  std::error_code error;
  std::string chosen;
  std::optional<ScreenImage> screen;
  if (std::filesystem::is_directory(dir, error)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.path().extension() == ".trd") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      screen = FirstListedScreen(path.string());
      if (screen) {
        chosen = path.string();
        break;
      }
    }
  }
  if (!screen) {
    std::fprintf(stderr, "e2e: no corpus disk image with a screen in %s; using a built one\n", dir.c_str());
    // A BASIC file first, which the list leaves out, then two screens: the
    // first row is the first screen, and the second differs from it.
    const ScreenImage first = PatternScreen();
    ScreenImage second = first;
    std::reverse(second.begin(), second.begin() + kBitmapSize);
    testing::FixtureBytes image = testing::BlankTrdImage("E2E");
    testing::AppendTrdFile(image, "boot", 'B', 10, 200, 1, testing::FilledBytes(200, 1));
    testing::AppendTrdFile(image, "first", 'C', 16384, kScreenLength, 27, {first.begin(), first.end()});
    testing::AppendTrdFile(image, "second", 'C', 16384, kScreenLength, 27, {second.begin(), second.end()});
    if (!WriteBytes(fallback, image.data(), image.size())) return 1;
    chosen = fallback;
    screen = FirstListedScreen(fallback);
    if (!screen) {
      std::fprintf(stderr, "e2e: the built disk image lists no screen first\n");
      return 1;
    }
  }
  if (!WriteBytes(entryPath, screen->data(), screen->size())) return 1;
  std::printf("%s\n", chosen.c_str());
  return 0;
}

const ControlLayout& Control(ControlId id) {
  for (const ControlLayout& control : kControlTable) {
    if (control.id == id) return control;
  }
  std::abort();
}

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

std::uint32_t Pixel(const QImage& shot, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(shot.constScanLine(y))[x] | 0xFF000000u;
}

// The preview's picture, still blank, inside its frame: the frame's top and
// left lines are one colour that is not the blank one (its bottom and right
// lines may be as light as the picture, so they tell nothing), and nothing
// blank touches the frame from below or from the right. (A blank editor
// canvas holds such a frame's top and left lines too, but goes on past it.)
std::optional<QPoint> FindBlankPreview(const QImage& shot) {
  const int width = kTrdPreviewWidth + 2 * kCanvasFrameWidth;
  const int height = kTrdPreviewHeight + 2 * kCanvasFrameWidth;
  for (int top = 0; top + height < shot.height(); ++top) {
    for (int left = 0; left + width < shot.width(); ++left) {
      const std::uint32_t line = Pixel(shot, left, top);
      if (line == kBlankCanvas || Pixel(shot, left + 1, top + 1) != kBlankCanvas) continue;
      bool framed = true;
      for (int x = left; framed && x < left + width - 1; ++x) framed = Pixel(shot, x, top) == line;
      for (int y = top; framed && y < top + height - 1; ++y) framed = Pixel(shot, left, y) == line;
      for (int y = top + 1; framed && y <= top + kTrdPreviewHeight; ++y) {
        for (int x = left + 1; framed && x <= left + kTrdPreviewWidth; ++x) framed = Pixel(shot, x, y) == kBlankCanvas;
      }
      for (int x = left; framed && x < left + width; ++x) framed = Pixel(shot, x, top + height) != kBlankCanvas;
      for (int y = top; framed && y < top + height; ++y) framed = Pixel(shot, left + width, y) != kBlankCanvas;
      if (framed) return QPoint(left + kCanvasFrameWidth, top + kCanvasFrameWidth);
    }
  }
  return std::nullopt;
}

// Where the first row's name lies in the catalogue list, from the list's
// top-left corner: a list made as the window makes it, in the same style and
// fonts, measured by the toolkit that lays out the real one.
QPoint FirstRowInList() {
  const ControlLayout& layout = Control(ControlId::TrdList);
  QTreeWidget list;
  list.setRootIsDecorated(false);
  list.setUniformRowHeights(true);
  QStringList titles;
  for (const ListColumn& column : kTrdListColumns) titles.append(Latin1(column.title));
  list.setColumnCount(static_cast<int>(kTrdListColumns.size()));
  list.setHeaderLabels(titles);
  for (std::size_t i = 0; i < kTrdListColumns.size(); ++i)
    list.header()->resizeSection(static_cast<int>(i), kTrdListColumns[i].width);
  list.setFixedSize(layout.width, layout.height);
  auto* row = new QTreeWidgetItem(QStringList{QStringLiteral("LOADING"), QStringLiteral("C"), QStringLiteral("16384"),
                                              QStringLiteral("6912"), QStringLiteral("1"), QStringLiteral("0")});
  list.addTopLevelItem(row);
  list.setAttribute(Qt::WA_DontShowOnScreen);
  list.show();
  QCoreApplication::processEvents();
  const QRect rect = list.visualItemRect(row);
  return list.viewport()->mapTo(&list, QPoint(rect.left() + kTrdListColumns[0].width / 2, rect.center().y()));
}

int TrdFront(int argc, char** argv) {
  WId window = 0;
  const int timeoutMs = std::atoi(argv[3]);
  const QString failurePng = QString::fromLocal8Bit(argv[4]);
  if (!ParseWindow(argv[2], window)) {
    std::fprintf(stderr, "e2e: bad arguments to trd-front\n");
    return 2;
  }
  QApplication app(argc, argv);
  QImage shot;
  std::optional<QPoint> picture;
  const auto found = [&](const QImage& grab) { return (picture = FindBlankPreview(grab)).has_value(); };
  if (GrabUntil(window, timeoutMs, failurePng, shot, found)) {
    const ControlLayout& preview = Control(ControlId::TrdPreviewCanvas);
    const ControlLayout& list = Control(ControlId::TrdList);
    const QPoint page = *picture - QPoint(preview.x, preview.y);
    const QPoint click = page + QPoint(list.x, list.y) + FirstRowInList();
    std::fprintf(stderr, "e2e: the TRD page is at the front, its blank preview at (%d,%d)\n", picture->x(),
                 picture->y());
    std::printf("%d %d %d %d\n", picture->x(), picture->y(), click.x(), click.y());
    return 0;
  }
  std::fprintf(stderr, "e2e: the TRD page with a blank preview never showed in the %dx%d window (last grab: %s)\n",
               shot.width(), shot.height(), qPrintable(failurePng));
  return 1;
}

int CheckPreview(int argc, char** argv) {
  WId window = 0;
  const auto screen = ReadScreen(argv[3]);
  const int left = std::atoi(argv[4]);
  const int top = std::atoi(argv[5]);
  const int timeoutMs = std::atoi(argv[6]);
  const QString failurePng = QString::fromLocal8Bit(argv[7]);
  if (!ParseWindow(argv[2], window) || !screen) {
    std::fprintf(stderr, "e2e: bad arguments to check-preview\n");
    return 2;
  }
  const Canvas expected = RenderPreview(*screen);
  QGuiApplication app(argc, argv);
  QImage shot;
  const auto found = [&](const QImage& grab) { return Matches(grab, expected, left, top); };
  if (GrabUntil(window, timeoutMs, failurePng, shot, found)) {
    std::printf("e2e: the preview at (%d,%d) shows the entry's screen\n", left, top);
    return 0;
  }
  std::fprintf(stderr, "e2e: the preview at (%d,%d) never showed the entry's screen (last grab: %s)\n", left, top,
               qPrintable(failurePng));
  return 1;
}

int Grab(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(std::strtoull(argv[2], nullptr, 0)).toImage();
  return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "pick-screen") == 0) return PickScreen(argv[2], argv[3]);
  if (argc == 7 && std::strcmp(argv[1], "check") == 0) return Check(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "pick-trd") == 0) return PickTrd(argv[2], argv[3], argv[4]);
  if (argc == 5 && std::strcmp(argv[1], "trd-front") == 0) return TrdFront(argc, argv);
  if (argc == 8 && std::strcmp(argv[1], "check-preview") == 0) return CheckPreview(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "grab") == 0) return Grab(argc, argv);
  std::fprintf(stderr,
               "usage: %s pick-screen <dir> <fallback-path>\n"
               "       %s check <window-id> <screen-file> <normal|ink|paper> <timeout-ms> <failure-png>\n"
               "       %s pick-trd <dir> <fallback-trd> <entry-scr>\n"
               "       %s trd-front <window-id> <timeout-ms> <failure-png>\n"
               "       %s check-preview <window-id> <screen-file> <x> <y> <timeout-ms> <failure-png>\n"
               "       %s grab <window-id> <png>\n",
               argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
  return 2;
}
