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

// CIELAB as the textbook defines it, written out here rather than taken
// from the converter: the sRGB curve, the IEC 61966-2-1 matrix, the D65
// white, std::cbrt, and the distance round(3 dE76^2).
std::array<double, 3> TextbookLab(std::uint32_t rgb) {
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = testing::Linear(int((rgb >> (16 - 8 * k)) & 0xFF));
  const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
  const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
  auto f = [](double t) {
    return t > std::pow(6.0 / 29.0, 3) ? std::cbrt(t) : t / (3 * std::pow(6.0 / 29.0, 2)) + 4.0 / 29.0;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

std::uint32_t TextbookDistance(std::uint32_t a, std::uint32_t b, ImportMetric metric) {
  double sum = 0;
  if (metric == ImportMetric::Rgb) {
    for (int k = 0; k < 3; ++k) {
      const double d = double((a >> (16 - 8 * k)) & 0xFF) - double((b >> (16 - 8 * k)) & 0xFF);
      sum += d * d;
    }
    return std::uint32_t(sum);
  }
  const auto p = TextbookLab(a), q = TextbookLab(b);
  for (std::size_t k = 0; k < 3; ++k) sum += (p[k] - q[k]) * (p[k] - q[k]);
  return std::uint32_t(std::lround(3 * sum));
}

// The brute force: every bright value, ink and paper of every cell, each
// pixel the nearer of the two, from textbook distances worked out pixel by
// pixel; the winner by the documented order (error, bright, lower colour,
// higher colour), each pixel as near to both taking the lower colour
// number, the colour with more pixels the paper (the lower number on equal
// counts).
struct BruteForceResult {
  std::uint64_t error = 0;
  ScreenImage screen{};
};

BruteForceResult BruteForce(const std::vector<std::uint32_t>& picture, ImportMetric metric, ImportBright rule,
                            const ScreenPalette& palette = EditorPalette()) {
  BruteForceResult result;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 32; ++col) {
      std::array<std::array<std::uint32_t, kImportPaletteSize>, 64> d;
      for (int k = 0; k < 64; ++k) {
        const std::uint32_t p = picture[std::size_t(row * 8 + k / 8) * 256 + std::size_t(col * 8 + k % 8)];
        for (int c = 0; c < kImportPaletteSize; ++c)
          d[std::size_t(k)][std::size_t(c)] = TextbookDistance(p, palette[std::size_t(c)], metric);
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

TEST(ScreenImport, ExactModeEqualsTheBruteForceInEveryPalette) {
  const auto pictures = ExactnessPictures();
  ScreenPalette custom{};
  std::string error;
  ASSERT_TRUE(
      ParsePalette("000000,0022c0,c02200,c000c0,00c020,00c0c0,c0c000,c0c0c0,0022ff,ff2200,ff00ff,00ff22,"
                   "00ffff,ffff00,ffffff",
                   custom, error))
      << error;
  for (const char* name : {"preview", "emulator"}) {
    ScreenPalette palette{};
    ASSERT_TRUE(ParsePalette(name, palette, error)) << error;
    for (const ScreenPalette& p : {palette, custom}) {
      const BruteForceResult best = BruteForce(pictures[0], ImportMetric::Perceptual, ImportBright::PerCell, p);
      const ScreenImage screen = Convert(pictures[0], {.palette = p});
      EXPECT_EQ(ScreenError(pictures[0].data(), screen, ImportMetric::Perceptual, p), best.error) << name;
      EXPECT_EQ(screen, best.screen) << name;
    }
  }
}

// The converter's CIELAB points against the textbook's, for every grey and
// for random colours: the cube root read from a table and refined must be
// the exact one to double precision.
TEST(ScreenImport, PerceptualPointsAreTheTextbookOnes) {
  std::mt19937 random(24);
  std::vector<std::uint32_t> colours;
  for (int v = 0; v < 256; ++v) colours.push_back(testing::Rgb(v, v, v));
  for (int n = 0; n < 20000; ++n) colours.push_back(random() & 0xFFFFFFu);
  double worst = 0;
  for (std::uint32_t c : colours) {
    const MetricPoint p = ToMetricSpace(c, ImportMetric::Perceptual);
    const auto q = TextbookLab(c);
    worst = std::max({worst, std::abs(p.x - q[0]), std::abs(p.y - q[1]), std::abs(p.z - q[2])});
  }
  EXPECT_LT(worst, 1e-10);
}

TEST(ScreenImport, ExactModeEqualsTheBruteForceOnPhotos) {
  const std::vector<std::string> photos = testing::SamplePhotos();
  if (photos.empty()) GTEST_SKIP() << "no sample photos installed (python3-skimage)";
  for (const std::string& path : photos) {
    SCOPED_TRACE(path);
    const Picture photo = testing::LoadPicture(path);
    ImportWork work;
    std::string error;
    for (ImportFit fit : {ImportFit::Fit, ImportFit::Fill}) {
      ASSERT_TRUE(FitPicture(photo.pixels.data(), photo.width, photo.height, fit, 0, work, error)) << error;
      const std::vector<std::uint32_t> fitted = work.fitted;
      for (ImportMetric metric : kMetrics) {
        const BruteForceResult best = BruteForce(fitted, metric, ImportBright::PerCell);
        const ScreenImage screen = Convert(fitted, {.metric = metric});
        EXPECT_EQ(ScreenError(fitted.data(), screen, metric), best.error);
        EXPECT_EQ(screen, best.screen) << "fit " << int(fit) << " metric " << int(metric);
      }
    }
  }
}

constexpr ImportDither kAllDithers[] = {ImportDither::None,     ImportDither::Ordered,  ImportDither::Diffusion,
                                        ImportDither::Ordered4, ImportDither::Atkinson, ImportDither::SierraLite,
                                        ImportDither::Stucki,   ImportDither::Jarvis};

void ExpectRoundTrip(const ScreenImage& original, const std::string& what, bool everyDither = false) {
  PictureWork pictureWork;
  Canvas shown, picture;
  RenderPicture(original, {PictureView::Normal, 1, false, 0}, pictureWork, shown);
  const std::vector<ImportDither> dithers =
      everyDither ? std::vector<ImportDither>(std::begin(kAllDithers), std::end(kAllDithers))
                  : std::vector<ImportDither>{ImportDither::None, ImportDither::Ordered, ImportDither::Diffusion};
  for (int scale : {1, 2}) {
    RenderPicture(original, {PictureView::Normal, scale, false, 0}, pictureWork, picture);
    for (ImportMetric metric : kMetrics)
      for (ImportDither dither : dithers) {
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
  ExpectRoundTrip(screen, "pattern screen", true);
}

TEST(ScreenImport, AScreenShownInAnyPaletteComesBackInThatPalette) {
  ScreenImage screen = testing::PatternScreen(5);
  for (std::size_t i = 0; i < kAttributeSize; ++i) screen[kAttributeStart + i] = std::uint8_t(i * 53 % 128);
  std::string error;
  for (const char* name : {"editor", "preview", "emulator",
                           "101010,0000a0,a00000,a000a0,00a000,00a0a0,a0a000,a0a0a0,0000f0,f00000,f000f0,00f000,"
                           "00f0f0,f0f000,f0f0f0"}) {
    ScreenPalette palette{};
    ASSERT_TRUE(ParsePalette(name, palette, error)) << error;
    std::vector<std::uint32_t> shown, again;
    ScreenColours(screen, shown, palette);
    for (ImportDither dither : kAllDithers) {
      ScreenColours(Convert(shown, {.dither = dither, .palette = palette}), again, palette);
      EXPECT_EQ(again, shown) << name << ", dither " << int(dither);
    }
  }
}

TEST(ScreenImport, PalettesAreNamedOrWrittenAsFifteenColours) {
  ScreenPalette palette{};
  std::string error;
  ASSERT_TRUE(ParsePalette("preview", palette, error));
  EXPECT_EQ(palette[1], 0x0000C0u);
  EXPECT_EQ(palette[8], 0x0000FFu);
  ASSERT_TRUE(ParsePalette("emulator", palette, error));
  EXPECT_EQ(palette[7], 0xD7D7D7u);
  ASSERT_TRUE(ParsePalette("editor", palette, error));
  EXPECT_EQ(palette, EditorPalette());
  const std::string fifteen =
      "000000,111111,222222,333333,444444,555555,666666,777777,888888,999999,aaaaaa,BBBBBB,"
      "cccccc,dddddd,eeeeee";
  ASSERT_TRUE(ParsePalette(fifteen, palette, error)) << error;
  EXPECT_EQ(palette[11], 0xBBBBBBu);
  EXPECT_EQ(palette[14], 0xEEEEEEu);
  const ScreenPalette before = palette;
  for (const std::string& bad : {std::string("vivid"), fifteen.substr(0, fifteen.size() - 7), fifteen + ",ffffff",
                                 fifteen.substr(0, fifteen.size() - 1), "0" + fifteen, fifteen + ",", std::string(""),
                                 fifteen.substr(0, 7) + "x" + fifteen.substr(8)}) {
    EXPECT_FALSE(ParsePalette(bad, palette, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(palette, before);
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
      for (ImportDither dither : kAllDithers) {
        // Atkinson passes on only three quarters of the error, so a faint
        // mixture is lost by design.
        if (dither == ImportDither::None || dither == ImportDither::Atkinson) continue;
        const std::array<double, 3> mean = MeanLinear(Convert(picture, {.dither = dither, .metric = metric}));
        // The 4 x 4 pattern has 16 levels: half a level of the widest pair is 1/32.
        const double tolerance = dither == ImportDither::Ordered4 ? 1.0 / 32 : 0.02;
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(mean[std::size_t(k)], wanted[std::size_t(k)], tolerance)
              << std::hex << colour << " metric " << int(metric) << " dither " << int(dither) << " channel " << k;
      }
    const std::array<double, 3> exact = MeanLinear(Convert(picture, {}));
    double off = 0;
    for (int k = 0; k < 3; ++k) off = std::max(off, std::abs(exact[std::size_t(k)] - wanted[std::size_t(k)]));
    EXPECT_GT(off, 0.05) << std::hex << colour;
  }
}

TEST(ScreenImport, StrengthScalesTheDitherFromNoneToFull) {
  // A grey a third of the way from black to white in linear light: at full
  // strength every mode mixes it, at none each pixel is the nearer of the
  // pair (here black), and halfway lies between.
  const auto picture = Uniform(256, 192, 0x9C9C9Cu);
  for (ImportDither dither : kAllDithers) {
    if (dither == ImportDither::None) continue;
    SCOPED_TRACE(int(dither));
    double white[3];
    int n = 0;
    for (int strength : {0, 50, 100})
      white[n++] = MeanLinear(Convert(picture, {.dither = dither, .strength = strength}))[0];
    EXPECT_EQ(white[0], 0.0);
    EXPECT_GT(white[1], 0.0);
    if (dither != ImportDither::Atkinson) {
      EXPECT_NEAR(white[2], testing::Linear(0x9C), 0.02);
    }
    EXPECT_GT(white[2], white[1]);
    // 100 % is the default.
    EXPECT_EQ(Convert(picture, {.dither = dither, .strength = 100}), Convert(picture, {.dither = dither}));
  }
}

TEST(ScreenImport, NeutralAdjustmentsLeaveThePictureAndTheScreenAsTheyAre) {
  const auto pictures = ExactnessPictures();
  std::vector<float> scratch;
  std::vector<std::uint32_t> out;
  AdjustPicture(pictures[0].data(), 256, 192, {}, scratch, out);
  EXPECT_EQ(out, pictures[0]);
  AdjustPicture(pictures[2].data(), 256, 192, {}, scratch, out);
  EXPECT_EQ(out, pictures[2]);
  EXPECT_TRUE(AdjustmentsNeutral({}));
  EXPECT_FALSE(AdjustmentsNeutral({.sharpen = 1}));
}

TEST(ScreenImport, EachAdjustmentMovesThePixelsItsWay) {
  // A grey step (64 | 160) with one orange pixel: each row of the table
  // names the adjustment and the three pixels it must give.
  std::vector<std::uint32_t> picture(8 * 3, 0x404040u);
  for (int y = 0; y < 3; ++y)
    for (int x = 4; x < 8; ++x) picture[std::size_t(y * 8 + x)] = 0xA0A0A0u;
  picture[8 + 6] = 0xE07020u;
  struct Case {
    const char* what;
    ImportAdjustments adjust;
    std::uint32_t dark, light, orange;
  };
  const Case cases[] = {
      // 63.75 added to every level: 287.75 is kept at 255.
      {"brightness +25", {.brightness = 25}, 0x808080, 0xE0E0E0, 0xFFB060},
      {"brightness -100", {.brightness = -100}, 0x000000, 0x000000, 0x000000},
      // Slope 1/2 about 127.5: 64 -> 95.75, 160 -> 143.75, 112 -> 119.75.
      {"contrast -25", {.contrast = -25}, 0x606060, 0x909090, 0xB07850},
      // (64/255)^(1/2) = 0.501, (160/255)^(1/2) = 0.792, (112/255)^(1/2) = 0.663.
      {"gamma 2", {.gamma = 2.0}, 0x808080, 0xCACACA, 0xEFA95A},
      // Luma 0.2126 * 224 + 0.7152 * 112 + 0.0722 * 32 = 130.0.
      {"saturation 0", {.saturation = 0}, 0x404040, 0xA0A0A0, 0x828282},
  };
  std::vector<float> scratch;
  std::vector<std::uint32_t> out;
  for (const Case& c : cases) {
    AdjustPicture(picture.data(), 8, 3, c.adjust, scratch, out);
    EXPECT_EQ(out[8], c.dark) << c.what;
    EXPECT_EQ(out[8 + 5], c.light) << c.what;
    EXPECT_EQ(out[8 + 6], c.orange) << c.what;
  }
  // Sharpening keeps flat areas and steepens the step on both sides.
  ImportAdjustments sharpen{.sharpen = 100};
  std::vector<std::uint32_t> step(8 * 3, 0x404040u);
  for (int y = 0; y < 3; ++y)
    for (int x = 4; x < 8; ++x) step[std::size_t(y * 8 + x)] = 0xA0A0A0u;
  AdjustPicture(step.data(), 8, 3, sharpen, scratch, out);
  EXPECT_EQ(out[8 + 0], 0x404040u);
  EXPECT_EQ(out[8 + 7], 0xA0A0A0u);
  EXPECT_LT(out[8 + 3] & 0xFF, 0x40u);
  EXPECT_GT(out[8 + 4] & 0xFF, 0xA0u);
  // The converter takes the adjusted picture: a dark grey pulled up by
  // brightness is drawn in white rather than black.
  const auto dark = Uniform(256, 192, 0x303030u);
  std::vector<std::uint32_t> shown;
  ScreenColours(Convert(dark, {.adjust = {.brightness = 100}}), shown);
  EXPECT_EQ(shown[0], 0xFFFFFFu);
  ScreenColours(Convert(dark, {}), shown);
  EXPECT_EQ(shown[0], 0x000000u);
}

TEST(ScreenImport, SharpEdgesInsideACellKeepTheirSidesInEveryMode) {
  // Left half of each cell black, right half white: the cell's average is
  // grey, but the pair that draws it exactly is also the best pair for a
  // dither, and no pixel changes side.
  std::vector<std::uint32_t> halves(kImportPixels);
  for (std::size_t i = 0; i < kImportPixels; ++i) halves[i] = (i % 8) < 4 ? 0x000000 : 0xFFFFFF;
  for (ImportDither dither : kAllDithers) {
    std::vector<std::uint32_t> shown;
    ScreenColours(Convert(halves, {.dither = dither}), shown);
    EXPECT_EQ(shown, halves) << int(dither);
  }
}

}  // namespace
}  // namespace kelmarin
