// The command-line tool's apply and render over every corpus screen, through
// the code the program runs: the operation list and the picture renderer in
// memory, and the whole path from reading the file to the bytes that would
// be written. Figures are screens per second (items_per_second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/outputs.h"
#include "cli/png.h"
#include "display/picture.h"
#include "ops/operation_list.h"

namespace kelmarin {
namespace {

std::vector<std::string> CorpusScreenPaths() {
  std::vector<std::string> paths;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KELMARIN_CORPUS_DIR) / "scr", error))
    if (entry.is_regular_file() && entry.file_size() == kScreenSize) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

const std::vector<ScreenImage>& CorpusScreens() {
  static const std::vector<ScreenImage> screens = [] {
    std::vector<ScreenImage> loaded;
    for (const std::string& path : CorpusScreenPaths()) {
      cli::ScreenInput input;
      std::string error;
      if (cli::LoadScreenInput(path, input, error)) loaded.push_back(input.screen);
    }
    return loaded;
  }();
  return screens;
}

const char* const kOperationLists[] = {
    "invert",
    "optimize-old",
    "optimize-vortak",
    "contour",
    "mask",
    "mirror-h",
    "mirror-v",
    "both:1:6",
    "optimize-old,optimize-vortak,invert,contour,mask,mirror-h,mirror-v,replace:$38:7,xor:$80,both:1:6",
};

void BM_ApplyInMemory(benchmark::State& state) {
  const std::vector<ScreenImage>& screens = CorpusScreens();
  if (screens.empty()) return state.SkipWithError("corpus absent");
  const char* text = kOperationLists[state.range(0)];
  state.SetLabel(text);
  std::vector<OperationStep> steps;
  std::string error;
  ParseOperationList(text, steps, error);
  ScreenTables tables;
  BuildScreenTables(tables);
  ScreenImage scratch{};
  ScreenImage work;
  for (auto _ : state) {
    for (const ScreenImage& screen : screens) {
      work = screen;
      ApplyOperationSteps(steps, work, scratch, tables);
      benchmark::DoNotOptimize(work);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(screens.size()));
}
BENCHMARK(BM_ApplyInMemory)->DenseRange(0, std::size(kOperationLists) - 1);

// Read the file, run the list, make the bytes of a Hobeta result.
void BM_ApplyFromFiles(benchmark::State& state) {
  const std::vector<std::string> paths = CorpusScreenPaths();
  if (paths.empty()) return state.SkipWithError("corpus absent");
  std::vector<OperationStep> steps;
  std::string error;
  ParseOperationList("optimize-vortak,xor:$80", steps, error);
  ScreenTables tables;
  BuildScreenTables(tables);
  ScreenImage scratch{};
  for (auto _ : state) {
    for (const std::string& path : paths) {
      cli::ScreenInput input;
      cli::LoadScreenInput(path, input, error);
      ApplyOperationSteps(steps, input.screen, scratch, tables);
      benchmark::DoNotOptimize(ScreenFileBytes(*FormatOfKind(SourceKind::HobetaFile), input.screen, "out/result.$c"));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_ApplyFromFiles);

// The picture alone, at scale 1, 2 (the editor's canvas) and 4, with the grid.
void BM_RenderPicture(benchmark::State& state) {
  const std::vector<ScreenImage>& screens = CorpusScreens();
  if (screens.empty()) return state.SkipWithError("corpus absent");
  const PictureOptions options{PictureView::Normal, static_cast<int>(state.range(0)), true, 0};
  PictureWork work;
  Canvas canvas;
  for (auto _ : state) {
    for (const ScreenImage& screen : screens) {
      RenderPicture(screen, options, work, canvas);
      benchmark::DoNotOptimize(canvas.pixels.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(screens.size()));
}
BENCHMARK(BM_RenderPicture)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The PNG encoding alone, of the editor's canvas (scale 2) of each screen:
// 4-bit palette as render writes it, and the same pixels as RGB (17 more
// colours in the first row force that form), side by side with the drawing
// above. Figures are pictures per second.
void EncodeCorpusPictures(benchmark::State& state, bool rgb) {
  const std::vector<ScreenImage>& screens = CorpusScreens();
  if (screens.empty()) return state.SkipWithError("corpus absent");
  const PictureOptions options{PictureView::Normal, static_cast<int>(state.range(0)), false, 0};
  PictureWork work;
  std::vector<Canvas> canvases(screens.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    RenderPicture(screens[i], options, work, canvases[i]);
    // 17 colours not in any screen's picture: too many for a palette.
    if (rgb)
      for (std::uint32_t k = 0; k < 17; ++k) canvases[i].pixels[k] = 0xFF000000u | (0x010203u * (k + 1) + 0x404040u);
  }
  std::vector<std::uint8_t> png;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Canvas& canvas : canvases) {
      cli::EncodePng(canvas, png);
      bytes += png.size();
      benchmark::DoNotOptimize(png.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(canvases.size()));
  state.counters["png_bytes"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations() * canvases.size()));
}
void BM_EncodePngPalette(benchmark::State& state) { EncodeCorpusPictures(state, false); }
void BM_EncodePngRgb(benchmark::State& state) { EncodeCorpusPictures(state, true); }
BENCHMARK(BM_EncodePngPalette)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodePngRgb)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// Read the file, draw it, encode the PNG: all that render does but the write.
void BM_RenderPngFromFiles(benchmark::State& state) {
  const std::vector<std::string> paths = CorpusScreenPaths();
  if (paths.empty()) return state.SkipWithError("corpus absent");
  const PictureOptions options{PictureView::Normal, static_cast<int>(state.range(0)), false, 0};
  PictureWork work;
  Canvas canvas;
  std::vector<std::uint8_t> png;
  std::string error;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      cli::ScreenInput input;
      cli::LoadScreenInput(path, input, error);
      RenderPicture(input.screen, options, work, canvas);
      cli::EncodePng(canvas, png);
      benchmark::DoNotOptimize(png.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_RenderPngFromFiles)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Loading one screen argument: a screen file, and an entry of a disk image
// and of an archive (the container read whole, recognised and listed).
void BM_LoadScreenInput(benchmark::State& state, std::string argument) {
  argument = std::string(KELMARIN_CORPUS_DIR) + "/" + argument;
  cli::ScreenInput input;
  std::string error;
  if (!cli::LoadScreenInput(argument, input, error)) {
    state.SkipWithError(("cannot load " + argument + ": " + error).c_str());
    return;
  }
  for (auto _ : state) {
    cli::LoadScreenInput(argument, input, error);
    benchmark::DoNotOptimize(input.screen.data());
  }
}
BENCHMARK_CAPTURE(BM_LoadScreenInput, ScreenFile, std::string("scr/cc999gfx_hellroad.scr"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadScreenInput, TrdEntry, std::string("trd/cc999gfx.trd:hellroad"))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadScreenInput, SclEntry, std::string("scl/b2bf.scl:splash.C"))->Unit(benchmark::kMicrosecond);

// Listing a container as trd list and scl list do: read whole, recognised, listed.
void BM_ListArchive(benchmark::State& state, std::string path) {
  path = std::string(KELMARIN_CORPUS_DIR) + "/" + path;
  cli::ArchiveFile archive;
  std::string error;
  for (auto _ : state) {
    if (!cli::LoadArchive(path, cli::ArchiveKind::Any, archive, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(archive.entries.data());
  }
}
BENCHMARK_CAPTURE(BM_ListArchive, Trd, std::string("trd/cc999gfx.trd"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListArchive, Scl, std::string("scl/b2bf.scl"))->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmarin
