#include "import/screen_import.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/render.h"

namespace kelmarin {
namespace {

constexpr int kCells = 768;
constexpr int kMaxDistance = 262143;  // 2^18 - 1: 64 of them still add up exactly

// ---- The metric ----------------------------------------------------------

// The cube root's starting values: std::cbrt at kRootSteps + 1 knots over
// [0, kRootSpan] (the XYZ ratios of 8-bit colours reach just above 1),
// read with linear interpolation. Above the CIELAB epsilon the start is
// within 3e-5 of the root, relatively; a Halley step cubes that error, which
// leaves the root within 1e-13 of std::cbrt's, relatively.
constexpr int kRootSteps = 4096;
constexpr double kRootSpan = 1.0625;
constexpr int kHalleySteps = 1;

struct Constants {
  std::array<double, 256> linear{};  // the sRGB curve of each 8-bit level
  std::array<double, kRootSteps + 2> root{};
  std::array<std::array<std::uint8_t, 8>, 8> bayer8{};
  std::array<std::array<std::uint8_t, 4>, 4> bayer4{};
};

double SrgbToLinear(int level) {
  const double c = level / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The Bayer matrix of size n (a power of two), built from the 1 x 1 one by doubling.
template <std::size_t N>
void BuildBayer(std::array<std::array<std::uint8_t, N>, N>& bayer) {
  std::size_t size = 1;
  bayer[0][0] = 0;
  while (size < N) {
    for (std::size_t y = 0; y < size; ++y)
      for (std::size_t x = 0; x < size; ++x) {
        const int v = 4 * bayer[y][x];
        bayer[y][x + size] = static_cast<std::uint8_t>(v + 2);
        bayer[y + size][x] = static_cast<std::uint8_t>(v + 3);
        bayer[y + size][x + size] = static_cast<std::uint8_t>(v + 1);
        bayer[y][x] = static_cast<std::uint8_t>(v);
      }
    size *= 2;
  }
}

const Constants& GetConstants() {
  static const Constants constants = [] {
    Constants k;
    for (int i = 0; i < 256; ++i) k.linear[static_cast<std::size_t>(i)] = SrgbToLinear(i);
    for (std::size_t i = 0; i < k.root.size(); ++i) k.root[i] = std::cbrt(double(i) * (kRootSpan / kRootSteps));
    BuildBayer(k.bayer8);
    BuildBayer(k.bayer4);
    return k;
  }();
  return constants;
}

// CIELAB's f(t).
inline double LabF(double t, const Constants& k) {
  if (t <= kLabEpsilon) return (kLabKappa * t + 16.0) / 116.0;
  const double u = std::min(t, kRootSpan) * (kRootSteps / kRootSpan);
  const auto at = static_cast<std::size_t>(u);
  double y = k.root[at] + (u - static_cast<double>(at)) * (k.root[at + 1] - k.root[at]);
  for (int step = 0; step < kHalleySteps; ++step) {
    const double cube = y * y * y;
    y *= (cube + 2.0 * t) / (2.0 * cube + t);
  }
  return y;
}

MetricPoint LabOf(std::uint32_t rgb, const Constants& k) {
  const double c[3] = {k.linear[(rgb >> 16) & 0xFF], k.linear[(rgb >> 8) & 0xFF], k.linear[rgb & 0xFF]};
  double f[3];
  for (std::size_t row = 0; row < 3; ++row)
    f[row] =
        LabF((kSrgbToXyz[row][0] * c[0] + kSrgbToXyz[row][1] * c[1] + kSrgbToXyz[row][2] * c[2]) / kD65White[row], k);
  return {116.0 * f[1] - 16.0, 500.0 * (f[0] - f[1]), 200.0 * (f[1] - f[2])};
}

MetricPoint RgbOf(std::uint32_t rgb) {
  return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
          static_cast<double>(rgb & 0xFF)};
}

MetricPoint PointOf(std::uint32_t rgb, bool lab, const Constants& k) { return lab ? LabOf(rgb, k) : RgbOf(rgb); }

// The metric's whole-number distance from a squared Euclidean one: RGB's is
// whole already (the rounding leaves it as it is), CIELAB's is rounded.
inline int WholeDistance(double squared, double scale) {
  return std::min(static_cast<int>(squared * scale + 0.5), kMaxDistance);
}

inline double Squared(const MetricPoint& a, const MetricPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

double ScaleOf(bool lab) { return lab ? kLabDistanceScale : 1.0; }

// What conversion needs of a palette, in both metrics (index 0 CIELAB, 1 RGB).
struct PaletteTables {
  ScreenPalette colours{};
  std::array<std::array<float, 3>, kImportPaletteSize> linear{};
  std::array<MetricPoint, kImportPaletteSize> points[2];
  // The distance between palette colours.
  std::array<std::array<float, kImportPaletteSize>, kImportPaletteSize> gap[2];
};

// The tables of the palette last used on this thread, made again when it changes.
const PaletteTables& TablesFor(const ScreenPalette& palette) {
  thread_local PaletteTables tables;
  thread_local bool made = false;
  if (made && tables.colours == palette) return tables;
  const Constants& k = GetConstants();
  tables.colours = palette;
  for (std::size_t i = 0; i < kImportPaletteSize; ++i) {
    const std::uint32_t rgb = palette[i] & 0xFFFFFFu;
    for (std::size_t c = 0; c < 3; ++c)
      tables.linear[i][c] = static_cast<float>(k.linear[(rgb >> (16 - 8 * c)) & 0xFF]);
    tables.points[0][i] = LabOf(rgb, k);
    tables.points[1][i] = RgbOf(rgb);
  }
  for (int m = 0; m < 2; ++m)
    for (std::size_t i = 0; i < kImportPaletteSize; ++i)
      for (std::size_t j = 0; j < kImportPaletteSize; ++j)
        tables.gap[m][i][j] =
            static_cast<float>(WholeDistance(Squared(tables.points[m][i], tables.points[m][j]), ScaleOf(m == 0)));
  made = true;
  return tables;
}

int MetricIndex(ImportMetric metric) { return metric == ImportMetric::Perceptual ? 0 : 1; }

// ---- Fitting -------------------------------------------------------------

// The source span of each output pixel along one axis: from (a fraction of
// the source) to, with the weight of every source pixel it touches.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Tap> AreaTaps(double from, double span, int outputs, int sourceSize) {
  std::vector<Tap> taps(static_cast<std::size_t>(outputs));
  const double step = span / outputs;
  for (int o = 0; o < outputs; ++o) {
    const double a = from + o * step;
    const double b = a + step;
    Tap& tap = taps[static_cast<std::size_t>(o)];
    tap.first = std::clamp(static_cast<int>(std::floor(a)), 0, sourceSize - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, tap.first, sourceSize - 1);
    double total = 0;
    for (int s = tap.first; s <= last; ++s) total += std::max(0.0, std::min(b, s + 1.0) - std::max(a, double(s)));
    for (int s = tap.first; s <= last; ++s) {
      const double w = std::max(0.0, std::min(b, s + 1.0) - std::max(a, double(s)));
      tap.weights.push_back(static_cast<float>(total > 0 ? w / total : 1.0 / (last - tap.first + 1)));
    }
  }
  return taps;
}

// Resamples the source rectangle (x0, y0, w, h in source pixels, fractional)
// into the output rectangle (ox, oy, ow, oh) of work.fitted.
void ResampleArea(const std::uint32_t* pixels, int width, int height, double x0, double y0, double w, double h, int ox,
                  int oy, int ow, int oh, ImportWork& work) {
  const std::vector<Tap> across = AreaTaps(x0, w, ow, width);
  const std::vector<Tap> down = AreaTaps(y0, h, oh, height);
  const int rowFirst = down.front().first;
  const int rowLast = down.back().first + static_cast<int>(down.back().weights.size()) - 1;
  const std::size_t rowsNeeded = static_cast<std::size_t>(rowLast) - static_cast<std::size_t>(rowFirst) + 1;
  work.rows.assign(rowsNeeded * static_cast<std::size_t>(ow) * 3, 0.0f);
  for (int y = rowFirst; y <= rowLast; ++y) {
    const std::uint32_t* in = pixels + std::size_t(y) * static_cast<std::size_t>(width);
    float* out = work.rows.data() + std::size_t(y - rowFirst) * static_cast<std::size_t>(ow) * 3;
    for (int x = 0; x < ow; ++x) {
      const Tap& tap = across[static_cast<std::size_t>(x)];
      float r = 0, g = 0, b = 0;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const std::uint32_t c = in[tap.first + static_cast<int>(k)];
        r += tap.weights[k] * static_cast<float>((c >> 16) & 0xFF);
        g += tap.weights[k] * static_cast<float>((c >> 8) & 0xFF);
        b += tap.weights[k] * static_cast<float>(c & 0xFF);
      }
      out[3 * x] = r;
      out[3 * x + 1] = g;
      out[3 * x + 2] = b;
    }
  }
  for (int y = 0; y < oh; ++y) {
    const Tap& tap = down[static_cast<std::size_t>(y)];
    std::uint32_t* out = work.fitted.data() + std::size_t(oy + y) * kImportWidth + ox;
    for (int x = 0; x < ow; ++x) {
      float sum[3] = {0, 0, 0};
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const float* row = work.rows.data() +
                           (std::size_t(tap.first - rowFirst) + k) * static_cast<std::size_t>(ow) * 3 +
                           std::size_t(x) * 3;
        for (int c = 0; c < 3; ++c) sum[c] += tap.weights[k] * row[c];
      }
      std::uint32_t rgb = 0;
      for (int c = 0; c < 3; ++c)
        rgb = (rgb << 8) | static_cast<std::uint32_t>(std::clamp(static_cast<int>(sum[c] + 0.5f), 0, 255));
      out[x] = rgb;
    }
  }
}

// A whole multiple of the screen: each block's average, in whole numbers.
void AverageBlocks(const std::uint32_t* pixels, int width, int scale, ImportWork& work) {
  const std::uint32_t count = static_cast<std::uint32_t>(scale * scale);
  for (int y = 0; y < kImportHeight; ++y) {
    for (int x = 0; x < kImportWidth; ++x) {
      std::uint32_t sum[3] = {0, 0, 0};
      for (int by = 0; by < scale; ++by) {
        const std::uint32_t* in = pixels + std::size_t(y * scale + by) * static_cast<std::size_t>(width) +
                                  std::size_t(x) * static_cast<std::size_t>(scale);
        for (int bx = 0; bx < scale; ++bx) {
          sum[0] += (in[bx] >> 16) & 0xFF;
          sum[1] += (in[bx] >> 8) & 0xFF;
          sum[2] += in[bx] & 0xFF;
        }
      }
      work.fitted[std::size_t(y) * kImportWidth + std::size_t(x)] =
          ((sum[0] + count / 2) / count) << 16 | ((sum[1] + count / 2) / count) << 8 | ((sum[2] + count / 2) / count);
    }
  }
}

// ---- Converting ----------------------------------------------------------

struct CellPair {
  int bright = 0;
  int low = 0;  // colour numbers 0-7, low <= high
  int high = 0;
};

// The distances of a cell's 64 pixels to each palette colour.
struct CellDistances {
  alignas(32) float d[kImportPaletteSize][64];
};

// The cell's pixels as points of the metric's space, then their distances
// to each palette colour, in loops the compiler runs in vector lanes.
//
// A processor with AVX2 gets a copy of its own, twice as wide; without FMA
// (which that target does not enable) both copies round every operation
// alike, so the distances are the same either way.
__attribute__((target_clones("avx2", "default"))) void FillDistances(const std::uint32_t* picture, int col, int row,
                                                                     const PaletteTables& t, int m,
                                                                     CellDistances& cell) {
  const Constants& k = GetConstants();
  const bool lab = m == 0;
  // p[0..2][i]: pixel i as a point of the metric's space.
  alignas(16) double p[3][64];
  for (int y = 0; y < 8; ++y) {
    const std::uint32_t* line = picture + std::size_t(row * 8 + y) * kImportWidth + std::size_t(col * 8);
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t rgb = line[x];
      const int i = y * 8 + x;
      if (!lab) {
        for (std::size_t c = 0; c < 3; ++c) p[c][i] = static_cast<double>((rgb >> (16 - 8 * c)) & 0xFF);
        continue;
      }
      const double v[3] = {k.linear[(rgb >> 16) & 0xFF], k.linear[(rgb >> 8) & 0xFF], k.linear[rgb & 0xFF]};
      for (std::size_t c = 0; c < 3; ++c)
        p[c][i] = (kSrgbToXyz[c][0] * v[0] + kSrgbToXyz[c][1] * v[1] + kSrgbToXyz[c][2] * v[2]) / kD65White[c];
    }
  }
  if (lab) {
    // CIELAB's f of the 192 ratios as LabF makes it, in loops that run in
    // vector lanes but the table's reading.
    alignas(16) double root[3][64];
    for (std::size_t c = 0; c < 3; ++c)
      for (int i = 0; i < 64; ++i) {
        const double u = std::clamp(p[c][i], kLabEpsilon, kRootSpan) * (kRootSteps / kRootSpan);
        const auto at = static_cast<std::size_t>(u);
        root[c][i] = k.root[at] + (u - static_cast<double>(at)) * (k.root[at + 1] - k.root[at]);
      }
    for (std::size_t c = 0; c < 3; ++c)
      for (int i = 0; i < 64; ++i) {
        const double ratio = p[c][i];
        const double r = std::max(ratio, kLabEpsilon);
        double y = root[c][i];
        for (int step = 0; step < kHalleySteps; ++step) {
          const double cube = y * y * y;
          y *= (cube + 2.0 * r) / (2.0 * cube + r);
        }
        p[c][i] = ratio > kLabEpsilon ? y : (kLabKappa * ratio + 16.0) / 116.0;
      }
    for (int i = 0; i < 64; ++i) {
      const double fx = p[0][i], fy = p[1][i], fz = p[2][i];
      p[0][i] = 116.0 * fy - 16.0;
      p[1][i] = 500.0 * (fx - fy);
      p[2][i] = 200.0 * (fy - fz);
    }
  }
  const double scale = ScaleOf(lab);
  for (std::size_t c = 0; c < kImportPaletteSize; ++c) {
    const MetricPoint q = t.points[m][c];
    float* out = cell.d[c];
    for (int i = 0; i < 64; ++i) {
      const double dx = p[0][i] - q.x, dy = p[1][i] - q.y, dz = p[2][i] - q.z;
      out[i] = static_cast<float>(WholeDistance(dx * dx + dy * dy + dz * dz, scale));
    }
  }
}

// The sums run in four independent lanes (GCC's and Clang's vector types,
// which become SSE or NEON code): the distances are whole numbers whose sums
// stay below 2^24, so the order of adding changes nothing.
using Lanes = float __attribute__((vector_size(16)));

inline Lanes Load(const float* p) {
  Lanes v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

inline Lanes Min(Lanes a, Lanes b) { return a < b ? a : b; }

float AddLanes(Lanes lanes) {
  float sum = 0;
  for (int l = 0; l < 4; ++l) sum += lanes[l];
  return sum;
}

// A pair's cost over the cell's 64 pixels, in two halves: when the first
// half already exceeds limit the pair cannot win, and that partial sum is
// returned (every term is at least 0).
float PairCostExact(const float* a, const float* b, float limit) {
  float total = 0;
  for (int half = 0; half < 64; half += 32) {
    Lanes s0{}, s1{};
    for (int k = half; k < half + 32; k += 8) {
      s0 += Min(Load(a + k), Load(b + k));
      s1 += Min(Load(a + k + 4), Load(b + k + 4));
    }
    total += AddLanes(s0 + s1);
    if (total > limit) return total;
  }
  return total;
}

// The distance of each pixel to the segment between the two colours: with
// da, db the distances to the ends and g between them, the nearest point
// lies at t = (da - db + g) / 2g along the segment, kept within it, and its
// distance is da + g t (t - 2 (da - db + g) / 2g).
// Eight lanes, which a processor with AVX2 runs at once (its own copy of
// the function) and any other as two halves: the same operations in the
// same order either way.
using WideLanes = float __attribute__((vector_size(32)));

__attribute__((target_clones("avx2", "default"))) float PairCostSegment(const float* a, const float* b, float gap,
                                                                        float limit) {
  const WideLanes zero{}, one = zero + 1.0f;
  const float half = 0.5f / gap;
  float total = 0;
  for (int part = 0; part < 64; part += 32) {
    WideLanes sum{};
    for (int k = part; k < part + 32; k += 8) {
      WideLanes da, db;
      __builtin_memcpy(&da, a + k, sizeof da);
      __builtin_memcpy(&db, b + k, sizeof db);
      const WideLanes raw = (da - db + gap) * half;
      const WideLanes t = raw < zero ? zero : raw > one ? one : raw;
      const WideLanes d = da + (gap * t) * (t - 2.0f * raw);
      sum += d > zero ? d : zero;
    }
    Lanes low, high;
    __builtin_memcpy(&low, &sum, sizeof low);
    __builtin_memcpy(&high, reinterpret_cast<const char*>(&sum) + sizeof low, sizeof high);
    total += AddLanes(low + high);
    if (total > limit) return total;
  }
  return total;
}

float RowSum(const float* a) {
  Lanes sum{};
  for (int k = 0; k < 64; k += 4) sum += Load(a + k);
  return AddLanes(sum);
}

// The candidates in the documented order: bright, then the lower colour,
// then the higher. The hint (the previous cell's choice, usually close) is
// costed first, so that most others stop after half the cell; the order
// still decides between equal costs.
CellPair ChoosePair(const CellDistances& cell, ImportBright brightRule, bool segment, const PaletteTables& t, int m,
                    const CellPair& hint) {
  const int brightFrom = brightRule == ImportBright::On ? 1 : 0;
  const int brightTo = brightRule == ImportBright::Off ? 0 : 1;
  auto cost = [&](int bright, int low, int high, float limit) {
    const int i = ImportPaletteIndex(low, bright != 0);
    const int j = ImportPaletteIndex(high, bright != 0);
    if (i == j) return RowSum(cell.d[i]);
    if (segment) return PairCostSegment(cell.d[i], cell.d[j], t.gap[m][std::size_t(i)][std::size_t(j)], limit);
    return PairCostExact(cell.d[i], cell.d[j], limit);
  };
  auto order = [](const CellPair& p) { return p.bright * 64 + p.low * 8 + p.high; };
  CellPair best = hint;
  float bestCost = std::numeric_limits<float>::infinity();
  if (hint.bright >= brightFrom && hint.bright <= brightTo) bestCost = cost(hint.bright, hint.low, hint.high, bestCost);
  for (int bright = brightFrom; bright <= brightTo; ++bright) {
    for (int low = 0; low < 8; ++low) {
      for (int high = low; high < 8; ++high) {
        const CellPair candidate{bright, low, high};
        const float c = cost(bright, low, high, bestCost);
        if (c < bestCost || (c == bestCost && order(candidate) < order(best))) {
          bestCost = c;
          best = candidate;
        }
      }
    }
  }
  return best;
}

// Writes a cell: sides[k] true where pixel k takes the pair's high colour.
void WriteCell(const CellPair& pair, const bool* sides, int col, int row, ScreenImage& screen) {
  int highCount = 0;
  for (int k = 0; k < 64; ++k) highCount += sides[k] ? 1 : 0;
  // The colour with more pixels is the paper; on equal counts the low one.
  const bool highIsInk = pair.low != pair.high && highCount <= 32;
  const int ink = highIsInk ? pair.high : pair.low;
  const int paper = highIsInk ? pair.low : pair.high;
  for (int k = 0; k < 8; ++k) {
    unsigned bits = 0;
    for (int x = 0; x < 8; ++x) {
      const bool high = sides[k * 8 + x];
      const bool isInk = pair.low != pair.high && (high == highIsInk);
      bits |= isInk ? 0x80u >> x : 0u;
    }
    screen[CellLineOffset(col, row, k)] = static_cast<std::uint8_t>(bits);
  }
  screen[AttributeOffset(col, row)] = static_cast<std::uint8_t>((pair.bright << 6) | (paper << 3) | ink);
}

void PrepareLinear(const std::uint32_t* picture, ImportWork& work) {
  const Constants& k = GetConstants();
  work.linear.resize(kImportPixels * 3);
  for (std::size_t i = 0; i < kImportPixels; ++i)
    for (std::size_t c = 0; c < 3; ++c)
      work.linear[3 * i + c] = static_cast<float>(k.linear[(picture[i] >> (16 - 8 * c)) & 0xFF]);
}

void ConvertExact(const std::uint32_t* picture, const ImportOptions& options, const PaletteTables& t, int m,
                  ScreenImage& screen) {
  CellDistances cell;
  bool sides[64];
  CellPair hint;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      FillDistances(picture, col, row, t, m, cell);
      const CellPair pair = ChoosePair(cell, options.bright, false, t, m, hint);
      hint = pair;
      const int i = ImportPaletteIndex(pair.low, pair.bright != 0);
      const int j = ImportPaletteIndex(pair.high, pair.bright != 0);
      for (int k = 0; k < 64; ++k) sides[k] = cell.d[j][k] < cell.d[i][k];
      WriteCell(pair, sides, col, row, screen);
    }
  }
}

// An error-diffusion kernel: where each share of a pixel's error goes, as
// (columns ahead, lines down, weight), the weights over their divisor.
struct Kernel {
  struct Tap {
    int ahead, down, weight;
  };
  int divisor;
  int count;
  Tap taps[12];
};

constexpr Kernel kFloydSteinberg{16, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
// Atkinson passes on only six eighths of the error.
constexpr Kernel kAtkinson{8, 6, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};
constexpr Kernel kSierraLite{4, 3, {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}}};
constexpr Kernel kStucki{42,
                         12,
                         {{1, 0, 8},
                          {2, 0, 4},
                          {-2, 1, 2},
                          {-1, 1, 4},
                          {0, 1, 8},
                          {1, 1, 4},
                          {2, 1, 2},
                          {-2, 2, 1},
                          {-1, 2, 2},
                          {0, 2, 4},
                          {1, 2, 2},
                          {2, 2, 1}}};
constexpr Kernel kJarvis{48,
                         12,
                         {{1, 0, 7},
                          {2, 0, 5},
                          {-2, 1, 3},
                          {-1, 1, 5},
                          {0, 1, 7},
                          {1, 1, 5},
                          {2, 1, 3},
                          {-2, 2, 1},
                          {-1, 2, 3},
                          {0, 2, 5},
                          {1, 2, 3},
                          {2, 2, 1}}};

// Each cell's pair in linear RGB: the low colour, the step to the high
// one, and one over the step's squared length (0 for a one-colour cell).
struct LinearPair {
  float low[3];
  float step[3];
  float inverse;
};

// Where a linear colour lies along its cell's pair: 0 at the low colour, 1 at the high.
inline float Along(const float* v, const LinearPair& lp) {
  return ((v[0] - lp.low[0]) * lp.step[0] + (v[1] - lp.low[1]) * lp.step[1] + (v[2] - lp.low[2]) * lp.step[2]) *
         lp.inverse;
}

// The diffusion over the whole picture, into work.sides; a template, so
// that the kernel's taps are unrolled.
template <const Kernel& K>
void Diffuse(const LinearPair* linearPairs, float strength, ImportWork& work) {
  std::vector<std::uint8_t>& sideOf = work.sides;
  float weights[K.count];
  for (int n = 0; n < K.count; ++n)
    weights[n] = strength * static_cast<float>(K.taps[n].weight) / static_cast<float>(K.divisor);
  // Three lines of error with two pixels of margin on each side, four
  // floats a pixel (the fourth unused) so that each share is one vector
  // operation.
  constexpr int kMargin = 2;
  constexpr std::size_t kLine = (kImportWidth + 2 * kMargin) * 4;
  work.errors.assign(3 * kLine, 0.0f);
  float* lines[3] = {work.errors.data(), work.errors.data() + kLine, work.errors.data() + 2 * kLine};
  for (int y = 0; y < kImportHeight; ++y) {
    const bool leftToRight = y % 2 == 0;
    const int step = leftToRight ? 1 : -1;
    for (int n = 0; n < kImportWidth; ++n) {
      const int x = leftToRight ? n : kImportWidth - 1 - n;
      const LinearPair& lp = linearPairs[(y / 8) * kScreenColumns + x / 8];
      const std::size_t i = std::size_t(y) * kImportWidth + std::size_t(x);
      const float* source = &work.linear[i * 3];
      const float* e = lines[0] + std::size_t(x + kMargin) * 4;
      float v[3];
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(source[c] + e[c], 0.0f, 1.0f);
      const float position = Along(v, lp);
      const bool high = position > 0.5f;
      sideOf[i] = high ? 1 : 0;
      // Only the error along the pair is passed on: the rest is a colour
      // this cell cannot draw, and carried along it smears into streaks.
      const float kept = std::clamp(position, 0.0f, 1.0f) - (high ? 1.0f : 0.0f);
      const Lanes err = Lanes{lp.step[0], lp.step[1], lp.step[2], 0.0f} * kept;
      for (int n2 = 0; n2 < K.count; ++n2) {
        const Kernel::Tap& tap = K.taps[n2];
        float* to = lines[tap.down] + std::size_t(x + kMargin + tap.ahead * step) * 4;
        const Lanes sum = Load(to) + err * weights[n2];
        __builtin_memcpy(to, &sum, sizeof sum);
      }
    }
    float* done = lines[0];
    lines[0] = lines[1];
    lines[1] = lines[2];
    lines[2] = done;
    std::fill(done, done + kLine, 0.0f);
  }
}

void ConvertDithered(const std::uint32_t* picture, const ImportOptions& options, const PaletteTables& t, int m,
                     ImportWork& work, ScreenImage& screen) {
  CellDistances cell;
  CellPair pairs[kCells];
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenColumns; ++col) {
      FillDistances(picture, col, row, t, m, cell);
      const int at = row * kScreenColumns + col;
      pairs[at] = ChoosePair(cell, options.bright, true, t, m, pairs[std::max(at - 1, 0)]);
    }
  PrepareLinear(picture, work);

  LinearPair linearPairs[kCells];
  for (int c = 0; c < kCells; ++c) {
    const CellPair& pair = pairs[c];
    const auto& a = t.linear[static_cast<std::size_t>(ImportPaletteIndex(pair.low, pair.bright != 0))];
    const auto& b = t.linear[static_cast<std::size_t>(ImportPaletteIndex(pair.high, pair.bright != 0))];
    LinearPair& lp = linearPairs[c];
    float gap = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      lp.low[k] = a[k];
      lp.step[k] = b[k] - a[k];
      gap += lp.step[k] * lp.step[k];
    }
    lp.inverse = gap > 0 ? 1.0f / gap : 0.0f;
  }
  const float strength = static_cast<float>(std::clamp(options.strength, 0, 100)) / 100.0f;

  // sideOf[y * 256 + x]: 1 where the pixel takes its cell's high colour.
  std::vector<std::uint8_t>& sideOf = work.sides;
  sideOf.resize(kImportPixels);
  if (options.dither == ImportDither::Ordered || options.dither == ImportDither::Ordered4) {
    const Constants& k = GetConstants();
    const bool eight = options.dither == ImportDither::Ordered;
    const float levels = eight ? 64.0f : 16.0f;
    for (int y = 0; y < kImportHeight; ++y)
      for (int x = 0; x < kImportWidth; ++x) {
        const std::size_t i = std::size_t(y) * kImportWidth + std::size_t(x);
        const float position = Along(&work.linear[i * 3], linearPairs[(y / 8) * kScreenColumns + x / 8]);
        const int level =
            eight ? k.bayer8[std::size_t(y & 7)][std::size_t(x & 7)] : k.bayer4[std::size_t(y & 3)][std::size_t(x & 3)];
        // At full strength the thresholds spread evenly over (0, 1); weaker, they close in on the middle.
        const float threshold = 0.5f + strength * ((static_cast<float>(level) + 0.5f) / levels - 0.5f);
        sideOf[i] = position > threshold ? 1 : 0;
      }
  } else {
    switch (options.dither) {
      case ImportDither::Atkinson: Diffuse<kAtkinson>(linearPairs, strength, work); break;
      case ImportDither::SierraLite: Diffuse<kSierraLite>(linearPairs, strength, work); break;
      case ImportDither::Stucki: Diffuse<kStucki>(linearPairs, strength, work); break;
      case ImportDither::Jarvis: Diffuse<kJarvis>(linearPairs, strength, work); break;
      default: Diffuse<kFloydSteinberg>(linearPairs, strength, work); break;
    }
  }
  bool sides[64];
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenColumns; ++col) {
      for (int k = 0; k < 64; ++k)
        sides[k] = sideOf[std::size_t(row * 8 + k / 8) * kImportWidth + std::size_t(col * 8 + k % 8)] != 0;
      WriteCell(pairs[row * kScreenColumns + col], sides, col, row, screen);
    }
}

}  // namespace

std::uint32_t ImportPaletteColour(int index) {
  return EditorPalette()[static_cast<std::size_t>(std::clamp(index, 0, kImportPaletteSize - 1))];
}

MetricPoint ToMetricSpace(std::uint32_t rgb, ImportMetric metric) {
  return PointOf(rgb & 0xFFFFFFu, metric == ImportMetric::Perceptual, GetConstants());
}

double MetricDistance(const MetricPoint& a, const MetricPoint& b, ImportMetric metric) {
  return WholeDistance(Squared(a, b), ScaleOf(metric == ImportMetric::Perceptual));
}

std::uint32_t ColourDistance(std::uint32_t a, std::uint32_t b, ImportMetric metric) {
  return static_cast<std::uint32_t>(MetricDistance(ToMetricSpace(a, metric), ToMetricSpace(b, metric), metric));
}

namespace {

// Where a picture of width x height lies on the screen in the fit mode.
struct FittedArea {
  int x = 0, y = 0, width = kImportWidth, height = kImportHeight;
};

FittedArea AreaOfFit(int width, int height) {
  const double w = width, h = height;
  const double scale = std::min(kImportWidth / w, kImportHeight / h);
  FittedArea area;
  area.width = std::clamp(static_cast<int>(std::lround(w * scale)), 1, kImportWidth);
  area.height = std::clamp(static_cast<int>(std::lround(h * scale)), 1, kImportHeight);
  area.x = (kImportWidth - area.width) / 2;
  area.y = (kImportHeight - area.height) / 2;
  return area;
}

bool IsWholeMultiple(int width, int height) {
  return width % kImportWidth == 0 && height % kImportHeight == 0 && width / kImportWidth == height / kImportHeight;
}

}  // namespace

void PaintBorder(int width, int height, ImportFit fit, std::uint32_t border, std::vector<std::uint32_t>& fitted) {
  if (fit != ImportFit::Fit || width <= 0 || height <= 0 || IsWholeMultiple(width, height) ||
      fitted.size() != kImportPixels)
    return;
  const FittedArea area = AreaOfFit(width, height);
  for (int y = 0; y < kImportHeight; ++y)
    for (int x = 0; x < kImportWidth; ++x)
      if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height)
        fitted[std::size_t(y) * kImportWidth + std::size_t(x)] = border & 0xFFFFFFu;
}

bool FitPicture(const std::uint32_t* pixels, int width, int height, ImportFit fit, std::uint32_t border,
                ImportWork& work, std::string& error) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    error = "the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  work.fitted.assign(kImportPixels, border & 0xFFFFFFu);
  if (IsWholeMultiple(width, height)) {
    AverageBlocks(pixels, width, width / kImportWidth, work);
    return true;
  }
  const double w = width, h = height;
  if (fit == ImportFit::Stretch) {
    ResampleArea(pixels, width, height, 0, 0, w, h, 0, 0, kImportWidth, kImportHeight, work);
  } else if (fit == ImportFit::Fit) {
    const FittedArea area = AreaOfFit(width, height);
    ResampleArea(pixels, width, height, 0, 0, w, h, area.x, area.y, area.width, area.height, work);
  } else {
    const double scale = std::max(kImportWidth / w, kImportHeight / h);
    const double cw = std::min(w, kImportWidth / scale), ch = std::min(h, kImportHeight / scale);
    ResampleArea(pixels, width, height, (w - cw) / 2, (h - ch) / 2, cw, ch, 0, 0, kImportWidth, kImportHeight, work);
  }
  return true;
}

void ConvertPicture(const std::uint32_t* picture, const ImportOptions& options, ImportWork& work, ScreenImage& screen) {
  const PaletteTables& t = TablesFor(options.palette);
  const int m = MetricIndex(options.metric);
  if (!AdjustmentsNeutral(options.adjust)) {
    AdjustPicture(picture, kImportWidth, kImportHeight, options.adjust, work.adjusting, work.adjusted);
    picture = work.adjusted.data();
  }
  if (options.dither == ImportDither::None) ConvertExact(picture, options, t, m, screen);
  else ConvertDithered(picture, options, t, m, work, screen);
}

bool ImportPicture(const std::uint32_t* pixels, int width, int height, const ImportOptions& options, ImportWork& work,
                   ScreenImage& screen, std::string& error) {
  if (!FitPicture(pixels, width, height, options.fit, options.border, work, error)) return false;
  ConvertPicture(work.fitted.data(), options, work, screen);
  return true;
}

void ScreenColours(const ScreenImage& screen, std::vector<std::uint32_t>& out, const ScreenPalette& palette) {
  out.resize(kImportPixels);
  for (int y = 0; y < kImportHeight; ++y)
    for (int x = 0; x < kImportWidth; ++x) {
      const std::uint8_t a = screen[AttributeOffset(x / 8, y / 8)];
      const bool set = (screen[PixelByteOffset(x, y)] & (0x80u >> (x & 7))) != 0;
      const int colour = set ? (a & 7) : ((a >> 3) & 7);
      out[std::size_t(y) * kImportWidth + std::size_t(x)] =
          palette[std::size_t(PaletteIndex(colour, (a & 0x40) != 0))] & 0xFFFFFFu;
    }
}

std::uint64_t ScreenError(const std::uint32_t* picture, const ScreenImage& screen, ImportMetric metric,
                          const ScreenPalette& palette) {
  std::vector<std::uint32_t> shown;
  ScreenColours(screen, shown, palette);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < kImportPixels; ++i) total += ColourDistance(picture[i], shown[i], metric);
  return total;
}

}  // namespace kelmarin
