#include "import/picture_adjust.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelmarin {

bool AdjustmentsNeutral(const ImportAdjustments& adjust) { return adjust == ImportAdjustments{}; }

void AdjustPicture(const std::uint32_t* picture, int width, int height, const ImportAdjustments& adjust,
                   std::vector<float>& scratch, std::vector<std::uint32_t>& out) {
  const std::size_t count = std::size_t(width) * std::size_t(height);
  const double brightness = std::clamp(adjust.brightness, kMinBrightness, kMaxBrightness) / 100.0;
  const double slope = std::exp2(std::clamp(adjust.contrast, kMinContrast, kMaxContrast) / 25.0);
  const double power = 1.0 / std::clamp(adjust.gamma, kMinGamma, kMaxGamma);
  const float saturation = static_cast<float>(std::clamp(adjust.saturation, kMinSaturation, kMaxSaturation)) / 100.0f;
  const float sharpen = static_cast<float>(std::clamp(adjust.sharpen, kMinSharpen, kMaxSharpen)) / 100.0f;

  // The first three act on each channel alone: one table of 256 levels.
  std::array<float, 256> level{};
  for (std::size_t v = 0; v < level.size(); ++v) {
    double x = static_cast<double>(v) / 255.0 + brightness;
    x = (x - 0.5) * slope + 0.5;
    x = std::pow(std::clamp(x, 0.0, 1.0), power);
    level[v] = static_cast<float>(x);
  }
  scratch.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    float c[3];
    for (int k = 0; k < 3; ++k) c[k] = level[(picture[i] >> (16 - 8 * k)) & 0xFF];
    const float luma = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    for (int k = 0; k < 3; ++k)
      scratch[3 * i + std::size_t(k)] = std::clamp(luma + (c[k] - luma) * saturation, 0.0f, 1.0f);
  }
  out.resize(count);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      std::uint32_t rgb = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        float v = scratch[3 * i + k];
        if (sharpen > 0) {
          // The 3 x 3 binomial blur, its taps at the edges taken from the nearest pixel.
          float blur = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int sx = std::clamp(x + dx, 0, width - 1), sy = std::clamp(y + dy, 0, height - 1);
              const float weight = static_cast<float>((dx == 0 ? 2 : 1) * (dy == 0 ? 2 : 1));
              blur += weight * scratch[3 * (std::size_t(sy) * std::size_t(width) + std::size_t(sx)) + k];
            }
          v += sharpen * (v - blur / 16.0f);
        }
        rgb = rgb << 8 | static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      }
      out[i] = rgb;
    }
}

}  // namespace kelmarin
