// The adjustments made to a fitted picture before it is converted, in this
// order: brightness, contrast, gamma, saturation, then an optional sharpen.
// Each works on the sRGB-encoded values (0-1 a channel), as photo editors'
// sliders do, and the result is rounded back to 8 bits a channel, so the
// converter always sees the kind of pixels a decoder gives. Neutral values
// leave the picture untouched, byte for byte.
//
//   brightness  -100..100: adds brightness / 100 to every channel;
//   contrast    -100..100: stretches the channels about the middle grey by
//               2^(contrast / 25), so 25 doubles the slope and -25 halves it;
//   gamma       0.1..10: each channel v becomes v^(1 / gamma), so a gamma
//               above 1 lifts the shadows;
//   saturation  0..200 (%): moves each channel away from the pixel's luma
//               (Rec. 709 weights on the encoded values), 0 grey, 100 as is;
//   sharpen     0..200 (%): adds that share of the difference between the
//               picture and its 3 x 3 binomial blur (an unsharp mask).
#pragma once

#include <cstdint>
#include <vector>

namespace kelmarin {

struct ImportAdjustments {
  int brightness = 0;
  int contrast = 0;
  double gamma = 1.0;
  int saturation = 100;
  int sharpen = 0;
  bool operator==(const ImportAdjustments&) const = default;
};

inline constexpr int kMinBrightness = -100, kMaxBrightness = 100;
inline constexpr int kMinContrast = -100, kMaxContrast = 100;
inline constexpr double kMinGamma = 0.1, kMaxGamma = 10.0;
inline constexpr int kMinSaturation = 0, kMaxSaturation = 200;
inline constexpr int kMinSharpen = 0, kMaxSharpen = 200;

// True when every value is its neutral default.
bool AdjustmentsNeutral(const ImportAdjustments& adjust);

// out becomes the width x height picture (0xRRGGBB) adjusted; values out of
// their ranges are kept within them. scratch is reused from call to call.
void AdjustPicture(const std::uint32_t* picture, int width, int height, const ImportAdjustments& adjust,
                   std::vector<float>& scratch, std::vector<std::uint32_t>& out);

}  // namespace kelmarin
