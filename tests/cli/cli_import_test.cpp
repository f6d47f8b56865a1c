// import: pictures in, screens out as the importer makes them, from files
// and standard input, into a file or a folder; bad pictures one line each.
#include "cli_runner.h"
#include "display/picture.h"
#include "import/image_file.h"
#include "import/image_fixtures.h"
#include "import/screen_import.h"

namespace kelmarin::testing {
namespace {

// The screen drawn by the program as a PNG, at a scale.
Bytes ScreenPng(const ScreenImage& screen, int scale) {
  PictureWork work;
  Canvas canvas;
  RenderPicture(screen, {PictureView::Normal, scale, false, 0}, work, canvas);
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t c : canvas.pixels)
    rgba.insert(rgba.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255});
  return PngRgba(canvas.width, canvas.height, rgba);
}

std::vector<std::uint32_t> ColoursOf(const ScreenImage& screen) {
  std::vector<std::uint32_t> colours;
  ScreenColours(screen, colours);
  return colours;
}

// A photo-like picture: smooth colour with a few sharp shapes, not 4:3.
Bytes PhotoPng(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool disc = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) < height * height / 9;
      rgba.insert(rgba.end(), {std::uint8_t(disc ? 230 : x * 255 / width), std::uint8_t(y * 255 / height),
                               std::uint8_t(disc ? 40 : 128 + x % 64), 255});
    }
  return PngRgba(width, height, rgba);
}

TEST(CliImport, ARenderedScreenComesBackAsAPlainOrHobetaFile) {
  TempDir dir;
  const ScreenImage original = PatternScreen(9);
  WriteBytes(dir.file("title.png"), ScreenPng(original, 2));
  const CliResult plain = RunCli({"import", dir.file("title.png"), "-o", dir.file("title.scr")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  const Bytes scr = ReadBytes(dir.file("title.scr"));
  ASSERT_EQ(scr.size(), kScreenSize);
  EXPECT_EQ(ColoursOf(ToScreen(scr)), ColoursOf(original));

  const CliResult hobeta = RunCli({"import", dir.file("title.png"), "-o", dir.file("title.$c")});
  ASSERT_EQ(hobeta.status, 0) << hobeta.err;
  const Bytes h = ReadBytes(dir.file("title.$c"));
  ASSERT_EQ(h.size(), 17 + kScreenSize);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 9), "title   C");
  EXPECT_EQ(Bytes(h.begin() + 17, h.end()), scr);
}

TEST(CliImport, TheOptionsReachTheImporter) {
  TempDir dir;
  const Bytes png = PhotoPng(300, 140);
  WriteBytes(dir.file("photo.png"), png);
  DecodedImage image;
  std::string error;
  struct Case {
    std::vector<std::string> args;
    ImportOptions options;
  };
  const std::uint32_t blue = 0x00007F;
  ImportOptions stucki, ordered4, adjusted, atkinson, sierra, jarvis;
  stucki.dither = ImportDither::Stucki;
  stucki.strength = 60;
  ordered4.dither = ImportDither::Ordered4;
  ordered4.palette = LevelPalette(215);
  ordered4.border = 0xD70000;  // red, the border, in the palette
  adjusted.adjust = {.brightness = 20, .contrast = -10, .gamma = 1.5, .saturation = 150, .sharpen = 50};
  atkinson.dither = ImportDither::Atkinson;
  sierra.dither = ImportDither::SierraLite;
  jarvis.dither = ImportDither::Jarvis;
  const Case cases[] = {
      {{}, {}},
      // Neutral values written out are no options at all.
      {{"--brightness", "0", "--contrast", "0", "--gamma", "1", "--saturation", "100", "--sharpen", "0", "--strength",
        "100", "--palette", "editor"},
       {}},
      {{"--dither", "stucki", "--strength", "60"}, stucki},
      {{"--dither", "ordered4", "--palette", "emulator", "--border", "2"}, ordered4},
      {{"--brightness", "20", "--contrast", "-10", "--gamma", "1.5", "--saturation", "150", "--sharpen", "50"},
       adjusted},
      {{"--dither", "atkinson"}, atkinson},
      {{"--dither", "sierra-lite"}, sierra},
      {{"--dither", "jarvis"}, jarvis},
      {{"--fit", "fill", "--dither", "ordered", "--metric", "rgb", "--bright", "off"},
       {ImportFit::Fill, ImportDither::Ordered, ImportMetric::Rgb, ImportBright::Off, 0}},
      {{"--fit", "stretch", "--dither", "diffusion", "--bright", "on"},
       {ImportFit::Stretch, ImportDither::Diffusion, ImportMetric::Perceptual, ImportBright::On, 0}},
      {{"--border", "1", "--metric", "rgb"},
       {ImportFit::Fit, ImportDither::None, ImportMetric::Rgb, ImportBright::PerCell, blue}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"import", dir.file("photo.png"), "-o", dir.file("out.scr")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(DecodeImage(png, c.options.border, image, error));
    ImportWork work;
    ScreenImage expected{};
    ASSERT_TRUE(ImportPicture(image.pixels.data(), image.width, image.height, c.options, work, expected, error));
    EXPECT_EQ(ToScreen(ReadBytes(dir.file("out.scr"))), expected) << ::testing::PrintToString(c.args);
  }
}

// render --palette draws the screen in the palette's colours, and import
// with the same palette gives the screen's colours back, in every palette.
TEST(CliImport, AScreenRenderedInAPaletteComesBackInThatPalette) {
  TempDir dir;
  ScreenImage original = PatternScreen(4);
  for (std::size_t i = 0; i < kAttributeSize; ++i) original[kAttributeStart + i] = std::uint8_t(i * 29 % 128);
  WriteBytes(dir.file("s.scr"), ToBytes(original));
  for (const char* name : {"editor", "preview", "emulator",
                           "080808,000090,900000,900090,009000,009090,909000,909090,0000f8,f80000,f800f8,00f800,"
                           "00f8f8,f8f800,f8f8f8"}) {
    SCOPED_TRACE(name);
    ScreenPalette palette{};
    std::string error;
    ASSERT_TRUE(ParsePalette(name, palette, error));
    std::vector<std::uint32_t> colours;
    ScreenColours(original, colours, palette);
    const CliResult drawn =
        RunCli({"render", dir.file("s.scr"), "-o", dir.file("s.png"), "--scale", "1", "--palette", name});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    DecodedImage png;
    ASSERT_TRUE(DecodeImage(ReadBytes(dir.file("s.png")), 0, png, error)) << error;
    EXPECT_EQ(png.pixels, colours);
    for (const char* dither : {"none", "diffusion", "ordered"}) {
      const CliResult back =
          RunCli({"import", dir.file("s.png"), "-o", dir.file("back.scr"), "--palette", name, "--dither", dither});
      ASSERT_EQ(back.status, 0) << back.err;
      std::vector<std::uint32_t> again;
      ScreenColours(ToScreen(ReadBytes(dir.file("back.scr"))), again, palette);
      EXPECT_EQ(again, colours) << dither;
    }
  }
}

TEST(CliImport, StandardInputAndManyPicturesIntoAFolder) {
  TempDir dir;
  const ScreenImage a = PatternScreen(1), b = PatternScreen(2);
  WriteBytes(dir.file("a.png"), ScreenPng(a, 1));
  WriteBytes(dir.file("b.pic"), ScreenPng(b, 3));  // recognised by content, not by name
  const CliResult piped = RunCli({"import", "-", "-o", dir.file("piped.scr")}, dir.file("a.png"));
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ColoursOf(ToScreen(ReadBytes(dir.file("piped.scr")))), ColoursOf(a));

  const CliResult many =
      RunCli({"import", dir.file("a.png"), "-", dir.file("b.pic"), "-o", dir.file("out"), "--to", "hobeta"},
             dir.file("b.pic"));
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(FolderListing(dir.path() / "out"), (std::vector<std::string>{"a.$c", "b.$c", "stdin.$c"}));
  EXPECT_EQ(ColoursOf(ToScreen(ReadBytes(dir.file("out/b.$c")), 17)), ColoursOf(b));
  EXPECT_EQ(ColoursOf(ToScreen(ReadBytes(dir.file("out/stdin.$c")), 17)), ColoursOf(b));
}

TEST(CliImport, DashAfterOWritesTheScreenToStandardOutput) {
  TempDir dir;
  const ScreenImage a = PatternScreen(3);
  WriteBytes(dir.file("a.png"), ScreenPng(a, 2));
  WriteBytes(dir.file("cut.png"), Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
  // import - -o - | ...: a plain screen, as into a folder without --to.
  const CliResult plain = RunCli({"import", "-", "-o", "-"}, dir.file("a.png"));
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(plain.out.size(), kScreenSize);
  EXPECT_EQ(ColoursOf(ToScreen(Bytes(plain.out.begin(), plain.out.end()))), ColoursOf(a));
  // A Hobeta file is named after the picture, or "stdin" for standard input.
  const struct {
    std::string input;
    std::string header;
  } named[] = {{dir.file("a.png"), "a       C"}, {"-", "stdin   C"}};
  for (const auto& c : named) {
    const CliResult hobeta = RunCli({"import", c.input, "-o", "-", "--to", "hobeta"}, dir.file("a.png"));
    ASSERT_EQ(hobeta.status, 0) << hobeta.err;
    ASSERT_EQ(hobeta.out.size(), kScreenSize + 17);
    EXPECT_EQ(hobeta.out.substr(0, 9), c.header);
    EXPECT_EQ(ColoursOf(ToScreen(Bytes(hobeta.out.begin() + 17, hobeta.out.end()))), ColoursOf(a));
  }
  // A bad picture on standard input is one line against "-", and nothing goes out.
  const CliResult bad = RunCli({"import", "-", "-o", "-"}, dir.file("cut.png"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.errLines(), 1);
  EXPECT_NE(bad.err.find("kelmarin-cli: -: the PNG file is damaged or cut short"), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.empty());
  // Several pictures cannot share standard output.
  const CliResult several = RunCli({"import", dir.file("a.png"), dir.file("a.png"), "-o", "-"});
  EXPECT_EQ(several.status, 2);
  EXPECT_TRUE(several.out.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// The screen as its colours would be photographed: each pixel's RGB.
std::vector<std::uint8_t> ScreenRgb(const ScreenImage& screen, int channels) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t c : ColoursOf(screen)) {
    out.insert(out.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    if (channels == 4) out.push_back(255);
  }
  return out;
}

// One call over a screen drawn into each format the reader takes besides
// PNG: every one comes back as the screen, named after its file.
TEST(CliImport, PpmTiffAndWebpPicturesComeBackAsTheScreenTheyShow) {
  TempDir dir;
  const ScreenImage original = PatternScreen(4);
  const std::vector<std::uint8_t> rgb = ScreenRgb(original, 3);
  TiffLayout tiff;
  tiff.width = 256, tiff.height = 192, tiff.rowsPerStrip = 16, tiff.bigEndian = true, tiff.data = rgb;
  WriteBytes(dir.file("p.ppm"), Netpbm("P6", 256, 192, 255, std::vector<std::uint16_t>(rgb.begin(), rgb.end())));
  WriteBytes(dir.file("t.tif"), TiffBuilt(tiff));
  WriteBytes(dir.file("w.webp"), WebpLossless(256, 192, ScreenRgb(original, 4)));
  // A grey picture: the ink and paper of each cell are greys.
  std::vector<std::uint16_t> grey(256 * 192);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = (i / 256 / 8 + i % 256 / 8) % 2 ? 0xFFFF : 0;
  WriteBytes(dir.file("g.pgm"), Netpbm("P5", 256, 192, 65535, grey));
  const CliResult r = RunCli(
      {"import", dir.file("p.ppm"), dir.file("t.tif"), dir.file("w.webp"), dir.file("g.pgm"), "-o", dir.file("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FolderListing(dir.path() / "out"), (std::vector<std::string>{"g.scr", "p.scr", "t.scr", "w.scr"}));
  for (const char* name : {"p.scr", "t.scr", "w.scr"})
    EXPECT_EQ(ColoursOf(ToScreen(ReadBytes((dir.path() / "out" / name).string()))), ColoursOf(original)) << name;
  const std::vector<std::uint32_t> greys = ColoursOf(ToScreen(ReadBytes((dir.path() / "out" / "g.scr").string())));
  for (std::size_t i = 0; i < grey.size(); i += 97) EXPECT_EQ(greys[i], grey[i] ? 0xFFFFFFu : 0u) << i;
}

TEST(CliImport, EachBadPictureFailsOnOneLineAndTheOthersAreStillDone) {
  TempDir dir;
  const Bytes good = PhotoPng(64, 48);
  std::vector<std::uint8_t> noise(64 * 48 * 3);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 131 % 251);
  const Bytes jpeg = JpegRgb(64, 48, noise);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"text.png", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a PNG, GIF, JPEG, BMP, PPM, PGM, TIFF or WebP picture"},
      {"screen.scr", ToBytes(PatternScreen(5)), "not a PNG, GIF, JPEG, BMP, PPM, PGM, TIFF or WebP picture"},
      {"cut.png", Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)),
       "the PNG file is damaged or cut short"},
      {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)),
       "the JPEG file is damaged or cut short"},
      {"huge.png", PngHeaderOnly(30000, 30000),
       "the picture is 30000 x 30000 pixels; pictures of up to 40 million pixels are read"},
      {"cut.ppm", Netpbm("P6", 4, 4, 255, std::vector<std::uint16_t>(47, 9)), "the PPM file is damaged or cut short"},
      {"cut.tif", Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 12, 0}, "the TIFF file is damaged or cut short"},
      {"cut.webp", Bytes{'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'},
       "the WebP file is damaged or cut short"},
  };
  std::vector<std::string> args{"import"};
  for (const Case& c : cases) {
    WriteBytes(dir.file(c.name), c.bytes);
    args.push_back(dir.file(c.name));
  }
  WriteBytes(dir.file("fine.png"), good);
  args.push_back(dir.file("fine.png"));
  args.push_back(dir.file("missing.png"));
  args.insert(args.end(), {"-o", dir.file("out")});
  const CliResult r = RunCli(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errLines(), int(cases.size()) + 1) << r.err;
  for (const Case& c : cases)
    EXPECT_NE(r.err.find("kelmarin-cli: " + dir.file(c.name) + ": " + c.reason), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.file("missing.png") + ": no such file"), std::string::npos) << r.err;
  EXPECT_EQ(FolderListing(dir.path() / "out"), std::vector<std::string>{"fine.scr"});

  // Alone, a bad picture writes nothing.
  const CliResult one = RunCli({"import", dir.file("cut.png"), "-o", dir.file("one.scr")});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.errLines(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("one.scr")));
}

TEST(CliImport, UsageErrorsWriteNothing) {
  TempDir dir;
  WriteBytes(dir.file("p.png"), PhotoPng(20, 20));
  WriteBytes(dir.file("q.png"), PhotoPng(20, 20));
  WriteBytes(dir.file("taken"), {1, 2, 3});
  const std::vector<std::vector<std::string>> cases = {
      {"import", dir.file("p.png")},                                                // no -o
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--dither", "noise"},  // unknown value
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--border", "8"},
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--palette", "vivid"},
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--palette", "000000,111111"},
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--strength", "101"},
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--gamma", "0"},
      {"import", dir.file("p.png"), "-o", dir.file("x.scr"), "--saturation", "-1"},
      {"render", dir.file("taken"), "-o", dir.file("x.png"), "--palette", "vivid"},
      {"import", dir.file("p.png"), "-o", dir.file("x.png")},                     // no screen format
      {"import", "-", "-", "-o", dir.file("both")},                               // standard input twice
      {"import", dir.file("p.png"), dir.file("q.png"), "-o", dir.file("taken")},  // a file for several
  };
  for (const auto& args : cases) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args) << r.err;
  }
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"p.png", "q.png", "taken"}));
}

}  // namespace
}  // namespace kelmarin::testing
