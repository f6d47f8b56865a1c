// Pictures into screens: any picture, given as 0xRRGGBB pixels, is brought
// to 256 x 192 by a fit mode and converted to a 6912-byte screen, choosing
// per 8 x 8 cell the bright bit, the ink, the paper and each pixel's side.
//
// Colours. The screen shows 15 distinct colours, a ScreenPalette
// (display/palette.h): the editor's colours by default, so a screen drawn by
// this program and imported back is the same picture; any other palette
// matches the picture against the colours the screen will be seen in, and a
// screen rendered in that palette comes back the same. Palette index 0 is
// black, 1-7 the normal colours, 8-14 the bright ones.
//
// Metrics. A distance is the squared Euclidean distance in a colour space,
// held as a whole number: in plain RGB (0-255 a channel) it is exact; the
// perceptual metric is CIELAB with the distance round(3 * dE76^2), computed
// from the textbook definitions below in double precision: the sRGB curve,
// the IEC 61966-2-1 matrix to XYZ, the D65 white, exact cube roots. The
// linear value of each 8-bit level is a table of the exact curve; the cube
// root starts from a table and is refined by two Halley steps, which leave
// it within a few units of the last place of std::cbrt's result, so a
// distance can differ from one made with std::cbrt only when 3 * dE76^2 lies
// within about 1e-10 of a half. CIELAB is the default rather than a weighted
// RGB because the choice here is mostly between far-apart saturated colours,
// and CIELAB puts their lightness and hue differences on one scale, where a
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
// an 8 x 8 (or 4 x 4) Bayer threshold aligned to the cell; the diffusion
// modes run their kernel (Floyd-Steinberg, Atkinson, Sierra Lite, Stucki or
// Jarvis-Judice-Ninke) in serpentine order over the whole picture in linear
// RGB, each pixel taking the nearer of its cell's two colours and passing on
// the part of its error that lies along the pair (also into the neighbouring
// cells); the part across it is a colour the pair cannot draw, and carried
// on it smears into streaks. The strength (0-100 %) scales the Bayer
// thresholds' spread about the middle, or the error passed on: 100 is the
// full pattern, 0 each pixel simply the nearer of the pair. Flash is always
// off.
//
// Adjustments (picture_adjust.h) are made to the fitted picture before any
// of this; neutral ones change nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/palette.h"
#include "import/picture_adjust.h"
#include "model/screen.h"

namespace kelmarin {

enum class ImportFit { Fit, Fill, Stretch };
// Diffusion is Floyd-Steinberg; Ordered the 8 x 8 Bayer pattern.
enum class ImportDither { None, Ordered, Diffusion, Ordered4, Atkinson, SierraLite, Stucki, Jarvis };
inline constexpr int kImportDitherCount = 8;

// Each dither's name on the command line and in the dialog, and what it does.
struct ImportDitherName {
  const char* name;
  ImportDither dither;
  const char* does;
};
inline constexpr ImportDitherName kImportDitherNames[kImportDitherCount] = {
    {"none", ImportDither::None, "per cell the least error"},
    {"ordered", ImportDither::Ordered, "an 8 x 8 Bayer pattern"},
    {"ordered4", ImportDither::Ordered4, "a 4 x 4 Bayer pattern"},
    {"diffusion", ImportDither::Diffusion, "Floyd-Steinberg"},
    {"atkinson", ImportDither::Atkinson, "Atkinson"},
    {"sierra-lite", ImportDither::SierraLite, "Sierra Lite"},
    {"stucki", ImportDither::Stucki, "Stucki"},
    {"jarvis", ImportDither::Jarvis, "Jarvis-Judice-Ninke"}};
enum class ImportMetric { Perceptual, Rgb };
enum class ImportBright { PerCell, Off, On };

inline constexpr int kImportWidth = kScreenWidth;
inline constexpr int kImportHeight = kScreenHeight;
inline constexpr std::size_t kImportPixels = std::size_t(kImportWidth) * kImportHeight;
inline constexpr int kImportPaletteSize = kPaletteSize;

// The textbook constants of the perceptual metric.
inline constexpr double kSrgbToXyz[3][3] = {{0.4124, 0.3576, 0.1805},
                                            {0.2126, 0.7152, 0.0722},
                                            {0.0193, 0.1192, 0.9505}};  // IEC 61966-2-1
inline constexpr double kD65White[3] = {0.95047, 1.0, 1.08883};
inline constexpr double kLabEpsilon = 216.0 / 24389.0;  // (6/29)^3: below it f(t) is linear
inline constexpr double kLabKappa = 24389.0 / 27.0;     // (29/3)^3
inline constexpr double kLabDistanceScale = 3.0;        // the distance is round(3 * dE76^2)

struct ImportOptions {
  ImportFit fit = ImportFit::Fit;
  ImportDither dither = ImportDither::None;
  ImportMetric metric = ImportMetric::Perceptual;
  ImportBright bright = ImportBright::PerCell;
  // 0xRRGGBB around a fitted picture.
  std::uint32_t border = 0x000000;
  // The colours the screen is matched in.
  ScreenPalette palette = EditorPalette();
  // 0-100 %: how much of the dither pattern or the diffused error is used.
  int strength = 100;
  ImportAdjustments adjust = {};
};

// The editor palette index's colour as 0xRRGGBB.
std::uint32_t ImportPaletteColour(int index);
// The palette index of Spectrum colour 0-7 at a brightness.
constexpr int ImportPaletteIndex(int colour, bool bright) { return PaletteIndex(colour, bright); }

// A colour as a point of the metric's space.
struct MetricPoint {
  double x = 0, y = 0, z = 0;
};
MetricPoint ToMetricSpace(std::uint32_t rgb, ImportMetric metric);
// The distance between two points of the metric's space (a whole number below 2^18).
double MetricDistance(const MetricPoint& a, const MetricPoint& b, ImportMetric metric);
// The distance between two 0xRRGGBB colours.
std::uint32_t ColourDistance(std::uint32_t a, std::uint32_t b, ImportMetric metric);

// Buffers reused from one picture to the next.
struct ImportWork {
  std::vector<std::uint32_t> fitted;    // the 256 x 192 picture
  std::vector<float> rows;              // the horizontal pass of the resampler
  std::vector<std::uint32_t> adjusted;  // the fitted picture after the adjustments
  std::vector<float> adjusting;         // the adjustments' working values
  std::vector<float> linear;            // the picture in linear RGB, 3 floats a pixel
  std::vector<float> errors;            // three lines of diffusion error
  std::vector<std::uint8_t> sides;      // per pixel, 1 where it takes its cell's higher colour number
};

// Brings width x height pixels (0xRRGGBB, the top byte ignored) to
// 256 x 192 in work.fitted. A picture of 256 x 192 or a whole multiple of it
// is taken pixel for pixel (the average of each block). Otherwise the
// picture is resampled by area: `fit` keeps the aspect inside the border
// colour, `fill` keeps the aspect and crops the middle, `stretch` fills the
// screen. false, saying why, when the size is not a picture's.
bool FitPicture(const std::uint32_t* pixels, int width, int height, ImportFit fit, std::uint32_t border,
                ImportWork& work, std::string& error);

// Paints the border of a picture of width x height that FitPicture fitted
// in `fit` mode again, in another colour: the same pixels FitPicture with
// that border gives. Any other mode has no border, and nothing changes.
void PaintBorder(int width, int height, ImportFit fit, std::uint32_t border, std::vector<std::uint32_t>& fitted);

// Converts 256 x 192 pixels (0xRRGGBB) to a screen by the options'
// adjustments, palette, dither, strength, metric and bright rule (the fit and
// border are not used here). The picture itself is left as it is.
void ConvertPicture(const std::uint32_t* picture, const ImportOptions& options, ImportWork& work, ScreenImage& screen);

// FitPicture, then ConvertPicture.
bool ImportPicture(const std::uint32_t* pixels, int width, int height, const ImportOptions& options, ImportWork& work,
                   ScreenImage& screen, std::string& error);

// The screen's colours in a palette as 256 x 192 pixels (0xRRGGBB), flash ignored.
void ScreenColours(const ScreenImage& screen, std::vector<std::uint32_t>& out,
                   const ScreenPalette& palette = EditorPalette());

// The total distance between a 256 x 192 picture and the colours a screen shows.
std::uint64_t ScreenError(const std::uint32_t* picture, const ScreenImage& screen, ImportMetric metric,
                          const ScreenPalette& palette = EditorPalette());

}  // namespace kelmarin
