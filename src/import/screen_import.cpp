#include "import/screen_import.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/render.h"

namespace kelmarin {
namespace {

constexpr int kCells = 768;
constexpr float kLabScale = 3.0f;
constexpr float kMaxDistance = 262143.0f;  // 2^18 - 1: 64 of them still add up exactly

float SrgbToLinear(int level) {
  const double c = level / 255.0;
  return static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

struct Tables {
  std::array<float, 256> linear{};
  // CIELAB's f(t) at 4096 steps over [0, 1], read with linear interpolation.
  std::array<float, 4098> labCurve{};
  std::array<std::uint32_t, kImportPaletteSize> palette{};
  std::array<std::array<float, 3>, kImportPaletteSize> paletteLinear{};
  std::array<MetricPoint, kImportPaletteSize> points[2];
  // The distance between palette colours, per metric.
  std::array<std::array<float, kImportPaletteSize>, kImportPaletteSize> gap[2];
  std::array<std::array<std::uint8_t, 8>, 8> bayer{};
};

float LabF(double t) {
  constexpr double e = 216.0 / 24389.0;
  return static_cast<float>(t > e ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0);
}

const Tables& GetTables();

// CIELAB's f of a ratio in [0, 1], from the table.
inline float LabCurve(float ratio, const Tables& t) {
  const float u = std::clamp(ratio, 0.0f, 1.0f) * 4096.0f;
  const auto at = static_cast<std::size_t>(u);
  const float frac = u - static_cast<float>(at);
  return t.labCurve[at] + frac * (t.labCurve[at + 1] - t.labCurve[at]);
}

MetricPoint LabOf(std::uint32_t rgb, const Tables& t) {
  const float r = t.linear[(rgb >> 16) & 0xFF];
  const float g = t.linear[(rgb >> 8) & 0xFF];
  const float b = t.linear[rgb & 0xFF];
  // sRGB to XYZ, each row already divided by the D65 white's component.
  const float fx = LabCurve(0.4339499f * r + 0.3762098f * g + 0.1898403f * b, t);
  const float fy = LabCurve(0.2126729f * r + 0.7151522f * g + 0.0721750f * b, t);
  const float fz = LabCurve(0.0177566f * r + 0.1094680f * g + 0.8727755f * b, t);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

MetricPoint RgbOf(std::uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
          static_cast<float>(rgb & 0xFF)};
}

inline float Distance(const MetricPoint& a, const MetricPoint& b, bool lab) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float d = dx * dx + dy * dy + dz * dz;
  if (!lab) return d;
  // Rounded to a whole number, then kept below 2^18.
  return std::min(static_cast<float>(static_cast<int>(d * kLabScale + 0.5f)), kMaxDistance);
}

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    for (int i = 0; i < 256; ++i) t.linear[static_cast<std::size_t>(i)] = SrgbToLinear(i);
    for (std::size_t i = 0; i < t.labCurve.size(); ++i) t.labCurve[i] = LabF(std::min(1.0, double(i) / 4096.0));
    for (int index = 0; index < kImportPaletteSize; ++index) {
      const int colour = index == 0 ? 0 : (index - 1) % 7 + 1;
      const std::uint32_t rgb = SpectrumColour(colour, index > 7, kEditorNormalLevel) & 0xFFFFFFu;
      const auto i = static_cast<std::size_t>(index);
      t.palette[i] = rgb;
      for (int c = 0; c < 3; ++c)
        t.paletteLinear[i][static_cast<std::size_t>(c)] = t.linear[(rgb >> (16 - 8 * c)) & 0xFF];
    }
    for (std::size_t i = 0; i < kImportPaletteSize; ++i) {
      t.points[0][i] = LabOf(t.palette[i], t);
      t.points[1][i] = RgbOf(t.palette[i]);
    }
    for (int m = 0; m < 2; ++m)
      for (std::size_t i = 0; i < kImportPaletteSize; ++i)
        for (std::size_t j = 0; j < kImportPaletteSize; ++j)
          t.gap[m][i][j] = Distance(t.points[m][i], t.points[m][j], m == 0);
    // The 8 x 8 Bayer matrix, built from the 2 x 2 one by doubling.
    std::size_t size = 1;
    t.bayer[0][0] = 0;
    while (size < 8) {
      for (std::size_t y = 0; y < size; ++y)
        for (std::size_t x = 0; x < size; ++x) {
          const int v = 4 * t.bayer[y][x];
          t.bayer[y][x + size] = static_cast<std::uint8_t>(v + 2);
          t.bayer[y + size][x] = static_cast<std::uint8_t>(v + 3);
          t.bayer[y + size][x + size] = static_cast<std::uint8_t>(v + 1);
          t.bayer[y][x] = static_cast<std::uint8_t>(v);
        }
      size *= 2;
    }
    return t;
  }();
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

// work.points holds each cell's 64 pixels one coordinate after the other
// (x of all 64, then y, then z), cell after cell, so these loops run in
// vector lanes.
constexpr std::size_t kCellPoints = 3 * 64;

void FillDistances(const float* points, int col, int row, const Tables& t, int m, CellDistances& cell) {
  // Copied out, so the compiler knows they do not overlap the distances.
  alignas(16) float px[64], py[64], pz[64];
  const float* from = points + std::size_t(row * kScreenColumns + col) * kCellPoints;
  std::copy_n(from, 64, px);
  std::copy_n(from + 64, 64, py);
  std::copy_n(from + 128, 64, pz);
  const bool lab = m == 0;
  for (int c = 0; c < kImportPaletteSize; ++c) {
    const MetricPoint p = t.points[m][static_cast<std::size_t>(c)];
    float* out = cell.d[c];
    if (lab) {
      for (int k = 0; k < 64; ++k) {
        const float dx = px[k] - p.x, dy = py[k] - p.y, dz = pz[k] - p.z;
        const float d = (dx * dx + dy * dy + dz * dz) * kLabScale + 0.5f;
        out[k] = std::min(static_cast<float>(static_cast<int>(d)), kMaxDistance);
      }
    } else {
      for (int k = 0; k < 64; ++k) {
        const float dx = px[k] - p.x, dy = py[k] - p.y, dz = pz[k] - p.z;
        out[k] = dx * dx + dy * dy + dz * dz;
      }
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
inline Lanes Max(Lanes a, Lanes b) { return a > b ? a : b; }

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
float PairCostSegment(const float* a, const float* b, float gap, float limit) {
  const Lanes zero{}, one = zero + 1.0f;
  const float half = 0.5f / gap;
  float total = 0;
  for (int part = 0; part < 64; part += 32) {
    Lanes sum[2] = {};
    for (int k = part; k < part + 32; k += 8) {
      for (int h = 0; h < 2; ++h) {
        const Lanes da = Load(a + k + 4 * h), db = Load(b + k + 4 * h);
        const Lanes raw = (da - db + gap) * half;
        const Lanes t = Min(Max(raw, zero), one);
        sum[h] += Max(da + (gap * t) * (t - 2.0f * raw), zero);
      }
    }
    total += AddLanes(sum[0] + sum[1]);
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
CellPair ChoosePair(const CellDistances& cell, ImportBright brightRule, bool segment, const Tables& t, int m,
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

void PreparePoints(const std::uint32_t* picture, int m, const Tables& t, ImportWork& work) {
  work.points.resize(kCells * kCellPoints);
  // A run of one colour, common in pictures, is converted once.
  std::uint32_t last = ~0u;
  MetricPoint point;
  for (int y = 0; y < kImportHeight; ++y)
    for (int x = 0; x < kImportWidth; ++x) {
      const std::uint32_t rgb = picture[std::size_t(y) * kImportWidth + std::size_t(x)] & 0xFFFFFFu;
      if (rgb != last) {
        point = m == 0 ? LabOf(rgb, t) : RgbOf(rgb);
        last = rgb;
      }
      float* cell = work.points.data() + std::size_t((y / 8) * kScreenColumns + x / 8) * kCellPoints;
      const std::size_t k = std::size_t((y % 8) * 8 + x % 8);
      cell[k] = point.x;
      cell[64 + k] = point.y;
      cell[128 + k] = point.z;
    }
}

void PrepareLinear(const std::uint32_t* picture, const Tables& t, ImportWork& work) {
  work.linear.resize(kImportPixels * 3);
  for (std::size_t i = 0; i < kImportPixels; ++i) {
    work.linear[3 * i] = t.linear[(picture[i] >> 16) & 0xFF];
    work.linear[3 * i + 1] = t.linear[(picture[i] >> 8) & 0xFF];
    work.linear[3 * i + 2] = t.linear[picture[i] & 0xFF];
  }
}

void ConvertExact(const ImportOptions& options, const Tables& t, int m, ImportWork& work, ScreenImage& screen) {
  CellDistances cell;
  bool sides[64];
  CellPair hint;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenColumns; ++col) {
      FillDistances(work.points.data(), col, row, t, m, cell);
      const CellPair pair = ChoosePair(cell, options.bright, false, t, m, hint);
      hint = pair;
      const int i = ImportPaletteIndex(pair.low, pair.bright != 0);
      const int j = ImportPaletteIndex(pair.high, pair.bright != 0);
      for (int k = 0; k < 64; ++k) sides[k] = cell.d[j][k] < cell.d[i][k];
      WriteCell(pair, sides, col, row, screen);
    }
  }
}

void ConvertDithered(const ImportOptions& options, const Tables& t, int m, ImportWork& work, ScreenImage& screen) {
  CellDistances cell;
  CellPair pairs[kCells];
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenColumns; ++col) {
      FillDistances(work.points.data(), col, row, t, m, cell);
      const int at = row * kScreenColumns + col;
      pairs[at] = ChoosePair(cell, options.bright, true, t, m, pairs[std::max(at - 1, 0)]);
    }

  // Each cell's pair in linear RGB: the low colour, the step to the high
  // one, and one over the step's squared length (0 for a one-colour cell).
  struct LinearPair {
    float low[3];
    float step[3];
    float inverse;
  };
  LinearPair linearPairs[kCells];
  for (int c = 0; c < kCells; ++c) {
    const CellPair& pair = pairs[c];
    const auto& a = t.paletteLinear[static_cast<std::size_t>(ImportPaletteIndex(pair.low, pair.bright != 0))];
    const auto& b = t.paletteLinear[static_cast<std::size_t>(ImportPaletteIndex(pair.high, pair.bright != 0))];
    LinearPair& lp = linearPairs[c];
    float gap = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      lp.low[k] = a[k];
      lp.step[k] = b[k] - a[k];
      gap += lp.step[k] * lp.step[k];
    }
    lp.inverse = gap > 0 ? 1.0f / gap : 0.0f;
  }
  // Where a linear colour lies along its cell's pair: 0 at the low colour, 1 at the high.
  auto along = [&](const float* v, const LinearPair& lp) {
    return ((v[0] - lp.low[0]) * lp.step[0] + (v[1] - lp.low[1]) * lp.step[1] + (v[2] - lp.low[2]) * lp.step[2]) *
           lp.inverse;
  };

  // sideOf[y * 256 + x]: 1 where the pixel takes its cell's high colour.
  std::vector<std::uint8_t>& sideOf = work.sides;
  sideOf.resize(kImportPixels);
  if (options.dither == ImportDither::Ordered) {
    for (int y = 0; y < kImportHeight; ++y)
      for (int x = 0; x < kImportWidth; ++x) {
        const std::size_t i = std::size_t(y) * kImportWidth + std::size_t(x);
        const float position = along(&work.linear[i * 3], linearPairs[(y / 8) * kScreenColumns + x / 8]);
        const float threshold = (static_cast<float>(t.bayer[std::size_t(y & 7)][std::size_t(x & 7)]) + 0.5f) / 64.0f;
        sideOf[i] = position > threshold ? 1 : 0;
      }
  } else {
    // Two lines of error with a pixel of margin on each side.
    constexpr std::size_t kLine = (kImportWidth + 2) * 3;
    work.errors.assign(2 * kLine, 0.0f);
    float* here = work.errors.data();
    float* next = here + kLine;
    for (int y = 0; y < kImportHeight; ++y) {
      const bool leftToRight = y % 2 == 0;
      const int step = leftToRight ? 1 : -1;
      for (int n = 0; n < kImportWidth; ++n) {
        const int x = leftToRight ? n : kImportWidth - 1 - n;
        const LinearPair& lp = linearPairs[(y / 8) * kScreenColumns + x / 8];
        const std::size_t i = std::size_t(y) * kImportWidth + std::size_t(x);
        const float* source = &work.linear[i * 3];
        float* e = here + std::size_t(x + 1) * 3;
        float v[3];
        for (int c = 0; c < 3; ++c) v[c] = std::clamp(source[c] + e[c], 0.0f, 1.0f);
        const float position = along(v, lp);
        const bool high = position > 0.5f;
        sideOf[i] = high ? 1 : 0;
        // Only the error along the pair is passed on: the rest is a colour
        // this cell cannot draw, and carried along it smears into streaks.
        const float kept = std::clamp(position, 0.0f, 1.0f) - (high ? 1.0f : 0.0f);
        float* right = here + std::size_t(x + 1 + step) * 3;
        float* downBehind = next + std::size_t(x + 1 - step) * 3;
        float* down = next + std::size_t(x + 1) * 3;
        float* downAhead = next + std::size_t(x + 1 + step) * 3;
        for (int c = 0; c < 3; ++c) {
          const float err = kept * lp.step[c];
          right[c] += err * (7.0f / 16.0f);
          downBehind[c] += err * (3.0f / 16.0f);
          down[c] += err * (5.0f / 16.0f);
          downAhead[c] += err * (1.0f / 16.0f);
        }
      }
      std::swap(here, next);
      std::fill(next, next + kLine, 0.0f);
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
  return GetTables().palette[static_cast<std::size_t>(std::clamp(index, 0, kImportPaletteSize - 1))];
}

MetricPoint ToMetricSpace(std::uint32_t rgb, ImportMetric metric) {
  return metric == ImportMetric::Perceptual ? LabOf(rgb & 0xFFFFFFu, GetTables()) : RgbOf(rgb & 0xFFFFFFu);
}

float MetricDistance(const MetricPoint& a, const MetricPoint& b, ImportMetric metric) {
  return Distance(a, b, metric == ImportMetric::Perceptual);
}

std::uint32_t ColourDistance(std::uint32_t a, std::uint32_t b, ImportMetric metric) {
  return static_cast<std::uint32_t>(MetricDistance(ToMetricSpace(a, metric), ToMetricSpace(b, metric), metric));
}

bool FitPicture(const std::uint32_t* pixels, int width, int height, ImportFit fit, std::uint32_t border,
                ImportWork& work, std::string& error) {
  if (pixels == nullptr || width <= 0 || height <= 0) {
    error = "the picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
    return false;
  }
  work.fitted.assign(kImportPixels, border & 0xFFFFFFu);
  if (width % kImportWidth == 0 && height % kImportHeight == 0 && width / kImportWidth == height / kImportHeight) {
    AverageBlocks(pixels, width, width / kImportWidth, work);
    return true;
  }
  const double w = width, h = height;
  if (fit == ImportFit::Stretch) {
    ResampleArea(pixels, width, height, 0, 0, w, h, 0, 0, kImportWidth, kImportHeight, work);
  } else if (fit == ImportFit::Fit) {
    const double scale = std::min(kImportWidth / w, kImportHeight / h);
    const int ow = std::clamp(static_cast<int>(std::lround(w * scale)), 1, kImportWidth);
    const int oh = std::clamp(static_cast<int>(std::lround(h * scale)), 1, kImportHeight);
    ResampleArea(pixels, width, height, 0, 0, w, h, (kImportWidth - ow) / 2, (kImportHeight - oh) / 2, ow, oh, work);
  } else {
    const double scale = std::max(kImportWidth / w, kImportHeight / h);
    const double cw = std::min(w, kImportWidth / scale), ch = std::min(h, kImportHeight / scale);
    ResampleArea(pixels, width, height, (w - cw) / 2, (h - ch) / 2, cw, ch, 0, 0, kImportWidth, kImportHeight, work);
  }
  return true;
}

void ConvertPicture(const std::uint32_t* picture, const ImportOptions& options, ImportWork& work, ScreenImage& screen) {
  const Tables& t = GetTables();
  const int m = MetricIndex(options.metric);
  PreparePoints(picture, m, t, work);
  if (options.dither == ImportDither::None) {
    ConvertExact(options, t, m, work, screen);
  } else {
    PrepareLinear(picture, t, work);
    ConvertDithered(options, t, m, work, screen);
  }
}

bool ImportPicture(const std::uint32_t* pixels, int width, int height, const ImportOptions& options, ImportWork& work,
                   ScreenImage& screen, std::string& error) {
  if (!FitPicture(pixels, width, height, options.fit, options.border, work, error)) return false;
  ConvertPicture(work.fitted.data(), options, work, screen);
  return true;
}

void ScreenColours(const ScreenImage& screen, std::vector<std::uint32_t>& out) {
  out.resize(kImportPixels);
  for (int y = 0; y < kImportHeight; ++y)
    for (int x = 0; x < kImportWidth; ++x) {
      const std::uint8_t a = screen[AttributeOffset(x / 8, y / 8)];
      const bool set = (screen[PixelByteOffset(x, y)] & (0x80u >> (x & 7))) != 0;
      const int colour = set ? (a & 7) : ((a >> 3) & 7);
      out[std::size_t(y) * kImportWidth + std::size_t(x)] =
          SpectrumColour(colour, (a & 0x40) != 0, kEditorNormalLevel) & 0xFFFFFFu;
    }
}

std::uint64_t ScreenError(const std::uint32_t* picture, const ScreenImage& screen, ImportMetric metric) {
  std::vector<std::uint32_t> shown;
  ScreenColours(screen, shown);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < kImportPixels; ++i) total += ColourDistance(picture[i], shown[i], metric);
  return total;
}

}  // namespace kelmarin
