// The cost of what the user waits for on a pointer motion (status title and
// full redraw of both canvases) and on a Save: a whole plain file replaced
// through a temporary file, flushed to disk and renamed, beside a Hobeta
// save that changes the screen bytes in place.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "quiet_toolkit.h"

namespace kelmarin {
namespace {

std::unique_ptr<Editor> PatternEditor() {
  auto editor = std::make_unique<Editor>();
  for (std::size_t i = 0; i < kScreenSize; ++i)
    editor->screens.current()[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  editor->document.CurrentFileName = "/home/user/pictures/some screen.scr";
  return editor;
}

void BM_PointerMotion(benchmark::State& state) {
  auto editor = PatternEditor();
  QuietToolkit toolkit;
  int step = 0;
  for (auto _ : state) {
    TrackCanvasPointer(*editor, toolkit, (step * 37) % 512, (step * 23) % 384);
    ++step;
    benchmark::DoNotOptimize(editor->colourCanvas.pixels.data());
  }
}
BENCHMARK(BM_PointerMotion);

// Motion that stays in one cell: the title and the canvases stay as they are.
void BM_PointerMotionWithinCell(benchmark::State& state) {
  auto editor = PatternEditor();
  QuietToolkit toolkit;
  int step = 0;
  for (auto _ : state) {
    TrackCanvasPointer(*editor, toolkit, 5 * 16 + step % 16, 7 * 16 + (step / 16) % 16);
    ++step;
    benchmark::DoNotOptimize(editor->colourCanvas.pixels.data());
  }
}
BENCHMARK(BM_PointerMotionWithinCell);

void BM_StatusTitle(benchmark::State& state) {
  for (auto _ : state) {
    std::string title = FormatStatusTitle(17, 9, 71, "/home/user/pictures/some screen.scr");
    benchmark::DoNotOptimize(title.data());
  }
}
BENCHMARK(BM_StatusTitle);

void BM_Save(benchmark::State& state, SourceKind kind) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelmarin-bench-save";
  std::filesystem::create_directories(dir);
  auto editor = PatternEditor();
  editor->document.sourceKind = kind;
  editor->document.CurrentFileName = (dir / "pic.scr").string();
  QuietToolkit toolkit;
  for (auto _ : state) SaveCommand(*editor, toolkit);
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_Save, PlainReplacedThroughTemporary, SourceKind::PlainFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Save, HobetaInPlace, SourceKind::HobetaFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmarin
