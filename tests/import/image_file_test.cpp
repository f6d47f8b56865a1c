// The picture reader: each format recognised by content and decoded, and
// each kind of bad input refused with its own reason and no pixels.
#include "import/image_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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

// A file the reader must refuse, and the reason it must give.
struct Refusal {
  const char* name;
  Bytes bytes;
  const char* reason;
};

void ExpectRefused(std::span<const Refusal> cases) {
  for (const Refusal& c : cases) {
    DecodedImage image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, 0, image, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_TRUE(image.pixels.empty()) << c.name;
  }
}

// Samples of one colour for every pixel: grey (one sample) or RGB.
std::vector<std::uint16_t> Samples(int width, int height, std::initializer_list<std::uint16_t> pixel) {
  std::vector<std::uint16_t> out;
  for (int i = 0; i < width * height; ++i) out.insert(out.end(), pixel);
  return out;
}

Bytes Bytes16(const std::vector<std::uint16_t>& values, bool bigEndian) {
  Bytes out;
  for (std::uint16_t v : values)
    bigEndian ? out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)})
              : out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  return out;
}

TiffLayout RgbTiff(int width, int height, std::initializer_list<std::uint8_t> pixel) {
  TiffLayout layout;
  layout.width = width;
  layout.height = height;
  layout.data = Filled(width, height, pixel);
  return layout;
}

TEST(ImageFile, EachFormatIsRecognisedByItsContentAndDecoded) {
  TiffLayout grey16;  // big-endian, 16 bits of grey, strips of 5 rows
  grey16.width = 24, grey16.height = 16, grey16.samplesPerPixel = 1, grey16.bitsPerSample = 16;
  grey16.photometric = 1, grey16.bigEndian = true, grey16.rowsPerStrip = 5;
  grey16.data = Bytes16(std::vector<std::uint16_t>(24 * 16, 0x8080), true);
  TiffLayout palette;  // 4 bits through a colour map of 16 entries
  palette.width = 24, palette.height = 16, palette.samplesPerPixel = 1, palette.bitsPerSample = 4;
  palette.photometric = 3, palette.data = Bytes(24 * 16 / 2, 0x22);
  palette.colourMap.assign(48, 0);
  palette.colourMap[2] = 0xFFFF, palette.colourMap[16 + 2] = 0x8080;  // entry 2: red 255, green 128, blue 0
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
      {"binary ppm", Netpbm("P6", 24, 16, 255, Samples(24, 16, {255, 128, 0})), ImageFormat::Ppm, 0xFF8000, 0},
      {"text ppm", Netpbm("P3", 24, 16, 255, Samples(24, 16, {255, 128, 0})), ImageFormat::Ppm, 0xFF8000, 0},
      // Samples scaled to 8 bits from any maximum: 1000 of 1000 is full.
      {"16-bit ppm", Netpbm("P6", 24, 16, 1000, Samples(24, 16, {1000, 502, 0})), ImageFormat::Ppm, 0xFF8000, 0},
      {"binary pgm", Netpbm("P5", 24, 16, 255, Samples(24, 16, {0x80})), ImageFormat::Pgm, 0x808080, 0},
      {"text pgm of maximum 15", Netpbm("P2", 24, 16, 15, Samples(24, 16, {5})), ImageFormat::Pgm, 0x555555, 0},
      {"rgb tiff", TiffBuilt(RgbTiff(24, 16, {255, 128, 0})), ImageFormat::Tiff, 0xFF8000, 0},
      {"16-bit grey big-endian tiff", TiffBuilt(grey16), ImageFormat::Tiff, 0x808080, 0},
      {"palette tiff", TiffBuilt(palette), ImageFormat::Tiff, 0xFF8000, 0},
      {"lossless webp", WebpLossless(24, 16, Filled(24, 16, {255, 128, 0, 255})), ImageFormat::Webp, 0xFF8000, 0},
      {"lossy webp", WebpLossy(24, 16, Filled(24, 16, {255, 128, 0})), ImageFormat::Webp, 0xFF8000, 8},
      // An animation gives its first frame.
      {"animated webp", WebpAnimated(24, 16, {0x00FF00, 0x0000FF}), ImageFormat::Webp, 0x00FF00, 0},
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
  const Refusal cases[] = {
      {"empty", {}, "not a PNG, GIF, JPEG, BMP, PPM, PGM, TIFF or WebP picture"},
      {"text", Bytes(text.begin(), text.end()), "not a PNG, GIF, JPEG, BMP, PPM, PGM, TIFF or WebP picture"},
      {"a screen file", PatternBytes(kScreenSize), "not a PNG, GIF, JPEG, BMP, PPM, PGM, TIFF or WebP picture"},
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
  ExpectRefused(cases);
}

// A gradient in each of the formats added to the first ones: the rows'
// order and each pixel's place in its row.
TEST(ImageFile, PpmPgmTiffAndWebpKeepEveryPixelInPlace) {
  std::vector<std::uint8_t> rgb, rgba;
  std::vector<std::uint16_t> samples;
  std::vector<std::uint32_t> want;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 5; ++x) {
      const std::uint8_t r = std::uint8_t(x * 50), g = std::uint8_t(y * 40), b = std::uint8_t(x * y);
      rgb.insert(rgb.end(), {r, g, b});
      rgba.insert(rgba.end(), {r, g, b, 255});
      samples.insert(samples.end(), {r, g, b});
      want.push_back(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
    }
  TiffLayout gradient = RgbTiff(5, 7, {});
  gradient.data = rgb;
  gradient.rowsPerStrip = 3;
  for (const Bytes& bytes : {Netpbm("P6", 5, 7, 255, samples), Netpbm("P3", 5, 7, 255, samples), TiffBuilt(gradient),
                             WebpLossless(5, 7, rgba)})
    EXPECT_EQ(Decode(bytes).pixels, want) << ImageFormatName(*DetectImageFormat(bytes));
}

// TIFF's alpha, multiplied in or not, and WebP's, laid over the background
// as PNG's is: opaque red, fully transparent, half-covering white.
TEST(ImageFile, TiffAndWebpTransparencyIsLaidOverTheBackground) {
  const std::vector<std::uint8_t> straight = {255, 0, 0, 255, 9, 9, 9, 0, 255, 255, 255, 128};
  TiffLayout unassociated;
  unassociated.width = 3, unassociated.samplesPerPixel = 4, unassociated.extraSample = 2;
  unassociated.data = straight;
  TiffLayout associated = unassociated;
  associated.extraSample = 1;
  associated.data = {255, 0, 0, 255, 0, 0, 0, 0, 128, 128, 128, 128};
  for (const Bytes& bytes : {TiffBuilt(unassociated), TiffBuilt(associated), WebpLossless(3, 1, straight)}) {
    const DecodedImage image = Decode(bytes, 0x0000FF);
    const char* name = ImageFormatName(*DetectImageFormat(bytes));
    ASSERT_EQ(image.pixels.size(), 3u) << name;
    EXPECT_EQ(image.pixels[0], 0xFF0000u) << name;
    EXPECT_EQ(image.pixels[1], 0x0000FFu) << name;
    ExpectColour(image.pixels[2], 0x8080FF, 1, name);
  }
}

TEST(ImageFile, BadPpmPgmTiffAndWebpAreRefusedWithTheirReason) {
  const auto cut = [](const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
  };
  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const Bytes ppm = Netpbm("P6", 24, 16, 255, Samples(24, 16, {1, 2, 3}));
  const Bytes plain = Netpbm("P3", 24, 16, 255, Samples(24, 16, {1, 2, 3}));
  const Bytes tiff = TiffBuilt(RgbTiff(24, 16, {1, 2, 3}));
  TiffLayout stripsPastTheEnd = RgbTiff(24, 16, {1, 2, 3});
  stripsPastTheEnd.data.resize(100);  // the strip's byte count still says 24 x 16 x 3
  stripsPastTheEnd.rowsPerStrip = 16;
  TiffLayout huge = RgbTiff(1, 1, {1, 2, 3});
  huge.width = 8000, huge.height = 6000;
  TiffLayout twoColours = RgbTiff(4, 4, {1, 2, 3});
  twoColours.samplesPerPixel = 2;  // RGB of two samples is no picture libtiff reads
  // One strip of 6000 x 6000 16-bit RGBA, 288 MB to hold decoded besides
  // the pixels, packed in runs of 128 zeros (PackBits: -127, then the byte).
  TiffLayout overBudget = RgbTiff(1, 1, {1, 2, 3});
  overBudget.width = overBudget.height = 6000;
  overBudget.samplesPerPixel = 4, overBudget.bitsPerSample = 16, overBudget.extraSample = 2;
  overBudget.compression = 32773;
  overBudget.data.clear();
  for (std::size_t run = 0; run < 6000u * 6000u * 8u / 128u; ++run)
    overBudget.data.insert(overBudget.data.end(), {0x81, 0});
  const Bytes webp = WebpLossless(24, 16, Filled(24, 16, {1, 2, 3, 255}));
  // VP8L's header after its signature byte: 14 bits of width - 1, 14 of height - 1.
  const auto claiming = [&webp](std::uint32_t width, std::uint32_t height) {
    Bytes claimed = webp;
    const std::uint32_t sides = (width - 1) | (height - 1) << 14;
    for (int i = 0; i < 3; ++i) claimed[21 + std::size_t(i)] = std::uint8_t(sides >> (8 * i));
    claimed[24] = std::uint8_t((claimed[24] & 0xF0) | ((sides >> 24) & 0x0F));
    return claimed;
  };
  // The animation's canvas in its VP8X chunk: 24 bits each of width - 1 and height - 1.
  Bytes bigAnimation = WebpAnimated(4, 4, {0xFF0000, 0x00FF00});
  for (int i = 0; i < 6; ++i) bigAnimation[24 + std::size_t(i)] = std::uint8_t((6299u >> (8 * (i % 3))) & 0xFF);
  const Refusal cases[] = {
      {"ppm cut in its samples", cut(ppm, ppm.size() - 1), "the PPM file is damaged or cut short"},
      {"text ppm cut in its samples", cut(plain, plain.size() / 2), "the PPM file is damaged or cut short"},
      {"ppm header cut short", text("P6\n24 16\n"), "the PPM file is damaged or cut short"},
      {"pgm of maximum 0", text("P5 2 2 0\n\1\1\1\1"), "the PGM file is damaged or cut short"},
      {"pgm of maximum 65536", text("P5 1 1 65536\n\1\1"), "the PGM file is damaged or cut short"},
      {"pgm with a sample over its maximum", text("P2 2 1 7 3 8"), "the PGM file is damaged or cut short"},
      {"text pgm with a letter among its samples", text("P2 2 1 7 3 x"), "the PGM file is damaged or cut short"},
      {"pgm width with a letter", text("P5 2x 1 255\n\1\1"), "the PGM file is damaged or cut short"},
      {"pgm width over 32 bits", text("P5 99999999999 1 255\n\1"), "the PGM file is damaged or cut short"},
      {"pgm of no pixels", text("P5 0 4 255\n"),
       "the picture is 0 x 4 pixels; pictures of up to 40 million pixels are read"},
      {"huge ppm", text("P6 8000 6000 255\n\1\2\3"),
       "the picture is 8000 x 6000 pixels; pictures of up to 40 million pixels are read"},
      {"tiff header alone", cut(tiff, 8), "the TIFF file is damaged or cut short"},
      {"tiff cut in its directory", cut(tiff, tiff.size() - 20), "the TIFF file is damaged or cut short"},
      {"tiff strips past the end", TiffBuilt(stripsPastTheEnd), "the TIFF file is damaged or cut short"},
      {"huge tiff", TiffBuilt(huge), "the picture is 8000 x 6000 pixels; pictures of up to 40 million pixels are read"},
      {"tiff of two-sample rgb", TiffBuilt(twoColours),
       "the TIFF file holds a kind of picture that is not read, such as one of floating-point samples"},
      {"tiff over the budget", TiffBuilt(overBudget), "the TIFF picture needs more than 300 MB of memory to decode"},
      {"webp cut in its data", cut(webp, webp.size() - 4), "the WebP file is damaged or cut short"},
      {"webp header alone", cut(webp, 16), "the WebP file is damaged or cut short"},
      {"huge webp", claiming(8000, 6000),
       "the picture is 8000 x 6000 pixels; pictures of up to 40 million pixels are read"},
      // 39.7 million pixels, which the library holds once more as it decodes them.
      {"lossless webp over the budget", claiming(6300, 6300),
       "the WebP picture needs more than 300 MB of memory to decode"},
      {"animated webp over the budget", bigAnimation, "the WebP picture needs more than 300 MB of memory to decode"},
  };
  ExpectRefused(cases);
}

// Two letters and a blank are not enough to call text a PPM or PGM.
TEST(ImageFile, TextThatOnlyStartsLikeAPpmIsNotOne) {
  for (const char* start : {"P6 is a word", "P5\tx", "P3", "P7 332\n", "RIFF\0\0\0\0WAVE"}) {
    const std::string s(start, std::strlen(start) + (start[0] == 'R' ? 8 : 0));
    EXPECT_FALSE(DetectImageFormat(Bytes(s.begin(), s.end()))) << start;
  }
}

}  // namespace
}  // namespace kelmarin
