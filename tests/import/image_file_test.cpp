// The picture reader: each format recognised by content and decoded, and
// each kind of bad input refused with its own reason and no pixels.
#include "import/image_file.h"

#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "import_test_support.h"

namespace kelmarin {
namespace {

using namespace testing;

DecodedImage Decode(const Bytes& bytes, std::uint32_t background = 0) {
  DecodedImage image;
  std::string error;
  EXPECT_TRUE(DecodeImage(bytes, background, image, error)) << error;
  return image;
}

// Each channel within tolerance (JPEG is lossy).
void ExpectColour(std::uint32_t got, std::uint32_t want, int tolerance, const std::string& what) {
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tolerance)
        << what << ": got " << std::hex << got << ", want " << want;
}

TEST(ImageFile, EachFormatIsRecognisedByItsContentAndDecoded) {
  const auto orange = Filled(24, 16, {0xFF, 0x80, 0x00});
  struct Case {
    const char* name;
    Bytes bytes;
    ImageFormat format;
    std::uint32_t colour;
    int tolerance;
  };
  const Case cases[] = {
      {"png", PngRgba(24, 16, Filled(24, 16, {0xFF, 0x80, 0x00, 0xFF})), ImageFormat::Png, 0xFF8000, 0},
      {"jpeg", JpegRgb(24, 16, orange), ImageFormat::Jpeg, 0xFF8000, 6},
      {"bmp", BmpRgb(24, 16, orange), ImageFormat::Bmp, 0xFF8000, 0},
      // 16 bits a channel come down to 8.
      {"16-bit png", Png16(24, 16, std::vector<std::uint16_t>(24 * 16 * 3, 0x8080)), ImageFormat::Png, 0x808080, 0},
      // An animated GIF gives its first frame.
      {"animated gif", GifFrames(24, 16, {0xFF0000, 0x00FF00}, {0, 1}), ImageFormat::Gif, 0xFF0000, 0},
      // CMYK stored inverted, as Adobe's programs write it: full magenta and
      // yellow ink, no cyan or black, is red.
      {"cmyk jpeg", JpegCmyk(24, 16, Filled(24, 16, {255, 0, 0, 255})), ImageFormat::Jpeg, 0xFF0000, 8},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DetectImageFormat(c.bytes), c.format) << c.name;
    const DecodedImage image = Decode(c.bytes);
    EXPECT_EQ(image.width, 24) << c.name;
    EXPECT_EQ(image.height, 16) << c.name;
    ASSERT_EQ(image.pixels.size(), 24u * 16u) << c.name;
    ExpectColour(image.pixels[100], c.colour, c.tolerance, c.name);
  }
}

TEST(ImageFile, TransparencyIsLaidOverTheBackground) {
  // Opaque red, fully transparent, half-covering white.
  const Bytes png = PngRgba(3, 1, {255, 0, 0, 255, 9, 9, 9, 0, 255, 255, 255, 128});
  const DecodedImage image = Decode(png, 0x0000FF);
  ASSERT_EQ(image.pixels.size(), 3u);
  EXPECT_EQ(image.pixels[0], 0xFF0000u);
  EXPECT_EQ(image.pixels[1], 0x0000FFu);
  EXPECT_EQ(image.pixels[2], 0x8080FFu);
}

TEST(ImageFile, ATinyPictureIsStillAPicture) {
  const DecodedImage image = Decode(PngRgba(1, 1, {10, 20, 30, 255}));
  EXPECT_EQ(image.width, 1);
  EXPECT_EQ(image.pixels, std::vector<std::uint32_t>{0x0A141Eu});
}

TEST(ImageFile, BadInputIsRefusedWithItsReason) {
  const Bytes png = PngRgba(64, 48, Filled(64, 48, {1, 2, 3, 255}));
  std::vector<std::uint8_t> noise(64 * 48 * 3);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 % 251);
  const Bytes jpeg = JpegRgb(64, 48, noise);
  // A Huffman table claiming 16 x 255 codes, more than the 256 a JPEG may
  // have (the decoder would write past its tables).
  Bytes overfull = jpeg;
  for (std::size_t i = 2; i + 21 < overfull.size(); ++i)
    if (overfull[i] == 0xFF && overfull[i + 1] == 0xC4) {
      std::fill_n(overfull.begin() + std::ptrdiff_t(i + 5), 16, std::uint8_t(255));
      break;
    }
  const std::string text = "just some text, not a picture\n";
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "not a PNG, GIF, JPEG or BMP picture"},
      {"text", Bytes(text.begin(), text.end()), "not a PNG, GIF, JPEG or BMP picture"},
      {"a screen file", PatternBytes(kScreenSize), "not a PNG, GIF, JPEG or BMP picture"},
      {"signature only", Bytes(png.begin(), png.begin() + 8), "the PNG file is damaged or cut short"},
      {"truncated png", Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)),
       "the PNG file is damaged or cut short"},
      {"jpeg cut in its header", Bytes(jpeg.begin(), jpeg.begin() + 200), "the JPEG file is damaged or cut short"},
      {"jpeg cut in its pixels", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)),
       "the JPEG file is damaged or cut short"},
      {"overfull huffman table", overfull, "the JPEG file is damaged or cut short"},
      // Refused on its header: it holds no pixels to decode.
      {"huge", PngHeaderOnly(30000, 30000), "the picture is 30000 x 30000 pixels; pictures of up to 40 million"},
      {"huge gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x30, 0x75, 0, 0, 0},
       "the picture is 30000 x 30000 pixels"},
  };
  for (const Case& c : cases) {
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, 0, image, error)) << c.name;
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

}  // namespace
}  // namespace kelmarin
