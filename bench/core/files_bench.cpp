// The cost of bringing a file in: a screen file dropped on a canvas (its
// size looked up, its bytes read), a disk image or an archive dropped on the
// browser's list (recognised, its catalogue read and listed), and a disk
// image dropped on a canvas, which is recognised before it is listed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "quiet_toolkit.h"

namespace kelmarin {
namespace {

std::string CorpusFile(const char* folder, const char* name) {
  return (std::filesystem::path(KELMARIN_CORPUS_DIR) / folder / name).string();
}

// A file of size bytes in the temporary folder, removed with the object.
struct TemporaryFile {
  std::string path;
  explicit TemporaryFile(std::size_t size) {
    path = (std::filesystem::temp_directory_path() / ("kelmarin-bench-" + std::to_string(size))).string();
    std::ofstream(path, std::ios::binary) << std::string(size, '\x5A');
  }
  ~TemporaryFile() { std::filesystem::remove(path); }
};

void BM_DropScreenFile(benchmark::State& state) {
  const TemporaryFile file(static_cast<std::size_t>(state.range(0)));
  auto editor = std::make_unique<Editor>();
  QuietToolkit toolkit;
  for (auto _ : state) {
    DropScreenFile(*editor, toolkit, file.path);
    benchmark::DoNotOptimize(editor->screens.current().data());
  }
}
BENCHMARK(BM_DropScreenFile)->Arg(6912)->Arg(6929)->Unit(benchmark::kMicrosecond);

void DropOnList(benchmark::State& state, const std::string& path, bool onCanvas) {
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("the corpus is absent");
    return;
  }
  auto editor = std::make_unique<Editor>();
  QuietToolkit toolkit;
  for (auto _ : state) {
    if (onCanvas) DropScreenFile(*editor, toolkit, path);
    else DropTrdImage(*editor, toolkit, path);
    benchmark::DoNotOptimize(editor->trdListEntryCount);
  }
}

void BM_ListTrdImage(benchmark::State& state) { DropOnList(state, CorpusFile("trd", "cc999gfx.trd"), false); }
void BM_ListSclArchive(benchmark::State& state) { DropOnList(state, CorpusFile("scl", "b2bf.scl"), false); }
void BM_DropTrdImageOnCanvas(benchmark::State& state) { DropOnList(state, CorpusFile("trd", "rush.trd"), true); }
BENCHMARK(BM_ListTrdImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListSclArchive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DropTrdImageOnCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmarin
