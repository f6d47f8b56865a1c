// What drawing and the window cost, on a real screen (a built pattern when
// the corpus is absent):
//   RenderEditorViews   the renderer, both 512 x 384 views
//   FillFloor           std::fill of the same two buffers: the memory floor
//   NaiveQPainter       each Spectrum pixel as one 2 x 2 QPainter::fillRect, both views
//   PointerMotion*      one pointer motion over a canvas in the real window
//   Startup*            building and showing the main window, and an empty one
// After the run a summary gives the renderer against the floor and against
// the naive drawing, and the motion median. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/render.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "editor/qt/main_window.h"
#include "editor/views.h"
#include "model/screen.h"

using namespace kelmarin;

namespace {

ScreenImage PatternScreen() {
  ScreenImage screen{};
  for (std::size_t i = 0; i < kBitmapSize; ++i) screen[i] = static_cast<std::uint8_t>((i * 37 + (i >> 5) * 11) & 0xFF);
  for (std::size_t i = 0; i < kAttributeSize; ++i) {
    screen[kAttributeStart + i] = static_cast<std::uint8_t>(((i / 32) % 2 ? 0x40 : 0) | (((i / 8) % 8) << 3) | (i & 7));
  }
  return screen;
}

struct BenchScreen {
  ScreenImage screen{};
  std::string source;
};

const BenchScreen& TheScreen() {
  static const BenchScreen chosen = [] {
    BenchScreen result{PatternScreen(), "a built pattern screen (corpus absent)"};
    const std::filesystem::path dir = std::filesystem::path(KELMARIN_CORPUS_DIR) / "scr";
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) return result;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      if (entry.is_regular_file() && entry.file_size() == kScreenSize) files.push_back(entry.path());
    }
    if (files.empty()) return result;
    std::sort(files.begin(), files.end());
    QFile file(QString::fromStdString(files.front().string()));
    if (!file.open(QIODevice::ReadOnly)) return result;
    const QByteArray bytes = file.readAll();
    std::copy(bytes.begin(), bytes.begin() + kScreenSize, result.screen.begin());
    result.source = files.front().string();
    return result;
  }();
  return chosen;
}

void RenderViews(benchmark::State& state) {
  const ScreenImage& screen = TheScreen().screen;
  Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  int cell = 0;
  for (auto _ : state) {
    RenderEditorViews(screen, ViewMode::Normal, false, cell % 32, (cell / 32) % 24, bitmap, colour);
    benchmark::DoNotOptimize(bitmap.pixels.data());
    benchmark::DoNotOptimize(colour.pixels.data());
    benchmark::ClobberMemory();
    ++cell;
  }
}
BENCHMARK(RenderViews)->Name("RenderEditorViews");

void FillFloor(benchmark::State& state) {
  Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  std::uint32_t value = 0xFF000000u;
  for (auto _ : state) {
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), value);
    std::fill(colour.pixels.begin(), colour.pixels.end(), value ^ 0x00FFFFFFu);
    benchmark::DoNotOptimize(bitmap.pixels.data());
    benchmark::DoNotOptimize(colour.pixels.data());
    benchmark::ClobberMemory();
    ++value;
  }
}
BENCHMARK(FillFloor);

// The obvious way with a toolkit: one filled 2 x 2 rectangle per pixel.
void NaiveQPainter(benchmark::State& state) {
  const ScreenImage& screen = TheScreen().screen;
  QImage bitmap(kEditorCanvasWidth, kEditorCanvasHeight, QImage::Format_RGB32);
  QImage colour(kEditorCanvasWidth, kEditorCanvasHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter bitmapPainter(&bitmap);
    QPainter colourPainter(&colour);
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 256; ++x) {
        const std::uint8_t a = screen[AttributeOffset(x / 8, y / 8)];
        const bool set = IsPixelSet(screen, x, y) != 0;
        const bool bright = (a & 0x40) != 0;
        const std::uint32_t ink = SpectrumColour(a & 7, bright, kEditorNormalLevel);
        const std::uint32_t paper = SpectrumColour((a >> 3) & 7, bright, kEditorNormalLevel);
        bitmapPainter.fillRect(2 * x, 2 * y, 2, 2, QColor::fromRgb(set ? 0xFF7F7F7Fu : 0xFF000000u));
        colourPainter.fillRect(2 * x, 2 * y, 2, 2, QColor::fromRgb(set ? ink : paper));
      }
    }
    bitmapPainter.end();
    colourPainter.end();
    benchmark::DoNotOptimize(bitmap.constBits());
    benchmark::DoNotOptimize(colour.constBits());
  }
}
BENCHMARK(NaiveQPainter)->Unit(benchmark::kMillisecond);

// The real window with the screen loaded from the command line.
struct LoadedWindow {
  QTemporaryDir dir;
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  std::unique_ptr<qt::MainWindow> window;

  LoadedWindow() {
    const QString path = dir.filePath(QStringLiteral("bench.scr"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(reinterpret_cast<const char*>(TheScreen().screen.data()), kScreenSize);
      file.close();
    }
    window = std::make_unique<qt::MainWindow>(*editor, std::vector<std::string>{QFile::encodeName(path).toStdString()});
    QCoreApplication::processEvents();
  }
  ~LoadedWindow() {
    window.reset();
    editor.reset();
  }
};

// One motion report as the toolkit delivers it: the mouse event to the
// canvas (the dispatch and whatever its handler does), then both canvases
// repainted at once rather than at the next paint.
void PointerMotion(benchmark::State& state) {
  LoadedWindow loaded;
  QWidget* bitmap = loaded.window->Control(ControlId::BitmapCanvas);
  QWidget* colour = loaded.window->Control(ControlId::ColourCanvas);
  int step = 0;
  for (auto _ : state) {
    const QPointF at((step * 16 + 5) % 512, ((step / 32) * 16 + 5) % 384);
    QMouseEvent move(QEvent::MouseMove, at, colour->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(colour, &move);
    bitmap->repaint();
    colour->repaint();
    ++step;
  }
}
BENCHMARK(PointerMotion)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

// The work a motion report costs once cell editing is in: the status title,
// both views rendered with the cell highlighted, both canvases repainted.
void PointerMotionFullRedraw(benchmark::State& state) {
  LoadedWindow loaded;
  QWidget* bitmap = loaded.window->Control(ControlId::BitmapCanvas);
  QWidget* colour = loaded.window->Control(ControlId::ColourCanvas);
  Toolkit& toolkit = loaded.window->toolkit();
  int step = 0;
  for (auto _ : state) {
    const int col = step % 32;
    const int row = (step / 32) % 24;
    const QPointF at(col * 16 + 5, row * 16 + 5);
    QMouseEvent move(QEvent::MouseMove, at, colour->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(colour, &move);
    toolkit.SetWindowTitle("Kelmarin 1.0h,x:" + std::to_string(col) + " y:" + std::to_string(row) +
                           " attribute:01:000:111 file:/tmp/bench.scr");
    RenderScreenViews(*loaded.editor, toolkit, col, row);
    bitmap->repaint();
    colour->repaint();
    ++step;
  }
}
BENCHMARK(PointerMotionFullRedraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

void WaitExposed(QWidget& window) {
  for (int i = 0; i < 1000 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
}

// From nothing to the main window shown and painted, and gone again.
void StartupMainWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = std::make_unique<Editor>();
    auto window = std::make_unique<qt::MainWindow>(*editor, std::vector<std::string>{});
    WaitExposed(*window);
    window->repaint();
    window.reset();
    editor.reset();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(StartupMainWindow)->Unit(benchmark::kMillisecond);

// The same for an empty main window of the same client size.
void StartupEmptyWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("empty window"));
    window->resize(1073, 510);
    window->show();
    WaitExposed(*window);
    window->repaint();
    window.reset();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(StartupEmptyWindow)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps every run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      seconds_[run.run_name.function_name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    }
  }

  double Median(const std::string& name) const {
    const auto it = seconds_.find(name);
    if (it == seconds_.end() || it->second.empty()) return 0;
    std::vector<double> times = it->second;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

void PrintSummary(const SummaryReporter& results) {
  const double render = results.Median("RenderEditorViews");
  const double fill = results.Median("FillFloor");
  const double naive = results.Median("NaiveQPainter");
  const double motion = results.Median("PointerMotion");
  const double motionFull = results.Median("PointerMotionFullRedraw");
  const double startup = results.Median("StartupMainWindow");
  const double empty = results.Median("StartupEmptyWindow");
  std::printf("\nSummary (screen: %s)\n", TheScreen().source.c_str());
  if (render > 0 && fill > 0) {
    std::printf("  renderer / fill floor      %6.2f x   (target <= 3)   render %.1f us, fill %.1f us\n", render / fill,
                render * 1e6, fill * 1e6);
  }
  if (render > 0 && naive > 0) {
    std::printf("  naive QPainter / renderer  %6.0f x   (target >= 50)  naive %.2f ms\n", naive / render, naive * 1e3);
  }
  if (motion > 0) std::printf("  pointer motion median      %8.1f us (target < 1000)\n", motion * 1e6);
  if (motionFull > 0) std::printf("  motion with full redraw    %8.1f us (target < 1000)\n", motionFull * 1e6);
  if (startup > 0 && empty > 0) {
    std::printf("  start-up: main window %.2f ms, empty window %.2f ms\n", startup * 1e3, empty * 1e3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
