// The screen operations on a real screen, beside the floor of copying one
// screen: every operation figure includes restoring the screen from the
// original first, so it reads as a multiple of the copy. One full redraw of
// both canvases is timed for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "display/render.h"
#include "ops/bitmap.h"
#include "ops/byte_ops.h"
#include "ops/optimize.h"

namespace kelmarin {
namespace {

// The first plain screen of the corpus, or a built pattern when it is absent.
const ScreenImage& Original() {
  static const ScreenImage screen = [] {
    ScreenImage s{};
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KELMARIN_CORPUS_DIR) / "scr", error))
      if (entry.is_regular_file() && entry.file_size() == kScreenSize) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (!files.empty()) {
      std::ifstream in(files.front(), std::ios::binary);
      in.read(reinterpret_cast<char*>(s.data()), kScreenSize);
      if (in) return s;
    }
    for (std::size_t i = 0; i < kScreenSize; ++i) s[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return s;
  }();
  return screen;
}

const ScreenTables& Tables() {
  static const ScreenTables tables = [] {
    ScreenTables t;
    BuildScreenTables(t);
    return t;
  }();
  return tables;
}

template <typename Operation>
void RunOnRestoredScreen(benchmark::State& state, Operation operation) {
  ScreenImage screen{}, scratch{};
  for (auto _ : state) {
    std::memcpy(screen.data(), Original().data(), kScreenSize);
    operation(screen, scratch);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

void BM_CopyScreen(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage&, ScreenImage&) {});
}
BENCHMARK(BM_CopyScreen);

void BM_OptimizeOld(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage&) { OptimizeOld(s); });
}
BENCHMARK(BM_OptimizeOld);

void BM_OptimizeVortak(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage&) { OptimizeVortak(s); });
}
BENCHMARK(BM_OptimizeVortak);

void BM_InvertScreen(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage&) { InvertScreen(s); });
}
BENCHMARK(BM_InvertScreen);

void BM_FindContour(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage& scratch) { FindContour(s, scratch); });
}
BENCHMARK(BM_FindContour);

void BM_CreateMask(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage& scratch) { CreateMask(s, scratch, Tables()); });
}
BENCHMARK(BM_CreateMask);

void BM_MirrorHorizontal(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage&) { MirrorHorizontal(s, Tables()); });
}
BENCHMARK(BM_MirrorHorizontal);

void BM_MirrorVertical(benchmark::State& state) {
  RunOnRestoredScreen(state, [](ScreenImage& s, ScreenImage&) { MirrorVertical(s, Tables()); });
}
BENCHMARK(BM_MirrorVertical);

void BM_ByteOperation(benchmark::State& state) {
  const int operation = static_cast<int>(state.range(0));
  RunOnRestoredScreen(state, [operation](ScreenImage& s, ScreenImage&) { ApplyByteOperation(s, operation, 1, 6); });
}
BENCHMARK(BM_ByteOperation)
    ->Arg(static_cast<int>(ByteOperation::Replace))
    ->Arg(static_cast<int>(ByteOperation::Xor))
    ->Arg(static_cast<int>(ByteOperation::ChangeBoth));

void BM_RedrawBothCanvases(benchmark::State& state) {
  Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, kBlankCanvas);
  Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, kBlankCanvas);
  for (auto _ : state) {
    RenderEditorViews(Original(), ViewMode::Normal, false, -1, -1, bitmap, colour);
    benchmark::DoNotOptimize(colour.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RedrawBothCanvases);

}  // namespace
}  // namespace kelmarin
