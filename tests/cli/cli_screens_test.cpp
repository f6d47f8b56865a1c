// render, convert and apply: the files they write, compared with what the
// core's own functions make of the same screens.
#include <cstdlib>
#include <sstream>

#include "cli_runner.h"
#include "display/picture.h"
#include "display/render.h"
#include "ops/bitmap.h"
#include "ops/byte_ops.h"
#include "ops/optimize.h"
#include "png_decode.h"
#include "support/trd_fixture.h"

namespace kelmarin::testing {
namespace {

const Bytes kPicHeader{112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151};

Bytes HobetaFile(const Bytes& header, const ScreenImage& screen) {
  Bytes bytes = header;
  bytes.insert(bytes.end(), screen.begin(), screen.end());
  return bytes;
}

struct EditorCanvases {
  Canvas bitmap{kEditorCanvasWidth, kEditorCanvasHeight, 0};
  Canvas colour{kEditorCanvasWidth, kEditorCanvasHeight, 0};
};

EditorCanvases EditorViews(const ScreenImage& screen, ViewMode mode, bool grid) {
  EditorCanvases c;
  RenderEditorViews(screen, mode, grid, -1, -1, c.bitmap, c.colour);
  return c;
}

// The PNG's pixels as 0xFFRRGGBB, row after row; empty when it does not load.
std::vector<std::uint32_t> PngPixels(const std::string& path, int& width, int& height) {
  const DecodedPng png = DecodePngFile(path);
  width = png.width;
  height = png.height;
  return png.pixels;
}

TEST(CliRender, PngIsTheEditorsCanvasInEveryViewWithAndWithoutGrid) {
  TempDir dir;
  const ScreenImage screen = PatternScreen(5);
  WriteBytes(dir.file("pic.scr"), ToBytes(screen));
  struct Case {
    const char* view;
    ViewMode mode;
    bool bitmap;
  };
  for (const Case c : {Case{"normal", ViewMode::Normal, false}, Case{"ink", ViewMode::Ink, false},
                       Case{"paper", ViewMode::Paper, false}, Case{"bitmap", ViewMode::Normal, true}}) {
    for (bool grid : {false, true}) {
      const std::string png = dir.file(std::string(c.view) + (grid ? "-grid" : "") + ".png");
      std::vector<std::string> args{"render", dir.file("pic.scr"), "-o", png, "--view", c.view};
      if (grid) args.push_back("--grid");
      const CliResult r = RunCli(args);
      ASSERT_EQ(r.status, 0) << r.err;
      int w = 0, h = 0;
      const std::vector<std::uint32_t> pixels = PngPixels(png, w, h);
      const EditorCanvases editor = EditorViews(screen, c.mode, grid);
      EXPECT_EQ(w, 512);
      EXPECT_EQ(h, 384);
      EXPECT_EQ(pixels, (c.bitmap ? editor.bitmap : editor.colour).pixels) << c.view << " grid " << grid;
    }
  }
}

// Every view at every scale, with and without the grid: the PNG holds the
// renderer's picture pixel for pixel, as a 4-bit palette image.
TEST(CliRender, EveryViewAndScaleIsTheRenderersPictureInAFourBitPalette) {
  TempDir dir;
  ScreenImage screen = PatternScreen(13);
  screen[kAttributeStart] = 0xC7;  // a bright flashing cell among the pattern's
  WriteBytes(dir.file("pic.scr"), ToBytes(screen));
  const std::pair<const char*, PictureView> views[] = {{"normal", PictureView::Normal},
                                                       {"ink", PictureView::Ink},
                                                       {"paper", PictureView::Paper},
                                                       {"bitmap", PictureView::Bitmap}};
  PictureWork work;
  Canvas expected;
  for (const auto& [name, view] : views) {
    for (int scale = kMinPictureScale; scale <= kMaxPictureScale; ++scale) {
      for (const bool grid : {false, true}) {
        const std::string png = dir.file("out.png");
        std::vector<std::string> args{"render",  dir.file("pic.scr"),  "-o", png, "--view", name,
                                      "--scale", std::to_string(scale)};
        if (grid) args.push_back("--grid");
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const DecodedPng decoded = DecodePngFile(png);
        ASSERT_TRUE(decoded.ok) << name << " " << scale;
        RenderPicture(screen, PictureOptions{view, scale, grid, 0}, work, expected);
        EXPECT_EQ(decoded.width, expected.width);
        EXPECT_EQ(decoded.height, expected.height);
        EXPECT_EQ(decoded.pixels, expected.pixels) << name << " scale " << scale << " grid " << grid;
        EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_PALETTE) << name << " " << scale;
        EXPECT_EQ(decoded.bitDepth, 4) << name << " " << scale;
      }
    }
  }
}

TEST(CliRender, ScalesFlashPhaseAndEntriesOfImages) {
  TempDir dir;
  ScreenImage screen = PatternScreen(6);
  WriteBytes(dir.file("pic.scr"), ToBytes(screen));
  WriteBytes(dir.file("disk.trd"), ThreeFileTrdImage(ToBytes(screen)));
  const EditorCanvases editor = EditorViews(screen, ViewMode::Normal, false);
  for (int scale : {1, 3}) {
    const std::string png = dir.file("s" + std::to_string(scale) + ".png");
    ASSERT_EQ(RunCli({"render", dir.file("pic.scr"), "-o", png, "--scale", std::to_string(scale)}).status, 0);
    int w = 0, h = 0;
    const std::vector<std::uint32_t> pixels = PngPixels(png, w, h);
    ASSERT_EQ(w, 256 * scale);
    ASSERT_EQ(h, 192 * scale);
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 5)
        ASSERT_EQ(pixels[std::size_t(y) * w + x], editor.colour.at(x / scale * 2, y / scale * 2)) << x << "," << y;
  }

  // Phase 1 is the editor's picture of the screen whose flashing cells have ink and paper exchanged.
  ScreenImage swapped = screen;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i)
    if (swapped[i] & 0x80) swapped[i] = SwapInkPaper(swapped[i]);
  ASSERT_EQ(RunCli({"render", dir.file("pic.scr"), "-o", dir.file("f1.png"), "--flash-phase", "1"}).status, 0);
  int w = 0, h = 0;
  EXPECT_EQ(PngPixels(dir.file("f1.png"), w, h), EditorViews(swapped, ViewMode::Normal, false).colour.pixels);

  ASSERT_EQ(RunCli({"render", dir.file("disk.trd") + ":pic.C", "-o", dir.file("entry.png")}).status, 0);
  EXPECT_EQ(PngPixels(dir.file("entry.png"), w, h), editor.colour.pixels);
}

// A GIF as Debian's Python imaging library shows it: each frame's pixels as
// 0xFFRRGGBB, the delays and the loop count (-1 without a loop block).
struct ShownGif {
  int width = 0;
  int height = 0;
  int loop = -1;
  std::vector<int> durations;
  std::vector<std::vector<std::uint32_t>> frames;
};

// Decodes every GIF of paths in one run of the script; false when Python
// or its imaging library is missing.
bool DecodeGifs(const std::vector<std::string>& paths, std::vector<ShownGif>& gifs) {
  std::string command = "/usr/bin/python3 '" KELMARIN_GIF_FRAMES_SCRIPT "'";
  for (const std::string& path : paths) command += " '" + path + "'";
  if (std::system(command.c_str()) != 0) return false;
  gifs.clear();
  for (const std::string& path : paths) {
    const Bytes bytes = ReadBytes(path + ".frames");
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t('\n'));
    std::istringstream head(std::string(bytes.begin(), end));
    ShownGif gif;
    int count = 0;
    head >> count >> gif.width >> gif.height >> gif.loop;
    for (int duration = 0; head >> duration;) gif.durations.push_back(duration);
    const std::size_t size = std::size_t(gif.width) * std::size_t(gif.height);
    auto at = end + 1;
    for (int i = 0; i < count && std::size_t(bytes.end() - at) >= 3 * size; ++i) {
      std::vector<std::uint32_t> pixels(size);
      for (std::uint32_t& p : pixels) {
        p = 0xFF000000u | std::uint32_t(at[0]) << 16 | std::uint32_t(at[1]) << 8 | at[2];
        at += 3;
      }
      gif.frames.push_back(std::move(pixels));
    }
    gifs.push_back(std::move(gif));
  }
  return true;
}

bool PythonImagingPresent() { return std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0; }

// Both frames of the animated GIF are the renderer's two phases pixel for
// pixel, in every view, at small and large scales, with and without the
// grid; the frames last 320 ms and loop for ever. A view in which no cell
// changes (the bare pixels) and a screen without flashing cells give one
// frame, without a loop.
TEST(CliRender, FlashGifFramesAreTheRenderersTwoPhases) {
  if (!PythonImagingPresent()) GTEST_SKIP() << "python3-pil is not installed (scripts/setup.sh installs it)";
  TempDir dir;
  ScreenImage screen = PatternScreen(21);
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) screen[i] &= 0x7F;
  for (int cell : {0, 33, 400, 767}) screen[kAttributeStart + cell] = static_cast<std::uint8_t>(0x80 | (cell % 64));
  screen[kAttributeStart + 500] = 0xC7;  // bright, flashing
  WriteBytes(dir.file("flash.scr"), ToBytes(screen));
  ScreenImage still = screen;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) still[i] &= 0x7F;
  WriteBytes(dir.file("still.scr"), ToBytes(still));

  struct Case {
    const char* input;
    const char* view;
    PictureView pictureView;
    int scale;
    bool grid;
    int frames;
  };
  const Case cases[] = {
      {"flash.scr", "normal", PictureView::Normal, 1, false, 2},
      {"flash.scr", "normal", PictureView::Normal, 2, true, 2},
      {"flash.scr", "ink", PictureView::Ink, 3, true, 2},
      {"flash.scr", "paper", PictureView::Paper, 8, false, 2},
      {"flash.scr", "bitmap", PictureView::Bitmap, 2, false, 1},
      {"still.scr", "normal", PictureView::Normal, 5, true, 1},
  };
  std::vector<std::string> gifs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    gifs.push_back(dir.file("out" + std::to_string(i) + ".gif"));
    std::vector<std::string> args{"render",  dir.file(c.input),      "-o", gifs.back(), "--view", c.view,
                                  "--scale", std::to_string(c.scale)};
    if (c.grid) args.push_back("--grid");
    const CliResult r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::vector<ShownGif> shown;
  ASSERT_TRUE(DecodeGifs(gifs, shown));
  PictureWork work;
  Canvas expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const ShownGif& gif = shown[i];
    const ScreenImage& source = std::string(c.input) == "flash.scr" ? screen : still;
    SCOPED_TRACE(std::string(c.view) + " scale " + std::to_string(c.scale) + (c.grid ? " grid" : ""));
    ASSERT_EQ(gif.frames.size(), std::size_t(c.frames));
    for (int phase = 0; phase < c.frames; ++phase) {
      RenderPicture(source, PictureOptions{c.pictureView, c.scale, c.grid, phase}, work, expected);
      EXPECT_EQ(gif.width, expected.width);
      EXPECT_EQ(gif.height, expected.height);
      EXPECT_EQ(gif.frames[std::size_t(phase)], expected.pixels) << "phase " << phase;
    }
    if (c.frames == 2) {
      EXPECT_NE(gif.frames[0], gif.frames[1]);
      EXPECT_EQ(gif.durations, (std::vector<int>{320, 320}));
      EXPECT_EQ(gif.loop, 0);
    } else {
      EXPECT_EQ(gif.loop, -1);
    }
  }
}

// --flash gif names each picture NAME.gif in a folder and writes a GIF to
// standard output; it cannot be asked for together with a flash phase.
TEST(CliRender, FlashGifIntoAFolderAndToStandardOutput) {
  TempDir dir;
  ScreenImage screen = PatternScreen(3);
  WriteBytes(dir.file("a.scr"), ToBytes(screen));
  WriteBytes(dir.file("b.scr"), ToBytes(PatternScreen(4)));
  const CliResult folder =
      RunCli({"render", dir.file("a.scr"), dir.file("b.scr"), "--flash", "gif", "-o", dir.file("out/")});
  ASSERT_EQ(folder.status, 0) << folder.err;
  for (const char* name : {"out/a.gif", "out/b.gif"}) {
    const Bytes bytes = ReadBytes(dir.file(name));
    ASSERT_GE(bytes.size(), 6u) << name;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a") << name;
  }
  const CliResult out = RunCli({"render", dir.file("a.scr"), "--flash", "gif", "-o", "-"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(Bytes(out.out.begin(), out.out.end()), ReadBytes(dir.file("out/a.gif")));
  EXPECT_NE(RunCli({"render", dir.file("a.scr"), "--flash", "gif", "--flash-phase", "1", "-o", "-"}).status, 0);
}

TEST(CliRender, ManyScreensIntoAFolderEachUnderItsOwnName) {
  TempDir dir;
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(1)));
  WriteBytes(dir.file("b.$C"), HobetaFile(kPicHeader, PatternScreen(2)));
  WriteBytes(dir.file("bad.scr"), Bytes(6000, 0));
  WriteBytes(dir.file("disk.trd"), ThreeFileTrdImage(ToBytes(PatternScreen(3))));
  const CliResult r = RunCli({"render", dir.file("a.scr"), dir.file("bad.scr"), dir.file("b.$C"),
                              dir.file("disk.trd") + ":#1", dir.file("disk.trd") + ":nothing", "-o", dir.file("png")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errLines(), 2) << r.err;
  EXPECT_NE(r.err.find(dir.file("bad.scr") + ": is not a screen: 6000 bytes"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir.file("disk.trd") + ":nothing: no entry is named \"nothing\""), std::string::npos) << r.err;
  EXPECT_EQ(FolderListing(dir.path() / "png"), (std::vector<std::string>{"a.png", "b.png", "pic.png"}));
  int w = 0, h = 0;
  EXPECT_EQ(PngPixels(dir.file("png/b.png"), w, h),
            EditorViews(PatternScreen(2), ViewMode::Normal, false).colour.pixels);
}

TEST(CliRender, CorpusEntryAndTheScreenCutOutOfItDrawAlike) {
  KELMARIN_REQUIRE_CORPUS_DIR();
  TempDir dir;
  ASSERT_EQ(RunCli({"render", CorpusFile("trd", "cc999gfx.trd") + ":hellroad",
                    CorpusFile("scr", "cc999gfx_hellroad.scr"), CorpusFile("trd", "cc999gfx.trd") + ":#20", "-o",
                    dir.file("out"), "--grid"})
                .status,
            0);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> fromImage = PngPixels(dir.file("out/hellroad.png"), w, h);
  EXPECT_EQ(fromImage, PngPixels(dir.file("out/cc999gfx_hellroad.png"), w, h));
  const ScreenImage screen = ToScreen(ReadBytes(CorpusFile("scr", "cc999gfx_hellroad.scr")));
  EXPECT_EQ(fromImage, EditorViews(screen, ViewMode::Normal, true).colour.pixels);
  EXPECT_EQ(
      PngPixels(dir.file("out/vfx1.png"), w, h),
      EditorViews(ToScreen(ReadBytes(CorpusFile("scr", "cc999gfx_vfx1.scr"))), ViewMode::Normal, true).colour.pixels);
}

TEST(CliConvert, PlainAndHobetaBothWaysWithTheEditorsHeaderAndNames) {
  TempDir dir;
  const ScreenImage screen = PatternScreen(7);
  WriteBytes(dir.file("orig.scr"), ToBytes(screen));
  ASSERT_EQ(RunCli({"convert", dir.file("orig.scr"), "-o", dir.file("pic.$c")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("pic.$c")), HobetaFile(kPicHeader, screen));
  ASSERT_EQ(RunCli({"convert", dir.file("pic.$c"), "-o", dir.file("back.SCR")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("back.SCR")), ToBytes(screen));

  // --to adds the extension as Save As does: pic.scr becomes pic.scr.$c, named "pic.scr ".
  ASSERT_EQ(RunCli({"convert", dir.file("orig.scr"), "-o", dir.file("pic.scr"), "--to", "hobeta"}).status, 0);
  const Bytes named = ReadBytes(dir.file("pic.scr.$c"));
  ASSERT_EQ(named.size(), 6929u);
  EXPECT_EQ(std::string(named.begin(), named.begin() + 8), "pic.scr ");
  ASSERT_EQ(RunCli({"convert", dir.file("orig.scr"), "-o", dir.file("longername"), "--to", "hobeta"}).status, 0);
  const Bytes longer = ReadBytes(dir.file("longername.$c"));
  ASSERT_EQ(longer.size(), 6929u);
  EXPECT_EQ(std::string(longer.begin(), longer.begin() + 9), "longernaC");
  ASSERT_EQ(RunCli({"convert", dir.file("pic.$c"), "-o", dir.file("plain"), "--to", "scr"}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("plain.scr")), ToBytes(screen));

  // Into a folder each screen goes to the other format under its own name.
  ASSERT_EQ(RunCli({"convert", dir.file("orig.scr"), dir.file("pic.$c"), "-o", dir.file("both")}).status, 0);
  EXPECT_EQ(FolderListing(dir.path() / "both"), (std::vector<std::string>{"orig.$c", "pic.scr"}));
  EXPECT_EQ(ReadBytes(dir.file("both/pic.scr")), ToBytes(screen));
  const Bytes origHobeta = ReadBytes(dir.file("both/orig.$c"));
  EXPECT_EQ(std::string(origHobeta.begin(), origHobeta.begin() + 8), "orig    ");
}

TEST(CliConvert, SplitNamesItsFilesAsTheEditorsExport) {
  TempDir dir;
  const ScreenImage screen = PatternScreen(8);
  std::filesystem::create_directory(dir.file("my.pics"));
  WriteBytes(dir.file("title.scr"), ToBytes(screen));
  WriteBytes(dir.file("my.pics/title"), ToBytes(screen));
  WriteBytes(dir.file("a.b c"), ToBytes(screen));
  WriteBytes(dir.file("disk.trd"), ThreeFileTrdImage(ToBytes(screen)));
  ASSERT_EQ(RunCli({"convert", "--split", dir.file("title.scr"), dir.file("my.pics/title"), dir.file("a.b c"),
                    dir.file("disk.trd") + ":pic"})
                .status,
            0);
  for (const char* base : {"title", "my.pics/title", "a.b c", "pic"}) {
    EXPECT_EQ(ReadBytes(dir.file(std::string(base) + ".screen")), Bytes(screen.begin(), screen.begin() + 6144)) << base;
    EXPECT_EQ(ReadBytes(dir.file(std::string(base) + ".attr")), Bytes(screen.begin() + 6144, screen.end())) << base;
  }
  ASSERT_EQ(RunCli({"convert", "--split", dir.file("title.scr"), "-o", dir.file("other.")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("other.screen")).size(), 6144u);
  EXPECT_EQ(ReadBytes(dir.file("other.attr")).size(), 768u);
}

TEST(CliConvert, CorpusEntriesAndHobetaScreens) {
  KELMARIN_REQUIRE_CORPUS_DIR();
  TempDir dir;
  ASSERT_EQ(RunCli({"convert", CorpusFile("trd", "cc999gfx.trd") + ":vfx1.C", "-o", dir.file("vfx1.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("vfx1.scr")), ReadBytes(CorpusFile("scr", "cc999gfx_vfx1.scr")));
  // Every 6929-byte file is a screen behind a header, whatever the header says.
  ASSERT_EQ(RunCli({"convert", CorpusFile("hobeta", "unreal_boot.$b"), "-o", dir.file("boot.scr")}).status, 0);
  const Bytes hobeta = ReadBytes(CorpusFile("hobeta", "unreal_boot.$b"));
  EXPECT_EQ(ReadBytes(dir.file("boot.scr")), Bytes(hobeta.begin() + 17, hobeta.end()));
  const CliResult refused = RunCli({"convert", CorpusFile("hobeta", "killerbean2.$c"), "-o", dir.file("k.scr")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is not a screen: 18449 bytes"), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("k.scr")));
}

struct DirectOperation {
  const char* text;
  void (*apply)(ScreenImage&, ScreenImage&, const ScreenTables&);
};

const DirectOperation kOperations[] = {
    {"optimize-old", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { OptimizeOld(s); }},
    {"optimize-vortak", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { OptimizeVortak(s); }},
    {"invert", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { InvertScreen(s); }},
    {"contour", [](ScreenImage& s, ScreenImage& scratch, const ScreenTables&) { FindContour(s, scratch); }},
    {"mask", [](ScreenImage& s, ScreenImage& scratch, const ScreenTables& t) { CreateMask(s, scratch, t); }},
    {"mirror-h", [](ScreenImage& s, ScreenImage&, const ScreenTables& t) { MirrorHorizontal(s, t); }},
    {"mirror-v", [](ScreenImage& s, ScreenImage&, const ScreenTables& t) { MirrorVertical(s, t); }},
    {"replace:$38:7", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 1, 0x38, 7); }},
    {"and:%11000111", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 2, 0, 0xC7); }},
    {"or:64", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 3, 0, 64); }},
    {"xor:-128", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 4, 0, 128); }},
    {"ink:1:6", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 5, 1, 6); }},
    {"paper:2:$FF", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 6, 2, 255); }},
    {"both:+1:%1001", [](ScreenImage& s, ScreenImage&, const ScreenTables&) { ApplyByteOperation(s, 7, 1, 9); }},
};

TEST(CliApply, EachOperationWritesWhatTheCoreMakesOfTheScreen) {
  TempDir dir;
  ScreenTables tables;
  BuildScreenTables(tables);
  const ScreenImage start = PatternScreen(9);
  WriteBytes(dir.file("in.scr"), ToBytes(start));
  for (const DirectOperation& op : kOperations) {
    const CliResult r = RunCli({"apply", op.text, dir.file("in.scr"), "-o", dir.file("out.scr")});
    ASSERT_EQ(r.status, 0) << op.text << ": " << r.err;
    ScreenImage expected = start;
    ScreenImage scratch{};
    op.apply(expected, scratch, tables);
    EXPECT_EQ(ReadBytes(dir.file("out.scr")), ToBytes(expected)) << op.text;
    EXPECT_NE(ReadBytes(dir.file("out.scr")), ToBytes(start)) << op.text << " changed nothing on the fixture";
  }
  EXPECT_EQ(ReadBytes(dir.file("in.scr")), ToBytes(start));

  // A list runs in the order given; a Hobeta result gets the header Save As writes.
  ASSERT_EQ(RunCli({"apply", "contour,mirror-h,xor:$47", dir.file("in.scr"), "-o", dir.file("chain.$c")}).status, 0);
  ScreenImage expected = start;
  ScreenImage scratch{};
  FindContour(expected, scratch);
  MirrorHorizontal(expected, tables);
  ApplyByteOperation(expected, 4, 0, 0x47);
  const Bytes chain = ReadBytes(dir.file("chain.$c"));
  EXPECT_EQ(std::string(chain.begin(), chain.begin() + 9), "chain   C");
  EXPECT_EQ(ToScreen(chain, 17), expected);
}

TEST(CliApply, InPlaceWritesBackAsSaveDoes) {
  TempDir dir;
  const ScreenImage start = PatternScreen(10);
  ScreenImage inverted = start;
  InvertScreen(inverted);
  WriteBytes(dir.file("p.scr"), ToBytes(start));
  Bytes oddHeader = kPicHeader;
  oddHeader[0] = 'Z';  // a header Save As would not write: it must stay
  WriteBytes(dir.file("h.$c"), HobetaFile(oddHeader, start));
  const Bytes image = ThreeFileTrdImage(ToBytes(start));
  WriteBytes(dir.file("d.trd"), image);
  WriteBytes(dir.file("a.scl"), SclArchiveBytes({{"s", 'C', 16384, 6912, ToBytes(start)}}));
  const Bytes archive = ReadBytes(dir.file("a.scl"));

  const CliResult r = RunCli({"apply", "invert", "--in-place", dir.file("p.scr"), dir.file("h.$c"),
                              dir.file("d.trd") + ":pic", dir.file("d.trd") + ":small", dir.file("a.scl") + ":s"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.errLines(), 2) << r.err;
  EXPECT_NE(r.err.find(":small: entry #2 \"small.C\" has 2 sectors; a screen needs 27"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(":s: an entry of an SCL archive is not changed in place"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir.file("p.scr")), ToBytes(inverted));
  EXPECT_EQ(ReadBytes(dir.file("h.$c")), HobetaFile(oddHeader, inverted));
  Bytes expectedImage = image;
  std::copy(inverted.begin(), inverted.end(), expectedImage.begin() + 4096 + 256);
  EXPECT_EQ(ReadBytes(dir.file("d.trd")), expectedImage);
  EXPECT_EQ(ReadBytes(dir.file("a.scl")), archive);
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"a.scl", "d.trd", "h.$c", "p.scr"}));
}

// One entry named twice, by name and by index or by two spellings of its
// image, is changed once and refused the second time, as a plain file is.
TEST(CliApply, InPlaceRefusesAnEntryOrAFileNamedTwice) {
  TempDir dir;
  const ScreenImage start = PatternScreen(12);
  ScreenImage inverted = start;
  InvertScreen(inverted);
  const Bytes image = ThreeFileTrdImage(ToBytes(start));
  Bytes expectedImage = image;
  std::copy(inverted.begin(), inverted.end(), expectedImage.begin() + 4096 + 256);
  const std::string trd = dir.file("d.trd");
  const std::string again = (dir.path() / "." / "d.trd").string();
  const std::vector<std::vector<std::string>> twice = {
      {trd + ":pic", trd + ":#1"},
      {trd + ":#1", again + ":pic.C"},
      {dir.file("p.scr"), (dir.path() / "." / "p.scr").string()},
  };
  for (const std::vector<std::string>& names : twice) {
    SCOPED_TRACE(names[1]);
    WriteBytes(trd, image);
    WriteBytes(dir.file("p.scr"), ToBytes(start));
    std::vector<std::string> args = {"apply", "invert", "--in-place"};
    args.insert(args.end(), names.begin(), names.end());
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.errLines(), 1) << r.err;
    EXPECT_NE(r.err.find(names[1] + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" was written already by an earlier input of this run"), std::string::npos) << r.err;
    const bool entry = names[0].find(':') != std::string::npos;
    EXPECT_EQ(ReadBytes(trd), entry ? expectedImage : image);
    EXPECT_EQ(ReadBytes(dir.file("p.scr")), ToBytes(entry ? start : inverted));
  }
}

TEST(CliApply, IntoAFolderKeepingNamesAndFormatsNeverOverAnInput) {
  TempDir dir;
  const ScreenImage start = PatternScreen(11);
  ScreenImage mirrored = start;
  ScreenTables tables;
  BuildScreenTables(tables);
  MirrorVertical(mirrored, tables);
  WriteBytes(dir.file("p.scr"), ToBytes(start));
  WriteBytes(dir.file("h.$c"), HobetaFile(kPicHeader, start));
  WriteBytes(dir.file("d.trd"), ThreeFileTrdImage(ToBytes(start)));
  ASSERT_EQ(RunCli({"apply", "mirror-v", dir.file("p.scr"), dir.file("h.$c"), dir.file("d.trd") + ":pic", "-o",
                    dir.file("out/")})
                .status,
            0);
  EXPECT_EQ(FolderListing(dir.path() / "out"), (std::vector<std::string>{"h.$c", "p.scr", "pic.scr"}));
  EXPECT_EQ(ReadBytes(dir.file("out/p.scr")), ToBytes(mirrored));
  EXPECT_EQ(ReadBytes(dir.file("out/pic.scr")), ToBytes(mirrored));
  const Bytes h = ReadBytes(dir.file("out/h.$c"));
  EXPECT_EQ(std::string(h.begin(), h.begin() + 8), "h       ");
  EXPECT_EQ(ToScreen(h, 17), mirrored);

  // The result would go over an input: refused, the input kept; the other input is still done.
  const CliResult r = RunCli({"apply", "invert", dir.file("p.scr"), dir.file("out/p.scr"), "-o", dir.path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir.file("p.scr") + " is an input; it is changed only with --in-place"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadBytes(dir.file("p.scr")), ToBytes(start));
  EXPECT_EQ(r.errLines(), 2) << r.err;  // the result of out/p.scr would go to p.scr too
  const CliResult same = RunCli({"apply", "invert", dir.file("p.scr"), "-o", dir.file("p.scr")});
  EXPECT_EQ(same.status, 1);
  EXPECT_EQ(ReadBytes(dir.file("p.scr")), ToBytes(start));
}

// A folder named by -o that does not exist is made by the first result
// written into it: a run that writes nothing leaves no folder behind.
TEST(CliOutput, AMissingFolderIsMadeOnlyWhenAResultGoesIntoIt) {
  TempDir dir;
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(13)));
  WriteBytes(dir.file("d.trd"), ThreeFileTrdImage(ToBytes(PatternScreen(13))));
  const std::string gone = dir.file("gone.scr");
  const std::vector<std::vector<std::string>> nothingWritten = {
      {"apply", "invert", gone, "-o", dir.file("new/")},
      {"convert", gone, dir.file("gone2.scr"), "-o", dir.file("new/deeper")},
      {"render", gone, "-o", dir.file("new/")},
      {"trd", "get", dir.file("d.trd"), "nothing", "-o", dir.file("new/")},
      {"import", gone, "-o", dir.file("new/")},
  };
  for (const std::vector<std::string>& args : nothingWritten) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(RunCli(args).status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("new")));
  }
  const CliResult one = RunCli({"apply", "invert", gone, dir.file("p.scr"), "-o", dir.file("new/deeper/")});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(FolderListing(dir.path() / "new" / "deeper"), (std::vector<std::string>{"p.scr"}));
}

TEST(CliOutput, AnExistingOutputIsReplacedWholeAndNoTemporaryStays) {
  TempDir dir;
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(12)));
  WriteBytes(dir.file("out.scr"), Bytes(20000, 0xAA));
  ASSERT_EQ(RunCli({"convert", dir.file("p.scr"), "-o", dir.file("out.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("out.scr")), ToBytes(PatternScreen(12)));
  const CliResult missingFolder = RunCli({"convert", dir.file("p.scr"), "-o", dir.file("nowhere/out.scr")});
  EXPECT_EQ(missingFolder.status, 1);
  EXPECT_NE(missingFolder.err.find("does not exist"), std::string::npos) << missingFolder.err;
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"out.scr", "p.scr"}));
}

// A result that cannot be written names the part of its path that is wrong:
// the first missing folder, a file where a folder belongs, a folder that
// makes no files (/proc); for a folder of results, the level in the way.
TEST(CliOutput, AnOutputPathThatCannotBeWrittenNamesThePartThatIsWrong) {
  TempDir dir;
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(14)));
  const std::string p = dir.file("p.scr");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"convert", p, "-o", dir.file("nowhere/deeper/out.$c")},
       "cannot be written: the folder " + dir.file("nowhere") + " does not exist"},
      {{"render", p, "-o", dir.file("p.scr/out.png")}, "cannot be written: " + p + " is a file, not a folder"},
      {{"render", p, "-o", "/proc/x.png"}, "/proc/x.png cannot be written: its folder /proc takes no new files"},
      {{"apply", "invert", p, p, "-o", dir.file("p.scr/sub/")},
       "cannot make the folder: " + p + " is a file, not a folder"},
      {{"render", p, p, "-o", "/proc/new/"}, "cannot make the folder: /proc takes no new folders"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.errLines(), 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(FolderListing(dir.path()), (std::vector<std::string>{"p.scr"}));
}

}  // namespace
}  // namespace kelmarin::testing
