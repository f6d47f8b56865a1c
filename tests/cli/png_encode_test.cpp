// The PNG encoder on canvases the command line never draws: more than 16
// colours (RGB), odd widths (a half-filled last byte of 4-bit rows) and the
// two-colour bitmap view, each read back with libpng.
#include <gtest/gtest.h>

#include "cli/png.h"
#include "png_decode.h"

namespace kelmarin::testing {
namespace {

Canvas Stripes(int width, int height, int colours) {
  Canvas canvas(width, height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto c = static_cast<std::uint32_t>((x + 3 * y) % colours);
      canvas.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
          0xFF000000u | ((c * 0x0F0F0Fu + 0x102030u * (c & 1)) & 0xFFFFFFu);
    }
  return canvas;
}

TEST(PngEncode, PaletteUpToSixteenColoursRgbBeyondAndEveryPixelBack) {
  struct Case {
    int width, height, colours, depth, type;
  };
  for (const Case c : {Case{7, 3, 16, 4, PNG_COLOR_TYPE_PALETTE}, Case{1, 1, 1, 4, PNG_COLOR_TYPE_PALETTE},
                       Case{256, 192, 2, 4, PNG_COLOR_TYPE_PALETTE}, Case{9, 5, 17, 8, PNG_COLOR_TYPE_RGB},
                       Case{33, 2, 64, 8, PNG_COLOR_TYPE_RGB}}) {
    const Canvas canvas = Stripes(c.width, c.height, c.colours);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(cli::EncodePng(canvas, png)) << c.width << "x" << c.height;
    const DecodedPng decoded = DecodePngBytes(png);
    ASSERT_TRUE(decoded.ok) << c.colours;
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.bitDepth, c.depth) << c.colours;
    EXPECT_EQ(decoded.colourType, c.type) << c.colours;
    EXPECT_EQ(decoded.pixels, canvas.pixels) << c.width << "x" << c.height << ", " << c.colours << " colours";
  }
  std::vector<std::uint8_t> png;
  EXPECT_FALSE(cli::EncodePng(Canvas(), png));
}

}  // namespace
}  // namespace kelmarin::testing
