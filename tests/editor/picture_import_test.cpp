// Open and a drop on a canvas of a picture file: recognised by its content,
// shown in the import dialog (the fake's scripted answer), and on OK made the
// current screen exactly as the converter makes it for the chosen options.
#include "editor/picture_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "files/input_file.h"
#include "import/image_file.h"
#include "import/image_fixtures.h"
#include "import/screen_import.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::FakeToolkit;
using testing::TempDir;
using testing::WriteBytes;

// A picture of smooth colour ramps, not of the screen's size, so that the
// fit modes, the dithers and the bright rule each give a different screen.
Bytes RampPng(int width, int height) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                               static_cast<std::uint8_t>((x + y) * 127 / (width + height) + 60), 255});
  return testing::PngRgba(width, height, rgba);
}

ScreenImage Converted(const Bytes& file, const ImportChoices& choices) {
  DecodedImage picture;
  std::string error;
  EXPECT_TRUE(DecodeImage(file, 0, picture, error)) << error;
  // Spelled out here rather than through ImportOptionsFor, so that a choice
  // the handler drops shows.
  ImportOptions options;
  options.fit = choices.fit;
  options.dither = choices.dither;
  options.bright = choices.bright;
  ImportWork work;
  ScreenImage screen{};
  EXPECT_TRUE(ImportPicture(picture.pixels.data(), picture.width, picture.height, options, work, screen, error))
      << error;
  return screen;
}

// The preview the import dialog shows and OK takes: one decoded picture,
// each choice converted once however often it is shown.
TEST(ImportPreview, EachChoiceIsConvertedOnceAndIsTheConvertersScreen) {
  const Bytes png = RampPng(300, 170);
  DecodedImage picture;
  std::string error;
  ASSERT_TRUE(DecodeImage(png, 0, picture, error)) << error;
  ImportPreview preview(picture);
  EXPECT_EQ(&preview.Picture(), &picture);
  const ImportChoices a{ImportFit::Fill, ImportDither::Diffusion, ImportBright::On};
  const ImportChoices b{ImportFit::Fill, ImportDither::Ordered, ImportBright::On};  // the fitted picture kept
  const ImportChoices c{ImportFit::Stretch, ImportDither::None, ImportBright::Off};
  // Asked as a user going back and forth would ask.
  const ImportChoices asked[] = {a, b, c, a, c, b};
  const int conversionsAfter[] = {1, 2, 3, 3, 3, 3};
  for (std::size_t i = 0; i < std::size(asked); ++i) {
    SCOPED_TRACE(i);
    const ScreenImage* screen = preview.ScreenFor(asked[i], error);
    ASSERT_NE(screen, nullptr) << error;
    EXPECT_EQ(*screen, Converted(png, asked[i]));
    EXPECT_EQ(preview.Conversions(), conversionsAfter[i]);
  }
  EXPECT_NE(*preview.ScreenFor(a, error), *preview.ScreenFor(b, error));
  EXPECT_NE(*preview.ScreenFor(a, error), *preview.ScreenFor(c, error));
}

// However the other choices change, the picture is fitted once per fit
// mode; the border painted on the kept fit is the border FitPicture gives,
// in the palette chosen.
TEST(ImportPreview, ThePictureIsFittedOncePerModeAndEveryOtherChoiceOnlyConverts) {
  const Bytes png = RampPng(300, 100);
  DecodedImage picture;
  std::string error;
  ASSERT_TRUE(DecodeImage(png, 0, picture, error)) << error;
  ImportPreview preview(picture);
  std::vector<ImportChoices> asked;
  for (int border : {0, 3, 6}) {
    for (int palette : {0, 2}) {
      ImportChoices c;
      c.border = border;
      c.palette = palette;
      c.adjust.brightness = border * 5;
      c.dither = palette == 0 ? ImportDither::None : ImportDither::Atkinson;
      c.strength = 40 + border;
      asked.push_back(c);
    }
  }
  for (const ImportChoices& c : asked) {
    ImportOptions options;
    ASSERT_TRUE(ImportOptionsFor(c, options));
    ImportWork work;
    ScreenImage expected{};
    ASSERT_TRUE(ImportPicture(picture.pixels.data(), picture.width, picture.height, options, work, expected, error));
    const ScreenImage* screen = preview.ScreenFor(c, error);
    ASSERT_NE(screen, nullptr) << error;
    EXPECT_EQ(*screen, expected) << c.border << " " << c.palette;
  }
  EXPECT_EQ(preview.Fittings(), 1);
  EXPECT_EQ(preview.Conversions(), int(asked.size()));
  ImportChoices fill;
  fill.fit = ImportFit::Fill;
  ASSERT_NE(preview.ScreenFor(fill, error), nullptr);
  ASSERT_NE(preview.ScreenFor(asked[0], error), nullptr);
  EXPECT_EQ(preview.Fittings(), 2);
  // A value out of its range is refused, with nothing converted.
  for (ImportChoices bad : {ImportChoices{.border = 8}, ImportChoices{.palette = 3},
                            ImportChoices{.dither = static_cast<ImportDither>(kImportDitherCount)}}) {
    EXPECT_EQ(preview.ScreenFor(bad, error), nullptr);
  }
  EXPECT_EQ(preview.Conversions(), int(asked.size()) + 1);
}

TEST(ImportPreview, AChoiceThatCannotBeConvertedSaysWhy) {
  const DecodedImage empty;  // no pixels: nothing to fit
  ImportPreview preview(empty);
  std::string error;
  EXPECT_EQ(preview.ScreenFor({}, error), nullptr);
  EXPECT_FALSE(error.empty());
  DecodedImage picture;
  ASSERT_TRUE(DecodeImage(RampPng(20, 20), 0, picture, error)) << error;
  ImportPreview sound(picture);
  error.clear();
  EXPECT_EQ(sound.ScreenFor({static_cast<ImportFit>(7), ImportDither::None, ImportBright::On}, error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(sound.Conversions(), 0);
}

struct PictureImport : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Editor> owned = std::make_unique<Editor>();
  Editor& editor = *owned;
  FakeToolkit toolkit;
  Bytes png = RampPng(320, 200);
  // A picture under a screen's name: the content decides, not the name.
  std::string path = dir.file("photo.scr");
  ScreenImage previous{};

  void SetUp() override {
    WriteBytes(path, png);
    previous.fill(0xA5);
    editor.screens.current() = previous;
    editor.screens.snapshot() = previous;
    editor.document.CurrentFileName = "/pics/earlier.$c";
    editor.document.sourceKind = SourceKind::HobetaFile;
    editor.pointerCol = 3;
    editor.pointerRow = 5;
  }
  void Open(const std::string& file) {
    toolkit.dialogAnswers.push_back({file, 1});  // the screens filter: a picture is imported whatever the filter
    OpenScreenCommand(editor, toolkit);
  }
  void ExpectUnchanged() {
    EXPECT_EQ(editor.screens.current(), previous);
    EXPECT_EQ(editor.screens.snapshot(), previous);
    EXPECT_EQ(editor.document.sourceKind, SourceKind::HobetaFile);
    EXPECT_EQ(editor.document.CurrentFileName, "/pics/earlier.$c");
    EXPECT_TRUE(toolkit.repaints.empty());
    EXPECT_TRUE(toolkit.titles.empty());
  }
};

TEST_F(PictureImport, OkMakesTheScreenTheConverterMakesForTheChosenOptions) {
  const ImportChoices chosen[] = {{ImportFit::Fill, ImportDither::Diffusion, ImportBright::On},
                                  {ImportFit::Stretch, ImportDither::Ordered, ImportBright::Off},
                                  {ImportFit::Fit, ImportDither::None, ImportBright::PerCell}};
  const std::function<void()> ways[] = {[&] { Open(path); },
                                        [&] { DropScreenFile(editor, toolkit, path + "\nother"); }};
  ImportChoices offered;  // the first dialog of the run offers the defaults
  for (const auto& way : ways)
    for (const ImportChoices& choice : chosen) {
      SCOPED_TRACE(::testing::Message() << "fit " << int(choice.fit) << " dither " << int(choice.dither));
      toolkit.importDialogs.clear();
      toolkit.repaints.clear();
      toolkit.importAnswers.push_back(choice);
      editor.document.sourceKind = SourceKind::PlainFile;
      way();
      ASSERT_EQ(toolkit.importDialogs.size(), 1u);
      const auto& call = toolkit.importDialogs[0];
      EXPECT_EQ(call.width, 320);
      EXPECT_EQ(call.height, 200);
      EXPECT_EQ(call.offered, offered);  // the last import's choices, kept for the run
      const ScreenImage expected = Converted(png, choice);
      EXPECT_EQ(editor.screens.current(), expected);
      EXPECT_EQ(editor.screens.snapshot(), expected);  // Undo returns to the screen as imported
      EXPECT_EQ(editor.document.sourceKind, SourceKind::None);
      EXPECT_EQ(editor.document.CurrentFileName, path);
      EXPECT_EQ(editor.importChoices, choice);
      EXPECT_EQ(toolkit.repaints.size(), 2u);
      ASSERT_FALSE(toolkit.titles.empty());
      EXPECT_EQ(toolkit.titles.back(), FormatStatusTitle(3, 5, expected[kAttributeStart + 5 * 32 + 3], path));
      EXPECT_TRUE(toolkit.messages.empty());
      offered = choice;
    }
  // The choices differ, and so do their screens: the options reach the converter.
  EXPECT_NE(Converted(png, chosen[0]), Converted(png, chosen[1]));
  EXPECT_NE(Converted(png, chosen[1]), Converted(png, chosen[2]));
}

TEST_F(PictureImport, APictureIsOpenedOnceAndItsPreviewsServeOk) {
  const ImportChoices a{ImportFit::Fill, ImportDither::Diffusion, ImportBright::On};
  const ImportChoices b{ImportFit::Stretch, ImportDither::Ordered, ImportBright::Off};
  toolkit.importPreviews = {a, b, a};  // tried, then back to the first
  const std::function<void()> ways[] = {[&] { Open(path); }, [&] { DropScreenFile(editor, toolkit, path); }};
  for (const auto& way : ways) {
    toolkit.previewedScreens.clear();
    toolkit.importAnswers.push_back(b);
    int opens = 0;
    int stats = 0;
    SetReadCallHook([&](ReadCall call) { ++(call == ReadCall::Open ? opens : stats); });
    way();
    SetReadCallHook({});
    // The size that tells it is no screen, then one open descriptor for the
    // container probe, the signature and the picture's bytes.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(stats, 2);
    ASSERT_EQ(toolkit.previewedScreens.size(), 3u);
    ASSERT_TRUE(toolkit.previewedScreens[0] && toolkit.previewedScreens[1]);
    EXPECT_EQ(*toolkit.previewedScreens[0], Converted(png, a));
    EXPECT_EQ(*toolkit.previewedScreens[1], Converted(png, b));
    EXPECT_EQ(toolkit.previewedScreens[2], toolkit.previewedScreens[0]);
    EXPECT_EQ(editor.screens.current(), Converted(png, b));
    EXPECT_TRUE(toolkit.messages.empty());
  }
}

TEST_F(PictureImport, CancelChangesNothingAndKeepsTheChoices) {
  const ImportChoices kept{ImportFit::Stretch, ImportDither::Ordered, ImportBright::On};
  editor.importChoices = kept;
  Open(path);  // no answer scripted: Cancel
  toolkit.importAnswers.push_back(std::nullopt);
  DropScreenFile(editor, toolkit, path);
  EXPECT_EQ(toolkit.importDialogs.size(), 2u);
  EXPECT_EQ(toolkit.importDialogs[0].offered, kept);
  EXPECT_EQ(editor.importChoices, kept);
  EXPECT_TRUE(toolkit.messages.empty());
  ExpectUnchanged();
}

// Every format the reader takes is told by its content, under any name, on
// Open and on a drop: here the ramp as a PPM, a TIFF and a WebP.
TEST_F(PictureImport, PpmTiffAndWebpPicturesAreImportedAsAPngIs) {
  DecodedImage ramp;
  std::string error;
  ASSERT_TRUE(DecodeImage(png, 0, ramp, error)) << error;
  std::vector<std::uint8_t> rgb, rgba;
  for (std::uint32_t c : ramp.pixels) {
    rgb.insert(rgb.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    rgba.insert(rgba.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), 255});
  }
  testing::TiffLayout tiff;
  tiff.width = ramp.width, tiff.height = ramp.height, tiff.rowsPerStrip = 8, tiff.data = rgb;
  const Bytes files[] = {testing::Netpbm("P6", ramp.width, ramp.height, 255, {rgb.begin(), rgb.end()}),
                         testing::TiffBuilt(tiff), testing::WebpLossless(ramp.width, ramp.height, rgba)};
  const ImportChoices choice{ImportFit::Fill, ImportDither::Diffusion, ImportBright::PerCell};
  for (const Bytes& file : files) {
    SCOPED_TRACE(ImageFormatName(*DetectImageFormat(file)));
    WriteBytes(path, file);
    for (int drop = 0; drop < 2; ++drop) {
      toolkit.importDialogs.clear();
      toolkit.importAnswers.push_back(choice);
      editor.screens.current() = previous;
      if (drop) DropScreenFile(editor, toolkit, path);
      else Open(path);
      ASSERT_EQ(toolkit.importDialogs.size(), 1u);
      EXPECT_EQ(toolkit.importDialogs[0].width, 320);
      EXPECT_EQ(editor.screens.current(), Converted(png, choice));
      EXPECT_TRUE(toolkit.messages.empty());
    }
  }
}

TEST_F(PictureImport, APictureTheReaderRefusesIsReportedAndChangesNothing) {
  const Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  Bytes corrupt = png;
  for (std::size_t i = 60; i < corrupt.size() - 20; i += 7) corrupt[i] ^= 0x5A;
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"cut.png", cut, "the PNG file is damaged or cut short"},
      {"corrupt.png", corrupt, "the PNG file is damaged or cut short"},
      {"huge.png", testing::PngHeaderOnly(30000, 30000),
       "the picture is 30000 x 30000 pixels; pictures of up to 40 million pixels are read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file(c.name);
    WriteBytes(file, c.bytes);
    for (int drop = 0; drop < 2; ++drop) {
      toolkit.messages.clear();
      toolkit.importAnswers.push_back(ImportChoices{});
      if (drop) DropScreenFile(editor, toolkit, file);
      else Open(file);
      ASSERT_EQ(toolkit.messages.size(), 1u);
      EXPECT_EQ(toolkit.messages[0].title, "Error");
      const std::string& text = toolkit.messages[0].text;
      EXPECT_EQ(text.rfind(std::string(kPictureRefused) + "\n" + file + "\n" + c.reason, 0), 0u) << text;
      EXPECT_TRUE(toolkit.importDialogs.empty());
      toolkit.importAnswers.clear();
      ExpectUnchanged();
    }
  }
}

TEST_F(PictureImport, ScreenFilesAndDiskImagesLoadAsBefore) {
  // A screen-sized file is a screen, even when it starts like a PNG.
  Bytes screenBytes = testing::PatternBytes(kScreenSize, 4);
  std::copy(png.begin(), png.begin() + 32, screenBytes.begin());
  const std::string screenPath = dir.file("looks-like.png");
  WriteBytes(screenPath, screenBytes);
  toolkit.importAnswers.push_back(ImportChoices{});
  Open(screenPath);
  EXPECT_TRUE(std::equal(screenBytes.begin(), screenBytes.end(), editor.screens.current().begin()));
  EXPECT_EQ(editor.document.sourceKind, SourceKind::PlainFile);

  const std::string trd = dir.file("game.img");
  WriteBytes(trd, testing::ThreeFileTrdImage(testing::FilledBytes(6912, 3)));
  Open(trd);
  DropScreenFile(editor, toolkit, trd);
  EXPECT_EQ(editor.document.TrdImagePath, trd);
  EXPECT_FALSE(toolkit.rows.empty());
  EXPECT_TRUE(toolkit.importDialogs.empty());
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(editor.document.CurrentFileName, screenPath);
}

}  // namespace
}  // namespace kelmarin
