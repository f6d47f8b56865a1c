// The importer's quality against a floor and against a general-purpose
// pipeline, for bench/import/quality.sh.
//
//   kelmarin_import_quality prepare PICTURE FOLDER
//     writes FOLDER/fitted.png (the picture filled to 256 x 192, as import
//     --fit fill makes it) and FOLDER/palette.png (the 15 screen colours);
//   kelmarin_import_quality measure NAME FOLDER
//     reads those and FOLDER/im-plain.png and FOLDER/im-dither.png (the
//     fitted picture remapped to the palette without and with dithering by
//     ImageMagick) and prints two rows of the table: the errors as they are
//     and after the blur, for the floor, ImageMagick's two pictures and
//     every mode of the importer (each dither in the perceptual metric, and
//     none in the rgb metric too).
//
// Errors are mean squared CIELAB distances (dE76^2) a pixel against the
// fitted picture. The floor is the unconstrained 15-colour picture: each
// pixel its nearest colour, no cell rule. ImageMagick's pictures get the
// simplest clash fix: per cell the most frequent colour and the most
// frequent one that may share the cell with it (the same brightness, black
// going with either); a pixel of another colour takes the nearer of the two.
// "blurred" compares both pictures after a 3 x 3 binomial blur in linear
// light, roughly what the eye sees of a dither.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "import/image_file.h"
#include "import/screen_import.h"

namespace kelmarin {
namespace {

using Pixels = std::vector<std::uint32_t>;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Load(const std::string& path, Pixels& pixels, int& width, int& height) {
  DecodedImage image;
  std::string error;
  if (!DecodeImage(ReadFile(path), 0, image, error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  pixels = std::move(image.pixels);
  width = image.width;
  height = image.height;
  return true;
}

bool Save(const std::string& path, const Pixels& pixels, int width, int height) {
  std::vector<std::uint8_t> rgb;
  for (std::uint32_t c : pixels) rgb.insert(rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

double Error(const Pixels& a, const Pixels& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const MetricPoint p = ToMetricSpace(a[i], ImportMetric::Perceptual),
                      q = ToMetricSpace(b[i], ImportMetric::Perceptual);
    sum += double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) + double(p.z - q.z) * (p.z - q.z);
  }
  return sum / double(a.size());
}

double ToLinear(std::uint32_t level) {
  const double c = level / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint32_t ToSrgb(double v) {
  v = std::clamp(v, 0.0, 1.0);
  const double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return static_cast<std::uint32_t>(std::lround(c * 255));
}

Pixels Blur(const Pixels& in) {
  Pixels out(in.size());
  const int w = kImportWidth, h = kImportHeight;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum[3] = {0, 0, 0}, weights = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
          const double weight = (dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1);
          const std::uint32_t c = in[std::size_t(sy) * w + std::size_t(sx)];
          for (int k = 0; k < 3; ++k) sum[k] += weight * ToLinear((c >> (16 - 8 * k)) & 0xFF);
          weights += weight;
        }
      out[std::size_t(y) * w + std::size_t(x)] =
          ToSrgb(sum[0] / weights) << 16 | ToSrgb(sum[1] / weights) << 8 | ToSrgb(sum[2] / weights);
    }
  return out;
}

int NearestIndex(std::uint32_t colour) {
  int best = 0;
  std::uint32_t bestDistance = ~0u;
  for (int i = 0; i < kImportPaletteSize; ++i) {
    const std::uint32_t d = ColourDistance(colour, ImportPaletteColour(i), ImportMetric::Perceptual);
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

// 0 for black, which goes with either brightness; 1 normal; 2 bright.
int Brightness(int index) { return index == 0 ? 0 : index <= 7 ? 1 : 2; }

Pixels ClashFix(const Pixels& original, const Pixels& remapped) {
  Pixels out(remapped.size());
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) {
      int count[kImportPaletteSize] = {};
      int index[64];
      for (int k = 0; k < 64; ++k) {
        index[k] = NearestIndex(remapped[std::size_t(row * 8 + k / 8) * 256 + std::size_t(col * 8 + k % 8)]);
        ++count[index[k]];
      }
      int first = 0;
      for (int i = 1; i < kImportPaletteSize; ++i)
        if (count[i] > count[first]) first = i;
      int second = first;
      for (int i = 0; i < kImportPaletteSize; ++i) {
        const bool fits = Brightness(first) == 0 || Brightness(i) == 0 || Brightness(i) == Brightness(first);
        if (i != first && fits && count[i] > 0 && (second == first || count[i] > count[second])) second = i;
      }
      for (int k = 0; k < 64; ++k) {
        const std::size_t at = std::size_t(row * 8 + k / 8) * 256 + std::size_t(col * 8 + k % 8);
        int chosen = index[k];
        if (chosen != first && chosen != second) {
          const std::uint32_t a = ImportPaletteColour(first), b = ImportPaletteColour(second);
          chosen = ColourDistance(original[at], b, ImportMetric::Perceptual) <
                           ColourDistance(original[at], a, ImportMetric::Perceptual)
                       ? second
                       : first;
        }
        out[at] = ImportPaletteColour(chosen);
      }
    }
  return out;
}

Pixels Imported(const Pixels& fitted, ImportDither dither, ImportMetric metric) {
  ImportWork work;
  ScreenImage screen{};
  ConvertPicture(fitted.data(), {ImportFit::Fit, dither, metric, ImportBright::PerCell, 0}, work, screen);
  Pixels shown;
  ScreenColours(screen, shown);
  return shown;
}

int Prepare(const std::string& picture, const std::filesystem::path& folder) {
  Pixels pixels;
  int width = 0, height = 0;
  if (!Load(picture, pixels, width, height)) return 1;
  ImportWork work;
  std::string error;
  if (!FitPicture(pixels.data(), width, height, ImportFit::Fill, 0, work, error)) return 1;
  Pixels palette;
  for (int i = 0; i < kImportPaletteSize; ++i) palette.push_back(ImportPaletteColour(i));
  return Save((folder / "fitted.png").string(), work.fitted, kImportWidth, kImportHeight) &&
                 Save((folder / "palette.png").string(), palette, kImportPaletteSize, 1)
             ? 0
             : 1;
}

// The importer's modes in the table's order.
struct Mode {
  const char* name;
  ImportDither dither;
  ImportMetric metric;
};
constexpr Mode kModes[] = {{"none", ImportDither::None, ImportMetric::Perceptual},
                           {"none, rgb", ImportDither::None, ImportMetric::Rgb},
                           {"ordered", ImportDither::Ordered, ImportMetric::Perceptual},
                           {"ordered4", ImportDither::Ordered4, ImportMetric::Perceptual},
                           {"diffusion", ImportDither::Diffusion, ImportMetric::Perceptual},
                           {"atkinson", ImportDither::Atkinson, ImportMetric::Perceptual},
                           {"sierra-lite", ImportDither::SierraLite, ImportMetric::Perceptual},
                           {"stucki", ImportDither::Stucki, ImportMetric::Perceptual},
                           {"jarvis", ImportDither::Jarvis, ImportMetric::Perceptual}};

int Measure(const std::string& name, const std::filesystem::path& folder) {
  Pixels fitted, plain, dithered;
  int w = 0, h = 0;
  if (!Load((folder / "fitted.png").string(), fitted, w, h) || !Load((folder / "im-plain.png").string(), plain, w, h) ||
      !Load((folder / "im-dither.png").string(), dithered, w, h))
    return 1;
  Pixels floor(fitted.size());
  for (std::size_t i = 0; i < fitted.size(); ++i) floor[i] = ImportPaletteColour(NearestIndex(fitted[i]));
  std::vector<Pixels> pictures{floor, ClashFix(fitted, plain), ClashFix(fitted, dithered)};
  for (const Mode& mode : kModes) pictures.push_back(Imported(fitted, mode.dither, mode.metric));
  const Pixels blurred = Blur(fitted);
  const double exactError = Error(fitted, pictures[3]), imError = Error(fitted, pictures[1]);
  for (const bool blur : {false, true}) {
    std::printf("| %s | %s |", name.c_str(), blur ? "blurred" : "plain");
    for (const Pixels& p : pictures) std::printf(" %.1f |", blur ? Error(blurred, Blur(p)) : Error(fitted, p));
    std::printf(" %s |\n", blur ? "" : exactError < imError ? "yes" : "NO");
  }
  return exactError < imError ? 0 : 3;
}

}  // namespace
}  // namespace kelmarin

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "prepare") return kelmarin::Prepare(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "measure") return kelmarin::Measure(argv[2], argv[3]);
  if (argc == 2 && std::string(argv[1]) == "header") {
    std::printf("| picture | error | floor | IM remap + fix | IM dither + fix |");
    for (const kelmarin::Mode& mode : kelmarin::kModes) std::printf(" %s |", mode.name);
    std::printf(" none beats IM |\n|---|---|---|---|---|");
    for (std::size_t i = 0; i < std::size(kelmarin::kModes); ++i) std::printf("---|");
    std::printf("---|\n");
    return 0;
  }
  std::fprintf(stderr, "usage: kelmarin_import_quality header | prepare PICTURE FOLDER | measure NAME FOLDER\n");
  return 2;
}
