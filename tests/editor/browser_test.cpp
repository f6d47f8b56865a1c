#include "editor/browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/render.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "editor/save.h"
#include "files/load.h"
#include "model/screen.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using testing::FakeToolkit;
using testing::Message;
using testing::TempDir;
using Row = std::vector<std::string>;

// One catalogue entry; name must be 8 bytes (zeros and any other bytes allowed).
struct EntrySpec {
  std::string name;
  std::uint8_t type = 'C';
  std::uint16_t start = 16384;
  std::uint16_t length = 6912;
  std::uint8_t sectors = 27;
  std::uint8_t sector = 0;
  std::uint8_t track = 1;
};

void PutEntry(Bytes& image, std::size_t index, const EntrySpec& e) {
  ASSERT_EQ(e.name.size(), 8u) << e.name;
  std::uint8_t* at = image.data() + index * 16;
  std::memcpy(at, e.name.data(), 8);
  at[8] = e.type;
  at[9] = static_cast<std::uint8_t>(e.start & 0xFF);
  at[10] = static_cast<std::uint8_t>(e.start >> 8);
  at[11] = static_cast<std::uint8_t>(e.length & 0xFF);
  at[12] = static_cast<std::uint8_t>(e.length >> 8);
  at[13] = e.sectors;
  at[14] = e.sector;
  at[15] = e.track;
}

// An image of the given size: a recognisable byte pattern everywhere, track 0
// holding the entries, their end mark and non-zero filler after it (so bytes
// left over from the catalogue would show).
Bytes BuildImage(std::size_t size, const std::vector<EntrySpec>& entries) {
  Bytes image = testing::PatternBytes(size, 91);
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 4096); ++i) image[i] = 0xA5;
  for (std::size_t i = 0; i < entries.size(); ++i) PutEntry(image, i, entries[i]);
  if (entries.size() < 256) image[entries.size() * 16] = 0;
  return image;
}

ScreenImage ScreenAt(const Bytes& image, std::size_t offset) {
  ScreenImage screen{};
  for (std::size_t i = 0; i < screen.size() && offset + i < image.size(); ++i) screen[i] = image[offset + i];
  return screen;
}

Canvas PreviewOf(const ScreenImage& screen) {
  Canvas canvas(256, 192, 0);
  RenderScreenAtScaleOne(screen, 192, canvas);
  return canvas;
}

class TrdBrowser : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    testing::WriteBytes(path, bytes);
    return path;
  }
  void Drop(const std::string& paths) { DropTrdImage(editor, toolkit, paths); }
  void Preview(int row) { PreviewTrdEntry(editor, toolkit, row); }
  // Takes the row's entry and changes every byte of the current screen, so a
  // write shows as exactly 6912 changed bytes.
  void TakeAndChangeEveryByte(int row) {
    Preview(row);
    TakeTrdEntry(editor, toolkit);
    for (std::uint8_t& b : editor.screens.current()) b ^= 0xFF;
  }

  TempDir dir;
  FakeToolkit toolkit;
  std::unique_ptr<Editor> owned = std::make_unique<Editor>();
  Editor& editor = *owned;
};

// Entries whose rows show every column rule: trailing blanks kept, a zero
// byte cutting the name, all eight bytes without one, type 0, a deleted entry
// (first byte 1) and bytes above 127 and below 32 passed through raw.
const std::vector<EntrySpec> kMixedEntries = {
    {"pic     ", 'C', 16384, 6912, 27, 1, 1},
    {"abcde\0gh"s, 0, 0, 100, 1, 4, 2},
    {"12345678", 'B', 65535, 6912, 27, 9, 10},
    {"\x01"
     "eleted ",
     'C', 0, 6912, 27, 15, 255},
    {"\xC0\x7F\x1B\x80ok\t\xFF", '#', 258, 6912, 27, 0, 0},
    {"tail    ", 'C', 16384, 6913, 28, 2, 3},
};

TEST_F(TrdBrowser, RowsShowTheSixColumnsAndTheFilterKeepsOnlyScreenLengths) {
  const std::string path = Write("mixed.trd", BuildImage(8192, kMixedEntries));
  const std::vector<Row> all = {
      {"pic     ", "C", "16384", "6912", "1", "1"},
      {"abcde", "", "0", "100", "2", "4"},
      {"12345678", "B", "65535", "6912", "10", "9"},
      {"\x01"
       "eleted ",
       "C", "0", "6912", "255", "15"},
      {"\xC0\x7F\x1B\x80ok\t\xFF", "#", "258", "6912", "0", "0"},
      {"tail    ", "C", "16384", "6913", "3", "2"},
  };

  Drop(path);
  EXPECT_EQ(toolkit.rows, (std::vector<Row>{all[0], all[2], all[3], all[4]}));
  EXPECT_EQ(editor.document.TrdImagePath, path);
  EXPECT_EQ(editor.trdListEntryCount, 4);

  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  Drop(path);
  EXPECT_EQ(toolkit.rows, all);
  EXPECT_EQ(editor.trdListEntryCount, 6);
  EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(TrdBrowser, WalkGoesAsFarAsWholeEntriesAndTheEndMarkOrTrackZeroAllow) {
  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  // Every entry named after its index, no zero first byte anywhere.
  Bytes unended(12288, 'x');
  for (std::size_t i = 0; i < unended.size() / 16; ++i) {
    const std::string name = "e" + std::to_string(1000 + i).substr(1) + "    ";
    std::memcpy(unended.data() + i * 16, name.data(), 8);
  }
  Bytes firstZero = unended;
  firstZero[0] = 0;

  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t rows;
  };
  const Case cases[] = {
      {"first byte 0 lists nothing", firstZero, 0},
      {"empty file", {}, 0},
      {"two whole entries and part of a third", Bytes(unended.begin(), unended.begin() + 40), 2},
      {"4096 bytes without an end mark", Bytes(unended.begin(), unended.begin() + 4096), 256},
      {"nothing past track 0 is read", unended, 256},
  };
  for (const Case& c : cases) {
    Drop(Write("walk.trd", c.bytes));
    ASSERT_EQ(toolkit.rows.size(), c.rows) << c.what;
    if (c.rows == 256) {
      EXPECT_EQ(toolkit.rows.back()[0], "e255    ") << c.what;
    }
  }
}

TEST_F(TrdBrowser, ADropThatCannotBeReadEmptiesTheListAndChangesNothingElse) {
  const std::string good = Write("good.trd", BuildImage(65536, kMixedEntries));
  std::filesystem::create_directory(dir.path() / "folder.trd");
  const std::string bad[] = {dir.file("missing.trd"), dir.file("folder.trd"), ""};

  for (const std::string& path : bad) {
    Drop(good);
    Preview(0);
    TakeTrdEntry(editor, toolkit);
    const ScreenImage screen = editor.screens.current();
    const TrdEntryLocation source = editor.document.TrdSourceEntry;
    const std::vector<std::uint32_t> preview = editor.previewCanvas.pixels;
    toolkit.repaints.clear();

    Drop(path);
    EXPECT_TRUE(toolkit.rows.empty()) << path;
    EXPECT_EQ(editor.trdListEntryCount, 0) << path;
    EXPECT_EQ(editor.document.TrdImagePath, path);
    EXPECT_EQ(editor.TrdPreviewEntry.offset, -1) << path;
    EXPECT_TRUE(toolkit.messages.empty()) << path;
    EXPECT_TRUE(toolkit.repaints.empty()) << path;
    EXPECT_EQ(editor.screens.current(), screen) << path;
    EXPECT_EQ(editor.document.sourceKind, SourceKind::TrdEntry) << path;
    EXPECT_EQ(editor.document.TrdSourceEntry.imagePath, source.imagePath) << path;
    EXPECT_EQ(editor.document.TrdSourceEntry.offset, source.offset) << path;
    EXPECT_EQ(editor.previewCanvas.pixels, preview) << path;
  }
}

TEST_F(TrdBrowser, AnUnreadableImageListsNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reading";
  const std::string path = Write("locked.trd", BuildImage(8192, kMixedEntries));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  Drop(path);
  EXPECT_TRUE(toolkit.rows.empty());
  EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(TrdBrowser, SeveralDroppedFilesListTheFirstOnly) {
  const std::string first = Write("first.trd", BuildImage(8192, {kMixedEntries[0]}));
  const std::string second = Write("second.trd", BuildImage(8192, {kMixedEntries[2], kMixedEntries[3]}));
  Drop(first + "\n" + second + "\n");
  EXPECT_EQ(editor.document.TrdImagePath, first);
  ASSERT_EQ(toolkit.rows.size(), 1u);
  EXPECT_EQ(toolkit.rows[0][0], "pic     ");
}

TEST_F(TrdBrowser, SwitchingTheFilterTakesEffectAtTheNextDrop) {
  const std::string path = Write("mixed.trd", BuildImage(8192, kMixedEntries));
  Drop(path);
  const std::vector<Row> screensOnly = toolkit.rows;
  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  DispatchControlEvent(editor, toolkit, static_cast<int>(ControlId::ScreensOnlyCheck), ControlEventType::Click, 0, 0);
  EXPECT_EQ(toolkit.rows, screensOnly);
  Drop(path);
  EXPECT_EQ(toolkit.rows.size(), kMixedEntries.size());
}

TEST_F(TrdBrowser, PreviewReadsTheEntryAtTrackTimes4096PlusSectorTimes256) {
  struct Case {
    std::uint8_t track, sector, sectors;
    std::int32_t offset;
  };
  const Case cases[] = {
      {1, 0, 27, 4096},
      {10, 9, 30, 10 * 4096 + 9 * 256},
      {0, 0, 27, 0},  // the catalogue itself, read as a screen
      {2, 15, 255, 2 * 4096 + 15 * 256},
  };
  std::vector<EntrySpec> entries;
  for (const Case& c : cases) entries.push_back({"screen  ", 'C', 16384, 6912, c.sectors, c.sector, c.track});
  const Bytes image = BuildImage(16 * 4096, entries);
  const std::string path = Write("offsets.trd", image);
  Drop(path);

  for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
    const Case& c = cases[row];
    toolkit.repaints.clear();
    Preview(row);
    const ScreenImage expected = ScreenAt(image, static_cast<std::size_t>(c.offset));
    EXPECT_EQ(editor.TrdBuffer, expected) << "row " << row;
    EXPECT_EQ(editor.TrdPreviewEntry.imagePath, path);
    EXPECT_EQ(editor.TrdPreviewEntry.offset, c.offset) << "row " << row;
    EXPECT_EQ(editor.TrdPreviewEntry.sectorCount, c.sectors) << "row " << row;
    EXPECT_EQ(toolkit.repaints, std::vector<ControlId>{ControlId::TrdPreviewCanvas});
    EXPECT_EQ(editor.previewCanvas.pixels, PreviewOf(expected).pixels) << "row " << row;
  }
}

TEST_F(TrdBrowser, PreviewTakesTrackAndSectorFromTheRowTexts) {
  // The rows are the only record once the catalogue has left the buffer.
  const Bytes image = BuildImage(16 * 4096, {{"one     ", 'C', 0, 6912, 27, 0, 1}});
  Drop(Write("texts.trd", image));
  toolkit.rows[0][4] = "3";
  toolkit.rows[0][5] = "7";
  Preview(0);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, 3 * 4096 + 7 * 256);
  EXPECT_EQ(editor.TrdBuffer, ScreenAt(image, 3 * 4096 + 7 * 256));
}

TEST_F(TrdBrowser, PreviewChangesNothingForABadRowOrAnImageThatCannotBeOpened) {
  const Bytes image = BuildImage(16 * 4096, {kMixedEntries[0], kMixedEntries[2]});
  const std::string path = Write("bad-rows.trd", image);

  struct Case {
    const char* what;
    int row;
    int column;  // -1: leave the texts alone
    const char* text;
  };
  const Case cases[] = {
      {"row before the first", -1, -1, ""},
      {"row past the last", 2, -1, ""},
      {"track not a number", 1, 4, "abc"},
      {"track 256", 1, 4, "256"},
      {"track empty", 1, 4, ""},
      {"track negative", 1, 4, "-1"},
      {"track with a blank", 1, 4, " 1"},
      {"track of four digits", 1, 4, "0001"},
      {"sector not a number", 1, 5, "9x"},
  };
  for (const Case& c : cases) {
    Drop(path);
    Preview(0);
    const ScreenImage buffer = editor.TrdBuffer;
    toolkit.repaints.clear();
    if (c.column >= 0) toolkit.rows[1][static_cast<std::size_t>(c.column)] = c.text;
    Preview(c.row);
    EXPECT_EQ(editor.TrdBuffer, buffer) << c.what;
    EXPECT_EQ(editor.TrdPreviewEntry.offset, 4096 + 256) << c.what;
    EXPECT_TRUE(toolkit.repaints.empty()) << c.what;
  }

  // A screen file dropped on an editor canvas empties the image path: the
  // rows stay but lead nowhere. So does an image removed after the drop.
  Drop(path);
  const std::string notAScreen = Write("short.scr", Bytes(100, 1));
  DropScreenFile(editor, toolkit, notAScreen);
  toolkit.repaints.clear();
  Preview(1);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, -1);
  EXPECT_TRUE(toolkit.repaints.empty());

  Drop(path);
  std::filesystem::remove(path);
  Preview(1);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, -1);
  EXPECT_TRUE(toolkit.repaints.empty());

  // A folder in the image's place opens on some systems but is no image.
  Write("bad-rows.trd", image);
  Drop(path);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  Preview(1);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, -1);
  EXPECT_TRUE(toolkit.repaints.empty());
}

TEST_F(TrdBrowser, WhatATruncatedImageDoesNotHoldReadsAsZero) {
  // Entry A lies whole in the image, B has only 512 bytes before the end, C
  // starts past it.
  const std::vector<EntrySpec> entries = {
      {"whole   ", 'C', 0, 6912, 27, 0, 1},
      {"cut     ", 'C', 0, 6912, 27, 11, 2},
      {"beyond  ", 'C', 0, 6912, 27, 0, 200},
  };
  const std::size_t cutAt = 2 * 4096 + 11 * 256;
  const Bytes image = BuildImage(cutAt + 512, entries);
  Drop(Write("short.trd", image));

  // Straight after the drop the buffer holds track 0; then after A, a screen.
  for (int before : {-1, 0}) {
    if (before >= 0) Preview(before);
    Preview(1);
    const ScreenImage expected = ScreenAt(image, cutAt);
    EXPECT_EQ(editor.TrdBuffer, expected) << "after " << before;
    EXPECT_TRUE(
        std::all_of(editor.TrdBuffer.begin() + 512, editor.TrdBuffer.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_NE(editor.TrdBuffer[0], 0);
  }

  Preview(2);
  EXPECT_EQ(editor.TrdBuffer, ScreenImage{});
  EXPECT_EQ(editor.TrdPreviewEntry.offset, 200 * 4096);
  EXPECT_TRUE(std::all_of(editor.previewCanvas.pixels.begin(), editor.previewCanvas.pixels.end(),
                          [](std::uint32_t p) { return p == 0xFF000000u; }));
}

TEST_F(TrdBrowser, PreviewDrawsAtScaleOneWithNormalLevel192AndNoFlash) {
  ScreenImage& s = editor.TrdBuffer;
  s.fill(0);
  s[0] = 0x80;                           // (0,0) set, (1..7,0) clear
  s[256] = 0xFF;                         // pixel line 1 is 256 bytes on
  s[6144] = 0x80 | 0x40 | (1 << 3) | 2;  // flash, bright, paper blue, ink red
  s[1] = 0x01;                           // (15,0) set, (8..14,0) clear
  s[6145] = (6 << 3) | 5;                // paper yellow, ink cyan, not bright
  s[6144 + 32] = 0x47;                   // cell (0,1): bright white ink, no pixels
  RenderTrdPreview(editor, toolkit);

  const Canvas& c = editor.previewCanvas;
  struct Case {
    int x, y;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {0, 0, 0xFFFF0000u},  {1, 0, 0xFF0000FFu}, {7, 0, 0xFF0000FFu},     {0, 1, 0xFFFF0000u},
      {7, 1, 0xFFFF0000u},  {0, 2, 0xFF0000FFu}, {15, 0, 0xFF00C0C0u},    {8, 0, 0xFFC0C000u},
      {14, 0, 0xFFC0C000u}, {0, 8, 0xFF000000u}, {255, 191, 0xFF000000u},
  };
  for (const Case& k : cases) EXPECT_EQ(c.at(k.x, k.y), k.rgb) << k.x << "," << k.y;
  EXPECT_EQ(toolkit.repaints, std::vector<ControlId>{ControlId::TrdPreviewCanvas});
}

TEST_F(TrdBrowser, TakeCopiesThePreviewedScreenAndRecordsItsEntry) {
  const Bytes image = BuildImage(16 * 4096, {kMixedEntries[0], kMixedEntries[2]});
  const std::string path = Write("take.trd", image);
  editor.document.CurrentFileName = "/pics/earlier.scr";
  editor.document.sourceKind = SourceKind::PlainFile;
  editor.screens.snapshot().fill(0x3C);
  const ScreenImage before = editor.screens.current();

  // Nothing previewed since the start: a take does nothing.
  Drop(path);
  TakeTrdEntry(editor, toolkit);
  EXPECT_EQ(editor.screens.current(), before);
  EXPECT_TRUE(toolkit.shownTabs.empty());
  EXPECT_EQ(editor.document.sourceKind, SourceKind::PlainFile);
  EXPECT_EQ(editor.document.TrdSourceEntry.offset, -1);

  Preview(1);
  toolkit.repaints.clear();
  TakeTrdEntry(editor, toolkit);
  const std::int32_t offsetA = 10 * 4096 + 9 * 256;
  EXPECT_EQ(editor.screens.current(), ScreenAt(image, offsetA));
  EXPECT_EQ(toolkit.shownTabs, std::vector<int>{kImageTab});
  EXPECT_EQ(editor.document.sourceKind, SourceKind::TrdEntry);
  EXPECT_EQ(editor.document.TrdSourceEntry.imagePath, path);
  EXPECT_EQ(editor.document.TrdSourceEntry.offset, offsetA);
  EXPECT_EQ(editor.document.TrdSourceEntry.sectorCount, 27);
  EXPECT_EQ(editor.document.CurrentFileName, "/pics/earlier.scr");
  EXPECT_TRUE(std::all_of(editor.screens.snapshot().begin(), editor.screens.snapshot().end(),
                          [](std::uint8_t b) { return b == 0x3C; }));
  EXPECT_EQ(toolkit.repaints, (std::vector<ControlId>{ControlId::BitmapCanvas, ControlId::ColourCanvas}));

  // Previewing B or dropping an image again never moves the taken entry, and
  // after a drop a take does nothing until a row is previewed.
  Preview(0);
  EXPECT_EQ(editor.document.TrdSourceEntry.offset, offsetA);
  const std::vector<std::uint32_t> preview = editor.previewCanvas.pixels;
  Drop(path);
  EXPECT_EQ(editor.previewCanvas.pixels, preview);
  TakeTrdEntry(editor, toolkit);
  EXPECT_EQ(editor.screens.current(), ScreenAt(image, offsetA));
  EXPECT_EQ(editor.document.TrdSourceEntry.offset, offsetA);
  EXPECT_EQ(toolkit.shownTabs.size(), 1u);
}

TEST_F(TrdBrowser, DispatchRoutesDropsClicksAndDoubleClicksOfTheList) {
  const Bytes image = BuildImage(16 * 4096, {kMixedEntries[0], kMixedEntries[2]});
  const std::string path = Write("dispatch.trd", image);
  const int list = static_cast<int>(ControlId::TrdList);
  auto control = [&](ControlEventType type) {
    Event e;
    e.kind = EventKind::Control;
    e.id = list;
    e.type = type;
    return HandleEvent(editor, toolkit, e);
  };

  Event drop;
  drop.kind = EventKind::FileDrop;
  drop.id = list;
  drop.text = path;
  EXPECT_TRUE(HandleEvent(editor, toolkit, drop));
  EXPECT_EQ(toolkit.rows.size(), 2u);

  // A click with no row selected reports nothing to preview.
  control(ControlEventType::Click);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, -1);

  // A double click on a row: its first press arrives as a click.
  toolkit.selected[ControlId::TrdList] = 1;
  control(ControlEventType::Click);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, 10 * 4096 + 9 * 256);
  control(ControlEventType::DoubleClick);
  EXPECT_EQ(editor.screens.current(), ScreenAt(image, 10 * 4096 + 9 * 256));
  EXPECT_EQ(editor.document.sourceKind, SourceKind::TrdEntry);

  // Other reports of the list do nothing; a double click on the empty part of
  // the list takes the entry previewed last.
  toolkit.selected[ControlId::TrdList] = 0;
  control(ControlEventType::Change);
  control(ControlEventType::RightButtonDown);
  EXPECT_EQ(editor.TrdPreviewEntry.offset, 10 * 4096 + 9 * 256);
  control(ControlEventType::Click);
  toolkit.selected[ControlId::TrdList] = -1;
  control(ControlEventType::DoubleClick);
  EXPECT_EQ(editor.document.TrdSourceEntry.offset, 4096 + 256);
  EXPECT_EQ(editor.screens.current(), ScreenAt(image, 4096 + 256));
}

// --- Save of a taken entry ----------------------------------------------------

// The bytes at which two files differ, or every byte of the longer one's tail.
std::vector<std::size_t> DifferingOffsets(const Bytes& a, const Bytes& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) at.push_back(i);
  return at;
}

Bytes WithScreenAt(Bytes image, std::size_t offset, const ScreenImage& screen) {
  std::copy(screen.begin(), screen.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
  return image;
}

TEST_F(TrdBrowser, SaveWritesTheTakenEntryInPlaceUnlessItIsTooSmallOrOnTheCatalogueTrack) {
  const std::size_t imageSize = 16 * 4096;
  // The last entry ends exactly at the end of the image.
  const std::vector<EntrySpec> entries = {
      {"a       ", 'C', 16384, 6912, 27, 0, 1},  {"b       ", 'C', 16384, 6912, 30, 9, 10},
      {"end     ", 'C', 16384, 6912, 27, 5, 14}, {"big     ", 'C', 16384, 6912, 255, 4, 3},
      {"small   ", 'C', 16384, 6912, 26, 0, 5},  {"empty   ", 'C', 16384, 6912, 0, 0, 7},
      {"system  ", 'C', 16384, 6912, 27, 8, 0},  // over the disk info sector
  };
  ASSERT_EQ(14u * 4096 + 5 * 256 + 6912, imageSize);
  struct Case {
    const char* what;
    int take;
    int previewAfter;  // -1: none
    bool written;
    const char* refusal = "entry is too small to hold a screen!";
  };
  const Case cases[] = {
      {"27 sectors", 0, -1, true},
      {"30 sectors, deep in the image", 1, -1, true},
      {"ending at the image's last byte", 2, -1, true},
      {"255 sectors", 3, -1, true},
      {"take A, preview B: A is written", 0, 1, true},
      {"take B, preview the small one: B is written", 1, 4, true},
      {"26 sectors", 4, -1, false},
      {"0 sectors", 5, -1, false},
      {"take the small one, preview A: still refused", 4, 0, false},
      {"on track 0, over the catalogue", 6, -1, false, "entry lies on the catalogue track!"},
  };
  const Bytes original = BuildImage(imageSize, entries);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("save.trd", original);
    toolkit.messages.clear();
    Drop(path);
    ASSERT_EQ(editor.trdListEntryCount, static_cast<int>(entries.size()));
    TakeAndChangeEveryByte(c.take);
    const std::size_t offset = static_cast<std::size_t>(entries[c.take].track) * 4096 + entries[c.take].sector * 256u;
    if (c.previewAfter >= 0) Preview(c.previewAfter);

    SaveCommand(editor, toolkit);
    const Bytes after = testing::ReadBytes(path);
    if (c.written) {
      EXPECT_TRUE(toolkit.messages.empty());
      EXPECT_EQ(after, WithScreenAt(original, offset, editor.screens.current()));
      const std::vector<std::size_t> changed = DifferingOffsets(original, after);
      ASSERT_EQ(changed.size(), kScreenSize);
      EXPECT_EQ(changed.front(), offset);
      EXPECT_EQ(changed.back(), offset + kScreenSize - 1);
    } else {
      EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", std::string(c.refusal) + "\n" + path}}));
      EXPECT_EQ(after, original);
    }
    EXPECT_EQ(editor.document.sourceKind, SourceKind::TrdEntry);
  }
}

TEST_F(TrdBrowser, SaveOfAnEntryWhoseImageIsGoneReportsItAndMakesNoFile) {
  const std::string path = Write("gone.trd", BuildImage(16 * 4096, {kMixedEntries[0]}));
  Drop(path);
  TakeAndChangeEveryByte(0);
  std::filesystem::remove(path);
  SaveCommand(editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", "error saving file!\n" + path}}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TrdBrowser, SaveOfAnEntryInAReadOnlyImageReportsItAndChangesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop writing";
  const Bytes original = BuildImage(16 * 4096, {kMixedEntries[0]});
  const std::string path = Write("locked.trd", original);
  Drop(path);
  TakeAndChangeEveryByte(0);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  SaveCommand(editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", "error saving file!\n" + path}}));
  EXPECT_EQ(testing::ReadBytes(path), original);
}

// --- The real disk images of the corpus -----------------------------------

std::string CorpusFile(const std::vector<std::filesystem::path>& files, const std::string& name) {
  for (const auto& f : files)
    if (f.filename() == name) return f.string();
  return {};
}

TEST_F(TrdBrowser, CorpusImagesListTheirScreensAndAllTheirEntries) {
  const auto files = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(files);
  struct Case {
    const char* file;
    std::size_t screens;
    std::size_t entries;
  };
  const Case cases[] = {
      {"cc999gfx.trd", 24, 25}, {"vsjo-kubikami-en.trd", 1, 4},
      {"refresh.trd", 4, 43},   {"pdx_16kb.trd", 1, 7},
      {"sp18.trd", 1, 10},      {"rush.trd", 0, 61},
      {"e96info2.trd", 0, 2},   {"evo_256c-5.trd", 0, 42},
  };
  for (const Case& c : cases) {
    const std::string path = CorpusFile(files, c.file);
    ASSERT_FALSE(path.empty()) << c.file;
    toolkit.checked[ControlId::ScreensOnlyCheck] = true;
    Drop(path);
    EXPECT_EQ(toolkit.rows.size(), c.screens) << c.file;
    for (const Row& row : toolkit.rows) EXPECT_EQ(row[3], "6912") << c.file;
    toolkit.checked[ControlId::ScreensOnlyCheck] = false;
    Drop(path);
    EXPECT_EQ(toolkit.rows.size(), c.entries) << c.file;
  }
}

TEST_F(TrdBrowser, CorpusRowsKeepOddNamesAndDeletedEntries) {
  const auto files = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(files);

  Drop(CorpusFile(files, "cc999gfx.trd"));
  ASSERT_EQ(toolkit.rows.size(), 24u);
  EXPECT_EQ(toolkit.rows[0], (Row{"bc & dp ", "C", "8251", "6912", "10", "0"}));
  EXPECT_EQ(toolkit.rows[1][0], "$funtier");
  EXPECT_EQ(toolkit.rows[2][0], "future! ");
  EXPECT_EQ(toolkit.rows[17], (Row{"hellroad", "C", "8224", "6912", "38", "11"}));

  Drop(CorpusFile(files, "sp18.trd"));
  ASSERT_EQ(toolkit.rows.size(), 1u);
  EXPECT_EQ(toolkit.rows[0], (Row{"prince_d", "C", "16384", "6912", "132", "4"}));

  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  Drop(CorpusFile(files, "evo_256c-5.trd"));
  EXPECT_EQ(toolkit.rows[0], (Row{"\x01oot    ", "B", "806", "734", "1", "0"}));
  Drop(CorpusFile(files, "sp18.trd"));
  EXPECT_EQ(toolkit.rows[9], (Row{"c.blood+", "C", "0", "0", "150", "13"}));
}

TEST_F(TrdBrowser, CorpusPreviewsMatchTheScreensCutOutOfTheImages) {
  const auto images = testing::CorpusFiles("trd");
  const auto screens = testing::CorpusFiles("scr");
  KELMARIN_REQUIRE_CORPUS(images);
  KELMARIN_REQUIRE_CORPUS(screens);
  struct Case {
    const char* image;
    const char* name;
    const char* screen;
  };
  const Case cases[] = {
      {"cc999gfx.trd", "hellroad", "cc999gfx_hellroad.scr"},
      {"cc999gfx.trd", "vfx1    ", "cc999gfx_vfx1.scr"},
      {"vsjo-kubikami-en.trd", "LOADING ", "kubikami_loading.scr"},
  };
  for (const Case& c : cases) {
    Drop(CorpusFile(images, c.image));
    const auto row =
        std::find_if(toolkit.rows.begin(), toolkit.rows.end(), [&](const Row& r) { return r[0] == c.name; });
    ASSERT_NE(row, toolkit.rows.end()) << c.name;
    Preview(static_cast<int>(row - toolkit.rows.begin()));
    const Bytes file = testing::ReadBytes(CorpusFile(screens, c.screen));
    const ScreenImage expected = ScreenAt(file, 0);
    EXPECT_EQ(editor.TrdBuffer, expected) << c.name;
    EXPECT_EQ(editor.previewCanvas.pixels, PreviewOf(expected).pixels) << c.name;
    TakeTrdEntry(editor, toolkit);
    EXPECT_EQ(editor.screens.current(), expected) << c.name;
  }
}

TEST_F(TrdBrowser, CorpusTruncatedImagePreviewsZerosPastItsEnd) {
  const auto files = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(files);
  const std::string path = CorpusFile(files, "e96info2.trd");
  const Bytes image = testing::ReadBytes(path);
  ASSERT_EQ(image.size(), 16896u);
  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  Drop(path);
  ASSERT_EQ(toolkit.rows.size(), 2u);
  EXPECT_EQ(toolkit.rows[1], (Row{"boot    ", "B", "32", "32", "4", "1"}));
  Preview(0);  // fills the buffer with the first entry's bytes
  Preview(1);  // 4 * 4096 + 256: only 256 bytes before the end
  EXPECT_EQ(editor.TrdBuffer, ScreenAt(image, 16640));
  EXPECT_TRUE(
      std::all_of(editor.TrdBuffer.begin() + 256, editor.TrdBuffer.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(TrdBrowser, CorpusEntryEditedAndSavedChangesOnlyItsOwnCellInACopyOfTheImage) {
  const auto files = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(files);
  struct Case {
    const char* image;
    const char* name;
    std::size_t offset;
  };
  const Case cases[] = {
      {"sp18.trd", "prince_d", 132 * 4096 + 4 * 256},  // 255 sectors in its catalogue entry
      {"cc999gfx.trd", "hellroad", 38 * 4096 + 11 * 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const Bytes original = testing::ReadBytes(CorpusFile(files, c.image));
    ASSERT_FALSE(original.empty());
    const std::string copy = Write(c.image, original);
    Drop(copy);
    const auto row =
        std::find_if(toolkit.rows.begin(), toolkit.rows.end(), [&](const Row& r) { return r[0] == c.name; });
    ASSERT_NE(row, toolkit.rows.end());
    Preview(static_cast<int>(row - toolkit.rows.begin()));
    TakeTrdEntry(editor, toolkit);
    ASSERT_EQ(editor.screens.current(), ScreenAt(original, c.offset));

    FlipCell(editor.screens.current(), 5, 7);
    SaveCommand(editor, toolkit);
    EXPECT_TRUE(toolkit.messages.empty());
    const Bytes after = testing::ReadBytes(copy);
    EXPECT_EQ(after, WithScreenAt(original, c.offset, editor.screens.current()));
    // A cell is eight bitmap bytes and its attribute; all of them lie in the entry.
    const std::vector<std::size_t> changed = DifferingOffsets(original, after);
    EXPECT_FALSE(changed.empty());
    EXPECT_LE(changed.size(), 9u);
    for (std::size_t at : changed) {
      EXPECT_GE(at, c.offset);
      EXPECT_LT(at, c.offset + kScreenSize);
    }
  }
}

}  // namespace
}  // namespace kelmarin
