// The picture reader: each format recognised by content and decoded, and
// each kind of bad input refused with its own reason and no pixels.
#include "import/image_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "import/jpeg_decode.h"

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
      {"progressive jpeg", JpegWritten(24, 16, orange, JpegKind::Progressive), ImageFormat::Jpeg, 0xFF8000, 6},
      // Palettes of 12-byte core headers and 40-byte ones.
      {"core bmp of 4 bits", BmpBuilt(24, 16, 4, 12, 0, {0x000000, 0xFF8000}, Bytes(24 * 16 / 2, 0x11)),
       ImageFormat::Bmp, 0xFF8000, 0},
      {"bmp of 8 bits", BmpBuilt(24, 16, 8, 40, 0, {0, 0, 0xFF8000}, Bytes(24 * 16, 2)), ImageFormat::Bmp, 0xFF8000, 0},
      // 32 bits with the alpha byte left zero throughout is opaque.
      {"bmp of 32 bits", BmpBuilt(24, 16, 32, 40, 0, {}, Filled(24, 16, {0x00, 0x80, 0xFF, 0x00})), ImageFormat::Bmp,
       0xFF8000, 0},
      {"16-bit rgba png",
       Png16Rgba(24, 16,
                 [](int, std::vector<std::uint16_t>& row) {
                   for (std::size_t i = 0; i < row.size(); i += 4)
                     row[i] = row[i + 1] = row[i + 2] = 0xC0FF, row[i + 3] = 0xFFFF;
                 }),
       ImageFormat::Png, 0xC0C0C0, 1},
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
  for (const Bytes& bytes : {PngRgba(1, 1, {10, 20, 30, 255}), GifOnePixel(1, 1)}) {
    const DecodedImage image = Decode(bytes);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.pixels.size(), 1u);
  }
  EXPECT_EQ(Decode(PngRgba(1, 1, {10, 20, 30, 255})).pixels.at(0), 0x0A141Eu);
  EXPECT_EQ(Decode(GifOnePixel(1, 1)).pixels.at(0), 0xFF0000u);
}

TEST(ImageFile, ATopDownBmpIsTheSamePictureAsItsBottomUpTwin) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) rgb.insert(rgb.end(), {std::uint8_t(y * 16), std::uint8_t(x * 10), 0x55});
  const Bytes bottomUp = BmpRgb(24, 16, rgb);
  const DecodedImage expected = Decode(bottomUp), topDown = Decode(BmpTopDown(bottomUp));
  EXPECT_EQ(topDown.width, 24);
  EXPECT_EQ(topDown.height, 16);
  EXPECT_EQ(topDown.pixels, expected.pixels);
  EXPECT_EQ(topDown.pixels.at(0), 0x000055u);
}

// The first frame on its canvas: an interlaced frame's rows put back in
// order; outside the frame the file's background colour when it names
// one, else the background given, which also shows through a transparent
// index.
TEST(ImageFile, AGifsFirstFrameIsPlacedOnItsCanvas) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // Rows of index 1, 2, 3, 1, 2, ... of 3 pixels, 11 rows, in storing order.
  const auto rows = [](const std::vector<int>& order) {
    std::vector<int> indices;
    for (int y : order) indices.insert(indices.end(), 3, 1 + y % 3);
    return indices;
  };
  const std::vector<int> passes = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}, straight = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Bytes interlaced = GifStart(3, 11, palette), plain = interlaced;
  AppendGifFrame(interlaced, 0, 0, 3, 11, true, -1, rows(passes));
  AppendGifFrame(plain, 0, 0, 3, 11, false, -1, rows(straight));
  const DecodedImage a = Decode(interlaced), b = Decode(plain);
  EXPECT_EQ(a.pixels, b.pixels);
  ASSERT_EQ(a.pixels.size(), 33u);
  for (int y = 0; y < 11; ++y) EXPECT_EQ(a.pixels[std::size_t(y) * 3], palette[std::size_t(1 + y % 3)]) << y;

  // A 2 x 1 frame at (1, 1) of a 4 x 3 canvas: green, then the transparent index 3.
  for (int backgroundIndex : {0, 1}) {
    Bytes placed = GifStart(4, 3, palette, backgroundIndex);
    AppendGifFrame(placed, 1, 1, 2, 1, false, 3, {2, 3});
    const DecodedImage image = Decode(placed, 0xABCDEF);
    const std::uint32_t outside = backgroundIndex == 0 ? 0xABCDEF : 0xFF0000;
    EXPECT_EQ(image.pixels.at(0), outside) << backgroundIndex;
    EXPECT_EQ(image.pixels.at(5), 0x00FF00u) << backgroundIndex;
    EXPECT_EQ(image.pixels.at(6), 0xABCDEFu) << backgroundIndex;
    EXPECT_EQ(image.pixels.at(11), outside) << backgroundIndex;
  }
}

// The decoder walks every block of a scan's components, however little
// data the scan holds: the scans may walk the picture 10 times over in all.
// The repeated scan here is the last, of the brightness: 2/3 of the blocks.
TEST(ImageFile, JpegScansAreReadUpToTenPassesOverThePicture) {
  const Bytes progressive = JpegWritten(32, 32, Filled(32, 32, {10, 200, 30}), JpegKind::Progressive);
  ASSERT_LT(jpeg::kMaxPasses, 30);
  DecodedImage image;
  std::string error;
  // The usual scans and 5 more walk the picture about 8 times.
  EXPECT_TRUE(DecodeImage(RepeatLastScan(progressive, 5), 0, image, error)) << error;
  EXPECT_EQ(image.pixels.size(), 32u * 32u);
  image = {};
  EXPECT_FALSE(DecodeImage(RepeatLastScan(progressive, 30), 0, image, error));
  EXPECT_EQ(error, "the JPEG file has too many scans: more than 100, or more than 10 passes over the picture");
  EXPECT_TRUE(image.pixels.empty());
}

// gcc says a sanitizer is on by a macro, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELMARIN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KELMARIN_TEST_SANITIZED 1
#endif
#endif

// Decoding under a cap on the address space, in a child process: the
// pictures' pixels take 160 MB at 4 bytes each; the decoder may take little
// more. (Not under the sanitizers, whose shadow memory the cap would count.)
TEST(ImageFile, ALargePictureDecodesInBoundedMemory) {
#ifdef KELMARIN_TEST_SANITIZED
  GTEST_SKIP() << "the address space of a sanitized process is not its memory";
#else
  constexpr int kSide = 6324;  // 40 million pixels, nearly
  const Bytes png = Png16Rgba(kSide, kSide, [](int y, std::vector<std::uint16_t>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint16_t>((i / 256 + std::size_t(y)) * 97);
  });
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit cap{360u << 20, 360u << 20};
    setrlimit(RLIMIT_AS, &cap);
    DecodedImage image;
    std::string error;
    const bool decoded = DecodeImage(png, 0, image, error) && image.pixels.size() == std::size_t(kSide) * kSide;
    _exit(decoded ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the 16-bit RGBA PNG did not decode in 360 MB";
#endif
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
  const Bytes bmp = BmpRgb(24, 16, Filled(24, 16, {1, 2, 3}));
  const Bytes gif = GifFrames(24, 16, {0xFF0000}, {0});
  const auto cut = [](const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "not a PNG, GIF, JPEG or BMP picture"},
      {"text", Bytes(text.begin(), text.end()), "not a PNG, GIF, JPEG or BMP picture"},
      {"a screen file", PatternBytes(kScreenSize), "not a PNG, GIF, JPEG or BMP picture"},
      {"signature only", cut(png, 8), "the PNG file is damaged or cut short"},
      {"truncated png", cut(png, png.size() / 2), "the PNG file is damaged or cut short"},
      {"png without its end", cut(png, png.size() - 12), "the PNG file is damaged or cut short"},
      {"jpeg cut in its header", cut(jpeg, 200), "the JPEG file is damaged or cut short"},
      {"jpeg cut in its pixels", cut(jpeg, jpeg.size() / 2), "the JPEG file is damaged or cut short"},
      {"overfull huffman table", overfull, "the JPEG file is damaged or cut short"},
      // Its coefficients alone would take 216 MB besides the pixels.
      {"progressive jpeg over the budget",
       JpegClaiming(JpegWritten(16, 16, Filled(16, 16, {9, 9, 9}), JpegKind::ProgressiveFullColour), 6000, 6000),
       "the JPEG picture needs more than 300 MB of memory to decode"},
      {"bmp cut in its rows", cut(bmp, bmp.size() / 2), "the BMP file is damaged or cut short"},
      {"bmp of 70 bytes claiming 6000 x 6000", BmpClaiming(cut(bmp, 70), 6000, 6000),
       "the BMP file is damaged or cut short"},
      {"bmp header cut short", cut(bmp, 24), "the BMP file is damaged or cut short"},
      {"run-length bmp", BmpBuilt(4, 4, 8, 40, 1, {0}, Bytes(16, 0)),
       "the BMP file is compressed, which is not read; save it uncompressed"},
      {"gif cut in its codes", cut(gif, gif.size() / 2), "the GIF file is damaged or cut short"},
      {"gif of 35 bytes claiming 6000 x 6000", GifOnePixel(6000, 6000), "the GIF file is damaged or cut short"},
      {"gif header cut short", cut(gif, 8), "the GIF file is damaged or cut short"},
      // Refused on its header: it holds no pixels to decode.
      {"huge", PngHeaderOnly(30000, 30000),
       "the picture is 30000 x 30000 pixels; pictures of up to 40 million pixels are read"},
      {"huge gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x30, 0x75, 0, 0, 0},
       "the picture is 30000 x 30000 pixels; pictures of up to 40 million pixels are read"},
      {"huge top-down bmp", BmpClaiming(bmp, 8000, std::uint32_t(-6000)),
       "the picture is 8000 x 6000 pixels; pictures of up to 40 million pixels are read"},
  };
  for (const Case& c : cases) {
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, 0, image, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

}  // namespace
}  // namespace kelmarin
