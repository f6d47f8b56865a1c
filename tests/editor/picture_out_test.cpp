#include "editor/picture_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "display/gif_encode.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "editor/views.h"
#include "import/image_fixtures.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::FakeToolkit;

// A screen with a few flashing cells among still ones.
ScreenImage FlashingScreen() {
  ScreenImage screen = testing::PatternScreen(7);
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) screen[i] &= 0x7F;
  for (int cell : {0, 31, 300, 767}) screen[kAttributeStart + cell] = static_cast<std::uint8_t>(0x80 | 0x17);
  return screen;
}

struct PictureOutFixture : ::testing::Test {
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  testing::TempDir dir;

  void Load(const ScreenImage& screen) {
    testing::WriteBytes(dir.file("in.scr"), testing::Bytes(screen.begin(), screen.end()));
    toolkit.dialogAnswers.push_back({dir.file("in.scr"), 1});
    DispatchMenuCommand(*editor, toolkit, static_cast<int>(MenuId::Open));
  }
  void Menu(MenuId id) { DispatchMenuCommand(*editor, toolkit, static_cast<int>(id)); }
};

// The dialog's choices make the file: a PNG of the picture they render, or
// the flash GIF, which is offered only while some cell flashes; a name
// without an extension gets the format's. Cancel at either dialog writes
// nothing, and the next export starts from the last one's choices.
TEST_F(PictureOutFixture, ExportWritesThePictureTheChoicesMake) {
  Menu(MenuId::ExportPicture);
  EXPECT_EQ(toolkit.messages, (std::vector<testing::Message>{{"Error", std::string(kLoadScreenFirst)}}));
  EXPECT_TRUE(toolkit.exportOffers.empty());

  const ScreenImage screen = FlashingScreen();
  Load(screen);
  const ExportChoices png{{PictureView::Bitmap, 3, true, 0}, false};
  toolkit.exportAnswers = {png, std::nullopt};
  toolkit.dialogAnswers.push_back({dir.file("pic"), 1});
  Menu(MenuId::ExportPicture);
  PictureWork work;
  Canvas expected;
  RenderPicture(screen, png.picture, work, expected);
  const testing::Bytes written = testing::ReadBytes(dir.file("pic.png"));
  ASSERT_EQ(written.size(), expected.pixels.size() * 4);  // the fake encoder's bytes are the pixels
  EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(),
                         reinterpret_cast<const std::uint32_t*>(written.data())));
  EXPECT_EQ(editor->exportChoices.picture.scale, 3);

  Menu(MenuId::ExportPicture);  // cancelled in the export dialog: no file dialog
  EXPECT_EQ(toolkit.dialogs.size(), 2u);

  toolkit.exportAnswers = {ExportChoices{{PictureView::Normal, 1, false, 0}, true}};
  toolkit.dialogAnswers.push_back({dir.file("flash.gif"), 1});
  Menu(MenuId::ExportPicture);
  FlashGifWork gifWork;
  std::vector<std::uint8_t> gif;
  std::string error;
  int frames = 0;
  ASSERT_TRUE(EncodeFlashGif(screen, {PictureView::Normal, 1, false, 0}, gifWork, gif, frames, error));
  EXPECT_EQ(testing::ReadBytes(dir.file("flash.gif")), gif);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(toolkit.dialogs.back().filters, kGifFilters);

  ScreenImage still = screen;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) still[i] &= 0x7F;
  Load(still);
  toolkit.exportAnswers = {std::nullopt};
  Menu(MenuId::ExportPicture);
  EXPECT_EQ(toolkit.exportOffers, (std::vector<bool>{true, true, true, false}));
  EXPECT_TRUE(toolkit.messages.size() == 1);
}

// A file that cannot be written, or a picture that cannot be encoded, is
// reported and leaves nothing behind.
TEST_F(PictureOutFixture, ExportThatCannotBeDoneIsRefusedWithAMessage) {
  Load(FlashingScreen());
  toolkit.exportAnswers = {ExportChoices{}, ExportChoices{}};
  toolkit.dialogAnswers.push_back({dir.file("missing/pic.png"), 1});
  Menu(MenuId::ExportPicture);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].title, "Error");
  EXPECT_NE(toolkit.messages[0].text.find(dir.file("missing/pic.png")), std::string::npos);

  toolkit.encodes = false;
  toolkit.dialogAnswers.push_back({dir.file("pic.png"), 1});
  Menu(MenuId::ExportPicture);
  ASSERT_EQ(toolkit.messages.size(), 2u);
  EXPECT_EQ(toolkit.messages[1].text.rfind(std::string(kExportError), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pic.png")));
}

// Copy puts the colour view at scale 2 (no highlight) and the bytes there;
// Paste of them loads the screen as Open does, with nowhere to save it, and
// Undo comes back to it.
TEST_F(PictureOutFixture, CopyThenPasteBringsTheScreenBackAsALoadedOne) {
  const ScreenImage first = FlashingScreen();
  Load(first);
  Menu(MenuId::Copy);
  EXPECT_EQ(toolkit.clipboard.screen, first);
  Canvas bitmap(512, 384, 0), colour(512, 384, 0);
  RenderEditorViews(first, ViewMode::Normal, false, -1, -1, bitmap, colour);
  EXPECT_EQ(toolkit.clipboardPicture.pixels, colour.pixels);

  Load(testing::PatternScreen(2));
  ASSERT_EQ(editor->document.sourceKind, SourceKind::PlainFile);
  Menu(MenuId::Paste);
  EXPECT_EQ(editor->screens.current(), first);
  EXPECT_EQ(editor->document.sourceKind, SourceKind::None);
  EXPECT_EQ(editor->document.CurrentFileName, "");
  EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
  Menu(MenuId::Invert);
  Menu(MenuId::Undo);
  EXPECT_EQ(editor->screens.current(), first);

  toolkit.clipboard = {};
  Menu(MenuId::Paste);
  EXPECT_EQ(toolkit.messages, (std::vector<testing::Message>{{"Error", std::string(kNothingToPaste)}}));
  EXPECT_EQ(editor->screens.current(), first);
}

// A picture on the clipboard goes through the import dialog: Cancel keeps
// the screen, OK makes the picture the screen, with no file name.
TEST_F(PictureOutFixture, PasteOfAPictureGoesThroughTheImportDialog) {
  Load(testing::PatternScreen(4));
  const ScreenImage before = editor->screens.current();
  std::vector<std::uint8_t> rgba(256 * 192 * 4, 255);                              // white
  for (std::size_t i = 0; i < rgba.size() / 2; i += 4) rgba[i] = rgba[i + 1] = 0;  // the top half blue
  toolkit.clipboard.kind = ClipboardContents::Kind::Picture;
  toolkit.clipboard.picture = testing::PngRgba(256, 192, rgba);
  toolkit.importAnswers = {std::nullopt, ImportChoices{}};
  Menu(MenuId::Paste);
  EXPECT_EQ(editor->screens.current(), before);
  Menu(MenuId::Paste);
  ASSERT_EQ(toolkit.importDialogs.size(), 2u);
  EXPECT_EQ(toolkit.importDialogs[0].width, 256);
  EXPECT_NE(editor->screens.current(), before);
  EXPECT_EQ(editor->document.CurrentFileName, "");
  EXPECT_EQ(editor->document.sourceKind, SourceKind::None);

  toolkit.clipboard.picture = {1, 2, 3, 4};
  Menu(MenuId::Paste);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text.rfind("this picture cannot be imported!\nclipboard\n", 0), 0u);
}

// Flash on: each tick draws the other phase into the flashing cells alone,
// the highlighted one kept highlighted; the canvases are then what a full
// render of that phase draws. Off shows the first phase again, and the timer
// is wanted only while on and some cell flashes.
TEST_F(PictureOutFixture, FlashTicksRepaintOnlyTheFlashingCells) {
  const ScreenImage screen = FlashingScreen();
  Load(screen);
  EXPECT_FALSE(FlashWanted(*editor));
  Menu(MenuId::ViewFlash);
  EXPECT_TRUE(editor->flashShown);
  EXPECT_TRUE(FlashWanted(*editor));
  DispatchControlEvent(*editor, toolkit, static_cast<int>(ControlId::ColourCanvas), ControlEventType::MouseMove,
                       31 * 16 + 3, 5);  // over the flashing cell 31,0
  const std::string title = toolkit.titles.back();
  Canvas bitmap(512, 384, 0), colour(512, 384, 0);
  for (bool swapped : {true, false, true}) {
    toolkit.repaints.clear();
    toolkit.cellRepaints.clear();
    AdvanceFlash(*editor, toolkit);
    EXPECT_EQ(editor->flashSwapped, swapped);
    EXPECT_TRUE(toolkit.repaints.empty());
    EXPECT_EQ(toolkit.cellRepaints.size(), 8u);  // four cells on two canvases
    for (const auto& cell : toolkit.cellRepaints) EXPECT_TRUE(screen[AttributeOffset(cell.col, cell.row)] & 0x80);
    RenderEditorViews(screen, ViewMode::Normal, false, 31, 0, bitmap, colour, swapped);
    EXPECT_EQ(editor->bitmapCanvas.pixels, bitmap.pixels);
    EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
  }
  // The title and a move of the highlight are as in the first phase.
  EXPECT_EQ(toolkit.titles.back(), title);
  DispatchControlEvent(*editor, toolkit, static_cast<int>(ControlId::ColourCanvas), ControlEventType::MouseMove,
                       12 * 16 + 3, 9 * 16 + 5);  // over the flashing cell 12,9 (cell 300)
  RenderEditorViews(screen, ViewMode::Normal, false, 12, 9, bitmap, colour, true);
  EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
  Menu(MenuId::ViewFlash);
  EXPECT_FALSE(FlashWanted(*editor));
  RenderEditorViews(screen, ViewMode::Normal, false, -1, -1, bitmap, colour);
  EXPECT_EQ(editor->colourCanvas.pixels, colour.pixels);
  toolkit.cellRepaints.clear();
  AdvanceFlash(*editor, toolkit);
  EXPECT_TRUE(toolkit.cellRepaints.empty());

  ScreenImage still = screen;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) still[i] &= 0x7F;
  Load(still);
  Menu(MenuId::ViewFlash);
  EXPECT_FALSE(FlashWanted(*editor));
}

}  // namespace
}  // namespace kelmarin
