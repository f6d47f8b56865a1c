// The importer's speed, in pictures of 256 x 192 per second on one core
// (items_per_second): the conversion in each dither mode and metric, on the
// sample photos when python3-skimage is installed (fitted to the screen
// first) or else on a built smooth picture, and on random pixels, the case
// where the search can cut off the fewest candidates; then fitting a photo
// and decoding its PNG, for scale; the PNG decoder side by side with
// stb_image's on photos of 256 x 192 and 640 x 480, pictures a second; and
// the import dialog's answer to a changed choice for the largest picture it
// takes (40 million pixels, 8000 x 5000): the first fit, once per fit mode,
// and then each slider step or list change, which only converts again.
// Repetitions report min, median and max.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "editor/import_preview.h"
#include "import/image_file.h"
#include "import/screen_import.h"

namespace kelmarin {
namespace {

const char* const kPhotos[] = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"};
const std::filesystem::path kPhotoFolder = "/usr/lib/python3/dist-packages/skimage/data";

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fitted photos, or one built picture of gradients and discs.
const std::vector<std::vector<std::uint32_t>>& Pictures() {
  static const std::vector<std::vector<std::uint32_t>> pictures = [] {
    std::vector<std::vector<std::uint32_t>> found;
    for (const char* name : kPhotos) {
      DecodedImage image;
      std::string error;
      ImportWork work;
      if (DecodeImage(ReadFile(kPhotoFolder / name), 0, image, error) &&
          FitPicture(image.pixels.data(), image.width, image.height, ImportFit::Fill, 0, work, error))
        found.push_back(work.fitted);
    }
    if (found.empty()) {
      std::vector<std::uint32_t> built(kImportPixels);
      for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
          const bool disc = (x - 80) * (x - 80) + (y - 96) * (y - 96) < 2500;
          built[std::size_t(y) * 256 + std::size_t(x)] =
              disc ? 0xE0A040u : std::uint32_t(x) << 16 | std::uint32_t(y * 4 / 3) << 8 | std::uint32_t((x + y) / 2);
        }
      found.push_back(built);
    }
    return found;
  }();
  return pictures;
}

const std::vector<std::uint32_t>& Noise() {
  static const std::vector<std::uint32_t> noise = [] {
    std::vector<std::uint32_t> pixels(kImportPixels);
    std::mt19937 random(7);
    for (auto& p : pixels) p = random() & 0xFFFFFFu;
    return pixels;
  }();
  return noise;
}

void Convert(benchmark::State& state, const std::vector<std::vector<std::uint32_t>>& pictures, ImportDither dither,
             ImportMetric metric) {
  ImportWork work;
  ScreenImage screen{};
  const ImportOptions options{.dither = dither, .metric = metric};
  std::size_t next = 0;
  for (auto _ : state) {
    ConvertPicture(pictures[next].data(), options, work, screen);
    benchmark::DoNotOptimize(screen);
    next = (next + 1) % pictures.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ConvertPhotos(benchmark::State& state) {
  Convert(state, Pictures(), static_cast<ImportDither>(state.range(0)), static_cast<ImportMetric>(state.range(1)));
  state.SetLabel(std::to_string(Pictures().size()) + " pictures");
}

void BM_ConvertNoise(benchmark::State& state) {
  Convert(state, {Noise()}, static_cast<ImportDither>(state.range(0)), static_cast<ImportMetric>(state.range(1)));
}

void Spread(benchmark::internal::Benchmark* b) {
  b->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}
// Arguments: dither (ImportDither: 0 none, 1 ordered 8 x 8, 2 Floyd-Steinberg,
// 3 ordered 4 x 4, 4 Atkinson, 5 Sierra Lite, 6 Stucki, 7 Jarvis-Judice-Ninke),
// metric (0 perceptual, 1 rgb). Every dither in the default metric; the
// first three in rgb too.
void Modes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dither", "metric"});
  for (int dither = 0; dither < kImportDitherCount; ++dither) b->Args({dither, 0});
  for (int dither = 0; dither < 3; ++dither) b->Args({dither, 1});
  Spread(b);
}
void NoiseModes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dither", "metric"});
  for (int dither = 0; dither < 3; ++dither)
    for (int metric = 0; metric < 2; ++metric) b->Args({dither, metric});
  Spread(b);
}
BENCHMARK(BM_ConvertPhotos)->Apply(Modes);
BENCHMARK(BM_ConvertNoise)->Apply(NoiseModes);

void BM_FitAndDecode(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = ReadFile(kPhotoFolder / "astronaut.png");
  DecodedImage image;
  std::string error;
  if (!DecodeImage(bytes, 0, image, error)) return state.SkipWithError("astronaut.png is not installed");
  ImportWork work;
  const bool decode = state.range(0) == 1;
  for (auto _ : state) {
    if (decode) benchmark::DoNotOptimize(DecodeImage(bytes, 0, image, error));
    else
      benchmark::DoNotOptimize(
          FitPicture(image.pixels.data(), image.width, image.height, ImportFit::Fit, 0, work, error));
  }
  state.SetLabel(decode ? "decode the 512 x 512 PNG" : "fit 512 x 512 to the screen");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FitAndDecode)->Arg(0)->Arg(1);

// PNG files of width x height, one from each photo as installed (or from
// the built picture), resampled to the size by the nearest pixel and
// written as RGB by libpng with zlib's usual compression, as most
// programs write them.
std::vector<std::vector<std::uint8_t>> PngFiles(int width, int height) {
  std::vector<DecodedImage> sources;
  for (const char* name : kPhotos) {
    DecodedImage image;
    std::string error;
    if (DecodeImage(ReadFile(kPhotoFolder / name), 0, image, error)) sources.push_back(std::move(image));
  }
  if (sources.empty()) sources.push_back({256, 192, Pictures().front()});
  std::vector<std::vector<std::uint8_t>> files;
  for (const DecodedImage& source : sources) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t c = source.pixels[std::size_t(y * source.height / height) * std::size_t(source.width) +
                                              std::size_t(x * source.width / width)];
        rgb.insert(rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
      }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    files.emplace_back(size);
    if (!png_image_write_to_memory(&image, files.back().data(), &size, 0, rgb.data(), 0, nullptr)) files.pop_back();
  }
  return files;
}

// Arguments: the side (0 for 256 x 192, 1 for 640 x 480) and the decoder
// (0 the reader's own, libpng, 1 stb_image).
void BM_DecodePng(benchmark::State& state) {
  const bool large = state.range(0) == 1, stb = state.range(1) == 1;
  const std::vector<std::vector<std::uint8_t>> files = large ? PngFiles(640, 480) : PngFiles(256, 192);
  DecodedImage image;
  std::string error;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t>& file = files[next];
    if (stb) {
      int width = 0, height = 0, channels = 0;
      stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 4);
      benchmark::DoNotOptimize(pixels);
      stbi_image_free(pixels);
    } else {
      benchmark::DoNotOptimize(DecodeImage(file, 0, image, error));
    }
    next = (next + 1) % files.size();
  }
  state.SetLabel(std::string(stb ? "stb_image" : "libpng") + (large ? ", 640 x 480" : ", 256 x 192"));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DecodePng)->ArgNames({"large", "stb"})->ArgsProduct({{0, 1}, {0, 1}})->Apply([](auto* b) {
  b->Repetitions(5)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
});

// The largest picture the readers take, a smooth photo-like one.
const DecodedImage& LargestPicture() {
  static const DecodedImage picture = [] {
    DecodedImage p;
    p.width = 8000;
    p.height = 5000;
    p.pixels.resize(std::size_t(p.width) * std::size_t(p.height));
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] = std::uint32_t(x * 255 / p.width) << 16 |
                                                                           std::uint32_t(y * 255 / p.height) << 8 |
                                                                           std::uint32_t((x ^ y) & 0xFF);
    return p;
  }();
  return picture;
}

// The dialog opening: the 40-million-pixel picture resampled in each of
// the three fit modes, and the first screen converted.
void BM_PreviewOpening(benchmark::State& state) {
  std::string error;
  for (auto _ : state) {
    ImportPreview preview(LargestPicture());
    preview.FitEveryMode();
    benchmark::DoNotOptimize(preview.ScreenFor({}, error));
  }
  state.SetLabel("8000 x 5000, three fits and a conversion");
}
BENCHMARK(BM_PreviewOpening)->Unit(benchmark::kMillisecond)->Apply(Spread);

// A slider moved one step (range(0): 0 brightness with no dither, 1 strength
// with Floyd-Steinberg, 2 the sharpen with Jarvis, the costliest), each step
// a choice not yet seen, so each is converted; 3 the fit mode changed.
void BM_PreviewStep(benchmark::State& state) {
  std::string error;
  ImportPreview preview(LargestPicture());
  preview.FitEveryMode();
  ImportChoices choices;
  preview.ScreenFor(choices, error);
  const int kind = static_cast<int>(state.range(0));
  if (kind == 1) choices.dither = ImportDither::Diffusion;
  if (kind == 2) {
    choices.dither = ImportDither::Jarvis;
    choices.adjust.sharpen = 50;
    choices.adjust.saturation = 140;
  }
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 200;
    if (kind == 1) choices.strength = step / 2;
    else if (kind == 3) choices = {.fit = static_cast<ImportFit>(step % 3), .strength = step / 3};
    else choices.adjust.brightness = step - 100;
    benchmark::DoNotOptimize(preview.ScreenFor(choices, error));
  }
  const char* const labels[] = {"brightness, no dither", "strength, Floyd-Steinberg",
                                "brightness, sharpen and saturation, Jarvis", "fit mode"};
  state.SetLabel(labels[kind]);
}
BENCHMARK(BM_PreviewStep)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Apply(Spread);

}  // namespace
}  // namespace kelmarin
