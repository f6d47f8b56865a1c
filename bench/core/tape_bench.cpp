// A 1 MB tape in the browser: dropped on the list (read whole, walked,
// listed) and one of its screens previewed, side by side with one redraw of
// the editor's two canvases, the yardstick the listing is held to.
// Repetitions report min, median and max.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/views.h"
#include "quiet_toolkit.h"
#include "trd/tape_container.h"

namespace kelmarin {
namespace {

// A TAP file of about 1 MB: screens as CODE files, each behind its header.
struct MegabyteTape {
  std::string path = (std::filesystem::temp_directory_path() / "kelmarin-bench-1mb.tap").string();
  int files = 0;
  MegabyteTape() {
    std::vector<std::uint8_t> bytes;
    ScreenImage screen{};
    while (bytes.size() < (std::size_t{1} << 20)) {
      std::fill(screen.begin(), screen.end(), static_cast<std::uint8_t>(files * 37));
      const std::vector<std::uint8_t> file = TapScreenFile("screen" + std::to_string(files), screen);
      bytes.insert(bytes.end(), file.begin(), file.end());
      ++files;
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~MegabyteTape() { std::filesystem::remove(path); }
};

const MegabyteTape& Tape() {
  static const MegabyteTape tape;
  return tape;
}

void Spread(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

void BM_ListMegabyteTape(benchmark::State& state) {
  auto editor = std::make_unique<Editor>();
  QuietToolkit toolkit;
  for (auto _ : state) {
    DropTrdImage(*editor, toolkit, Tape().path);
    benchmark::DoNotOptimize(editor->trdListEntryCount);
  }
  state.counters["rows"] = editor->trdListEntryCount;
}
BENCHMARK(BM_ListMegabyteTape)->Apply(Spread);

void BM_PreviewMegabyteTapeEntry(benchmark::State& state) {
  auto editor = std::make_unique<Editor>();
  QuietToolkit toolkit;
  DropTrdImage(*editor, toolkit, Tape().path);
  const int last = editor->trdListEntryCount - 1;
  for (auto _ : state) {
    PreviewTrdEntry(*editor, toolkit, last);
    benchmark::DoNotOptimize(editor->TrdBuffer.data());
  }
}
BENCHMARK(BM_PreviewMegabyteTapeEntry)->Apply(Spread);

void BM_RedrawBothCanvases(benchmark::State& state) {
  auto editor = std::make_unique<Editor>();
  QuietToolkit toolkit;
  BuildScreenTables(editor->tables);
  for (auto _ : state) {
    RenderScreenViews(*editor, toolkit, -1, -1);
    benchmark::DoNotOptimize(editor->screens.current().data());
  }
}
BENCHMARK(BM_RedrawBothCanvases)->Apply(Spread);

}  // namespace
}  // namespace kelmarin
