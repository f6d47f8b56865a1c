// The picture-to-screen converter: the exact mode held to a brute-force
// search, screens drawn by the program coming back unchanged, the fit modes,
// the dithered modes' mixtures, and sizes that are no picture.
#include "import/screen_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>

#include "display/picture.h"
#include "import_test_support.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::Picture;

// The brute force: every bright value, ink and paper of every cell, each
// pixel the nearer of the two, from distances worked out pixel by pixel; the
// winner by the documented order (error, bright, lower colour, higher
// colour), each pixel as near to both taking the lower colour number, the
// colour with more pixels the paper (the lower number on equal counts).
struct BruteForceResult {
  std::uint64_t error = 0;
  ScreenImage screen{};
};

BruteForceResult BruteForce(const std::vector<std::uint32_t>& picture, ImportMetric metric, ImportBright rule) {
  std::array<MetricPoint, kImportPaletteSize> palette;
  for (int i = 0; i < kImportPaletteSize; ++i) palette[std::size_t(i)] = ToMetricSpace(ImportPaletteColour(i), metric);
  BruteForceResult result;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) {
      std::array<std::array<std::uint32_t, kImportPaletteSize>, 64> d;
      for (int k = 0; k < 64; ++k) {
        const MetricPoint p =
            ToMetricSpace(picture[std::size_t(row * 8 + k / 8) * 256 + std::size_t(col * 8 + k % 8)], metric);
        for (int c = 0; c < kImportPaletteSize; ++c)
          d[std::size_t(k)][std::size_t(c)] =
              static_cast<std::uint32_t>(MetricDistance(p, palette[std::size_t(c)], metric));
      }
      std::tuple<std::uint64_t, int, int, int> best{~0ull, 0, 0, 0};
      for (int bright = 0; bright < 2; ++bright) {
        if ((rule == ImportBright::Off && bright == 1) || (rule == ImportBright::On && bright == 0)) continue;
        for (int ink = 0; ink < 8; ++ink)
          for (int paper = 0; paper < 8; ++paper) {
            const int i = ImportPaletteIndex(ink, bright), j = ImportPaletteIndex(paper, bright);
            std::uint64_t e = 0;
            for (int k = 0; k < 64; ++k)
              e += std::min(d[std::size_t(k)][std::size_t(i)], d[std::size_t(k)][std::size_t(j)]);
            best = std::min(best, {e, bright, std::min(ink, paper), std::max(ink, paper)});
          }
      }
      const auto [e, bright, low, high] = best;
      result.error += e;
      const int li = ImportPaletteIndex(low, bright), hi = ImportPaletteIndex(high, bright);
      bool side[64];
      int highs = 0;
      for (int k = 0; k < 64; ++k)
        highs += side[k] = d[std::size_t(k)][std::size_t(hi)] < d[std::size_t(k)][std::size_t(li)];
      const bool highInk = low != high && highs <= 32;
      for (int k = 0; k < 64; ++k) {
        const bool ink = low != high && side[k] == highInk;
        if (ink) result.screen[PixelByteOffset(col * 8 + k % 8, row * 8 + k / 8)] |= std::uint8_t(0x80 >> (k % 8));
      }
      result.screen[AttributeOffset(col, row)] =
          std::uint8_t(bright << 6 | (highInk ? low : high) << 3 | (highInk ? high : low));
    }
  return result;
}

ScreenImage Convert(const std::vector<std::uint32_t>& picture, ImportOptions options) {
  ImportWork work;
  ScreenImage screen{};
  ConvertPicture(picture.data(), options, work, screen);
  return screen;
}

constexpr ImportMetric kMetrics[] = {ImportMetric::Perceptual, ImportMetric::Rgb};
constexpr ImportBright kBrightRules[] = {ImportBright::PerCell, ImportBright::Off, ImportBright::On};

// Random pixels; near-palette pixels in small runs, where many pairs tie;
// and a smooth picture with large areas between the palette's colours.
std::vector<std::vector<std::uint32_t>> ExactnessPictures() {
  std::mt19937 random(15);
  std::vector<std::vector<std::uint32_t>> pictures(3, std::vector<std::uint32_t>(kImportPixels));
  for (auto& p : pictures[0]) p = random() & 0xFFFFFFu;
  for (std::size_t i = 0; i < kImportPixels; ++i) {
    if (i % 3 == 0) {
      pictures[1][i] = ImportPaletteColour(int(random() % kImportPaletteSize)) ^ (random() % 2);
    } else {
      pictures[1][i] = pictures[1][i - 1];
    }
  }
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      pictures[2][std::size_t(y) * 256 + std::size_t(x)] = testing::Rgb(x, (y * 4) / 3, (x + y) / 2);
  return pictures;
}

TEST(ScreenImport, ExactModeEqualsTheBruteForceForEveryMetricAndBrightRule) {
  const auto pictures = ExactnessPictures();
  for (std::size_t n = 0; n < pictures.size(); ++n)
    for (ImportMetric metric : kMetrics)
      for (ImportBright rule : kBrightRules) {
        SCOPED_TRACE(::testing::Message() << "picture " << n << " metric " << int(metric) << " bright " << int(rule));
        const BruteForceResult best = BruteForce(pictures[n], metric, rule);
        const ScreenImage screen = Convert(pictures[n], {.metric = metric, .bright = rule});
        EXPECT_EQ(ScreenError(pictures[n].data(), screen, metric), best.error);
        // The tie rule is the documented one: the bytes are the brute force's.
        EXPECT_EQ(screen, best.screen);
        for (std::size_t a = kAttributeStart; a < kScreenSize; ++a) {
          ASSERT_EQ(screen[a] & 0x80, 0);
          if (rule != ImportBright::PerCell) {
            ASSERT_EQ((screen[a] & 0x40) != 0, rule == ImportBright::On);
          }
        }
      }
}

TEST(ScreenImport, ExactModeEqualsTheBruteForceOnPhotos) {
  const std::vector<std::string> photos = testing::SamplePhotos();
  if (photos.empty()) GTEST_SKIP() << "no sample photos installed (python3-skimage)";
  for (const std::string& path : photos) {
    SCOPED_TRACE(path);
    const Picture photo = testing::LoadPicture(path);
    ImportWork work;
    std::string error;
    ASSERT_TRUE(FitPicture(photo.pixels.data(), photo.width, photo.height, ImportFit::Fit, 0, work, error)) << error;
    const std::vector<std::uint32_t> fitted = work.fitted;
    for (ImportMetric metric : kMetrics) {
      const BruteForceResult best = BruteForce(fitted, metric, ImportBright::PerCell);
      EXPECT_EQ(ScreenError(fitted.data(), Convert(fitted, {.metric = metric}), metric), best.error);
    }
  }
}

void ExpectRoundTrip(const ScreenImage& original, const std::string& what) {
  PictureWork pictureWork;
  Canvas shown, picture;
  RenderPicture(original, {PictureView::Normal, 1, false, 0}, pictureWork, shown);
  for (int scale : {1, 2}) {
    RenderPicture(original, {PictureView::Normal, scale, false, 0}, pictureWork, picture);
    for (ImportMetric metric : kMetrics)
      for (ImportDither dither : {ImportDither::None, ImportDither::Ordered, ImportDither::Diffusion}) {
        ImportWork work;
        ScreenImage back{};
        std::string error;
        ASSERT_TRUE(ImportPicture(picture.pixels.data(), picture.width, picture.height,
                                  {.dither = dither, .metric = metric}, work, back, error));
        Canvas again;
        RenderPicture(back, {PictureView::Normal, 1, false, 0}, pictureWork, again);
        ASSERT_EQ(again.pixels, shown.pixels)
            << what << " at scale " << scale << ", metric " << int(metric) << ", dither " << int(dither);
      }
  }
}

TEST(ScreenImport, ARenderedScreenComesBackWithTheSameColours) {
  // Every attribute value, flash and bright included, over busy pixels.
  ScreenImage screen = testing::PatternScreen(3);
  for (std::size_t i = 0; i < kAttributeSize; ++i) screen[kAttributeStart + i] = std::uint8_t(i * 37 % 256);
  ExpectRoundTrip(screen, "pattern screen");
}

TEST(ScreenImport, EveryCorpusScreenComesBackWithTheSameColours) {
  const auto files = testing::CorpusFiles("scr");
  KELMARIN_REQUIRE_CORPUS(files);
  for (const auto& file : files) {
    const testing::Bytes bytes = testing::ReadBytes(file.string());
    if (bytes.size() != kScreenSize) continue;
    ScreenImage screen{};
    std::copy(bytes.begin(), bytes.end(), screen.begin());
    ExpectRoundTrip(screen, file.filename().string());
  }
}

std::vector<std::uint32_t> Uniform(int width, int height, std::uint32_t colour) {
  return std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), colour);
}

TEST(ScreenImport, FitFillAndStretchPlaceThePicture) {
  constexpr std::uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00, kBorder = 0x0000FF;
  ImportWork work;
  std::string error;
  auto at = [&](int x, int y) { return work.fitted[std::size_t(y) * 256 + std::size_t(x)]; };

  // A 2:1 picture fits as 256 x 128 between bands of border.
  const auto wide = Uniform(100, 50, kRed);
  ASSERT_TRUE(FitPicture(wide.data(), 100, 50, ImportFit::Fit, kBorder, work, error));
  EXPECT_EQ(at(0, 31), kBorder);
  EXPECT_EQ(at(0, 32), kRed);
  EXPECT_EQ(at(255, 159), kRed);
  EXPECT_EQ(at(128, 160), kBorder);

  // Three bands of 128, 256 and 128 columns: fill crops to the middle one,
  // stretch halves them all.
  std::vector<std::uint32_t> bands(512 * 192);
  for (std::size_t i = 0; i < bands.size(); ++i) bands[i] = i % 512 < 128 ? kRed : i % 512 < 384 ? kWhite : kGreen;
  ASSERT_TRUE(FitPicture(bands.data(), 512, 192, ImportFit::Fill, kBorder, work, error));
  for (int x : {0, 128, 255}) EXPECT_EQ(at(x, 100), kWhite) << x;
  ASSERT_TRUE(FitPicture(bands.data(), 512, 192, ImportFit::Stretch, kBorder, work, error));
  EXPECT_EQ(at(63, 0), kRed);
  EXPECT_EQ(at(64, 0), kWhite);
  EXPECT_EQ(at(191, 191), kWhite);
  EXPECT_EQ(at(192, 191), kGreen);

  // One pixel is a square of its colour; a 2 x 2 picture scales up by blocks.
  const auto dot = Uniform(1, 1, kGreen);
  ASSERT_TRUE(FitPicture(dot.data(), 1, 1, ImportFit::Fit, kBorder, work, error));
  EXPECT_EQ(at(31, 0), kBorder);
  EXPECT_EQ(at(32, 0), kGreen);
  EXPECT_EQ(at(223, 191), kGreen);
  EXPECT_EQ(at(224, 191), kBorder);
  const std::vector<std::uint32_t> four{kRed, kWhite, kGreen, kBorder};
  ASSERT_TRUE(FitPicture(four.data(), 2, 2, ImportFit::Stretch, 0, work, error));
  EXPECT_EQ(at(127, 95), kRed);
  EXPECT_EQ(at(128, 95), kWhite);
  EXPECT_EQ(at(127, 96), kGreen);
  EXPECT_EQ(at(255, 191), kBorder);

  // A whole multiple is read by the average of its blocks, in any fit mode.
  std::vector<std::uint32_t> doubled(512 * 384);
  for (std::size_t i = 0; i < doubled.size(); ++i) doubled[i] = (i % 2 == 0) ? 0x102030 : 0x304050;
  ASSERT_TRUE(FitPicture(doubled.data(), 512, 384, ImportFit::Fill, kBorder, work, error));
  EXPECT_EQ(at(17, 33), 0x203040u);
}

TEST(ScreenImport, SizesThatAreNoPictureAreRefused) {
  ImportWork work;
  ScreenImage screen = testing::PatternScreen(1);
  const ScreenImage before = screen;
  const std::uint32_t pixel = 0;
  for (auto [pixels, w, h] : {std::tuple{&pixel, 0, 1},
                              {&pixel, 1, 0},
                              {&pixel, -4, 3},
                              {static_cast<const std::uint32_t*>(nullptr), 1, 1}}) {
    std::string error;
    EXPECT_FALSE(ImportPicture(pixels, w, h, {}, work, screen, error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
  }
  EXPECT_EQ(screen, before);
}

// The mean of the screen's colours in linear light.
std::array<double, 3> MeanLinear(const ScreenImage& screen) {
  std::vector<std::uint32_t> shown;
  ScreenColours(screen, shown);
  std::array<double, 3> sum{};
  for (std::uint32_t c : shown)
    for (int k = 0; k < 3; ++k) sum[std::size_t(k)] += testing::Linear(int((c >> (16 - 8 * k)) & 0xFF));
  for (double& s : sum) s /= double(shown.size());
  return sum;
}

TEST(ScreenImport, DitheredModesMixTheirPairToTheColourOfAnEvenArea) {
  // Colours between two of the palette's: greys between black and white, an
  // orange between bright red and bright yellow, a dark cyan between black
  // and cyan. The exact mode can only take the nearest palette colour.
  for (std::uint32_t colour : {0xBABABAu, 0x606060u, 0xFFB000u, 0x005A5Au}) {
    const auto picture = Uniform(256, 192, colour);
    const std::array<double, 3> wanted{testing::Linear(int(colour >> 16)), testing::Linear(int((colour >> 8) & 0xFF)),
                                       testing::Linear(int(colour & 0xFF))};
    for (ImportMetric metric : kMetrics)
      for (ImportDither dither : {ImportDither::Ordered, ImportDither::Diffusion}) {
        const std::array<double, 3> mean = MeanLinear(Convert(picture, {.dither = dither, .metric = metric}));
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(mean[std::size_t(k)], wanted[std::size_t(k)], 0.02)
              << std::hex << colour << " metric " << int(metric) << " dither " << int(dither) << " channel " << k;
      }
    const std::array<double, 3> exact = MeanLinear(Convert(picture, {}));
    double off = 0;
    for (int k = 0; k < 3; ++k) off = std::max(off, std::abs(exact[std::size_t(k)] - wanted[std::size_t(k)]));
    EXPECT_GT(off, 0.05) << std::hex << colour;
  }
}

TEST(ScreenImport, SharpEdgesInsideACellKeepTheirSidesInEveryMode) {
  // Left half of each cell black, right half white: the cell's average is
  // grey, but the pair that draws it exactly is also the best pair for a
  // dither, and no pixel changes side.
  std::vector<std::uint32_t> halves(kImportPixels);
  for (std::size_t i = 0; i < kImportPixels; ++i) halves[i] = (i % 8) < 4 ? 0x000000 : 0xFFFFFF;
  for (ImportDither dither : {ImportDither::None, ImportDither::Ordered, ImportDither::Diffusion}) {
    std::vector<std::uint32_t> shown;
    ScreenColours(Convert(halves, {.dither = dither}), shown);
    EXPECT_EQ(shown, halves) << int(dither);
  }
}

}  // namespace
}  // namespace kelmarin
