// Pictures into screens: any picture, given as 0xRRGGBB pixels, is brought
// to 256 x 192 by a fit mode and converted to a 6912-byte screen, choosing
// per 8 x 8 cell the bright bit, the ink, the paper and each pixel's side.
//
// Colours. The screen shows 15 distinct colours: black, and colours 1-7 at
// the editor's normal level (127) and at the bright level (255), the values
// SpectrumColour gives, so a screen drawn by this program and imported back
// is the same picture. Palette index 0 is black, 1-7 the normal colours,
// 8-14 the bright ones.
//
// Metrics. A distance is the squared Euclidean distance in a colour space,
// held as a whole number: in plain RGB (0-255 a channel) it is exact; the
// perceptual metric is CIELAB (D65, the sRGB curve) with the distance
// 3 * dE76^2 rounded. CIELAB is the default rather than a weighted RGB
// because the choice here is mostly between far-apart saturated colours, and
// CIELAB puts their lightness and hue differences on one scale, where a
// weighted RGB only scales the channels. Every distance is below 2^18, so a
// cell's sum of 64 distances is exact in single-precision arithmetic: the
// sums do not depend on the order they are added in, and equal totals are
// truly equal.
//
// No dithering: the exact optimum. For each cell every candidate is tried,
// bright 0 and 1 (or the forced one) times every unordered pair of that
// brightness's eight colours, with each pixel taking the nearer of the two;
// the candidate with the least total distance wins. Ties are broken by a
// fixed rule: the lower total error, then bright off before bright on, then
// the pair whose lower colour number is lower, then whose higher colour
// number is lower. A pixel as near to both colours takes the lower colour
// number. The colour covering more of the cell's pixels becomes the paper
// (bits clear), the other the ink; on equal counts the lower colour number
// is the paper. A cell of one colour has ink and paper alike.
//
// Dithering: the pair per cell is chosen for the dithered result. A pair's
// cost is the sum over the cell's pixels of the distance from the pixel to
// the segment between the two colours (in the metric's space), not to the
// nearer end: a pixel halfway between the two colours is drawn by mixing
// them, so it costs nothing, while the exact mode would charge it half the
// gap. The same tie rule orders equal costs. The mixing itself is done in
// linear light, as the eye averages neighbouring pixels: `ordered` places
// each pixel along the pair in linear RGB and compares that position with
// an 8 x 8 Bayer threshold aligned to the cell; `diffusion` runs
// Floyd-Steinberg in serpentine order over the whole picture in linear RGB,
// each pixel taking the nearer of its cell's two colours and passing on the
// part of its error that lies along the pair (also into the neighbouring
// cells); the part across it is a colour the pair cannot draw, and carried
// on it smears into streaks. Flash is always off.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/screen.h"

namespace kelmarin {

enum class ImportFit { Fit, Fill, Stretch };
enum class ImportDither { None, Ordered, Diffusion };
enum class ImportMetric { Perceptual, Rgb };
enum class ImportBright { PerCell, Off, On };

inline constexpr int kImportWidth = kScreenWidth;
inline constexpr int kImportHeight = kScreenHeight;
inline constexpr std::size_t kImportPixels = std::size_t(kImportWidth) * kImportHeight;
inline constexpr int kImportPaletteSize = 15;

struct ImportOptions {
  ImportFit fit = ImportFit::Fit;
  ImportDither dither = ImportDither::None;
  ImportMetric metric = ImportMetric::Perceptual;
  ImportBright bright = ImportBright::PerCell;
  // 0xRRGGBB around a fitted picture.
  std::uint32_t border = 0x000000;
};

// The palette index's colour as 0xRRGGBB.
std::uint32_t ImportPaletteColour(int index);
// The palette index of Spectrum colour 0-7 at a brightness.
constexpr int ImportPaletteIndex(int colour, bool bright) { return colour == 0 ? 0 : colour + (bright ? 7 : 0); }

// A colour as a point of the metric's space.
struct MetricPoint {
  float x = 0, y = 0, z = 0;
};
MetricPoint ToMetricSpace(std::uint32_t rgb, ImportMetric metric);
// The distance between two points of the metric's space (a whole number below 2^18).
float MetricDistance(const MetricPoint& a, const MetricPoint& b, ImportMetric metric);
// The distance between two 0xRRGGBB colours.
std::uint32_t ColourDistance(std::uint32_t a, std::uint32_t b, ImportMetric metric);

// Buffers reused from one picture to the next.
struct ImportWork {
  std::vector<std::uint32_t> fitted;  // the 256 x 192 picture
  std::vector<float> rows;            // the horizontal pass of the resampler
  std::vector<float> points;          // the picture in the metric's space, by cells
  std::vector<float> linear;          // the picture in linear RGB, 3 floats a pixel
  std::vector<float> errors;          // two lines of diffusion error
  std::vector<std::uint8_t> sides;    // per pixel, 1 where it takes its cell's higher colour number
};

// Brings width x height pixels (0xRRGGBB, the top byte ignored) to
// 256 x 192 in work.fitted. A picture of 256 x 192 or a whole multiple of it
// is taken pixel for pixel (the average of each block). Otherwise the
// picture is resampled by area: `fit` keeps the aspect inside the border
// colour, `fill` keeps the aspect and crops the middle, `stretch` fills the
// screen. false, saying why, when the size is not a picture's.
bool FitPicture(const std::uint32_t* pixels, int width, int height, ImportFit fit, std::uint32_t border,
                ImportWork& work, std::string& error);

// Converts 256 x 192 pixels (0xRRGGBB) to a screen by the options' dither,
// metric and bright rule (the fit and border are not used here).
void ConvertPicture(const std::uint32_t* picture, const ImportOptions& options, ImportWork& work, ScreenImage& screen);

// FitPicture, then ConvertPicture.
bool ImportPicture(const std::uint32_t* pixels, int width, int height, const ImportOptions& options, ImportWork& work,
                   ScreenImage& screen, std::string& error);

// The screen's colours as 256 x 192 pixels (0xRRGGBB), flash ignored.
void ScreenColours(const ScreenImage& screen, std::vector<std::uint32_t>& out);

// The total distance between a 256 x 192 picture and the colours a screen shows.
std::uint64_t ScreenError(const std::uint32_t* picture, const ScreenImage& screen, ImportMetric metric);

}  // namespace kelmarin
