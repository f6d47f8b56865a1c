// The browser with SCL archives: their rows, previews and takes, the warning
// for a damaged archive, and Save back into an entry with the checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "model/screen.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"
#include "trd/disk.h"
#include "trd/scl.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::FakeToolkit;
using testing::FilledBytes;
using testing::Message;
using testing::SclArchiveBytes;
using testing::TempDir;
using Row = std::vector<std::string>;

ScreenImage ScreenFrom(const Bytes& bytes, std::size_t offset) {
  ScreenImage screen{};
  for (std::size_t i = 0; i < screen.size() && offset + i < bytes.size(); ++i) screen[i] = bytes[offset + i];
  return screen;
}

bool AllZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The bytes of an entry's own sectors.
Bytes EntryBytes(const Bytes& bytes, const SclArchive& archive, std::size_t index) {
  const std::size_t from = archive.dataOffsets[index];
  const std::size_t to = std::min(bytes.size(), from + std::size_t(archive.entries[index].sectors) * 256);
  return from < to
             ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to))
             : Bytes{};
}

std::vector<std::size_t> Differences(const Bytes& a, const Bytes& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

// Four files: a 2-sector BASIC boot, a 27-sector screen, a 3-sector code file
// and, last, a screen-length entry in only 26 sectors. Data begins at 9 + 56.
const std::vector<testing::SclFile> kFiles = {
    {"boot", 'B', 10, 300, FilledBytes(300, 4)},
    {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)},
    {"code", 'C', 32768, 700, FilledBytes(700, 2)},
    {"short", 'C', 16384, 6912, FilledBytes(6656, 7)},
};
constexpr std::size_t kDataStart = 9 + 4 * 14;
constexpr std::size_t kSplashOffset = kDataStart + 2 * 256;
constexpr std::size_t kShortOffset = kDataStart + (2 + 27 + 3) * 256;

class SclBrowser : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    testing::WriteBytes(path, bytes);
    return path;
  }
  void Drop(const std::string& path) { DropTrdImage(editor, toolkit, path); }
  void Preview(int row) { PreviewTrdEntry(editor, toolkit, row); }
  void TakeAndChange(int row) {
    Preview(row);
    TakeTrdEntry(editor, toolkit);
    for (std::uint8_t& b : editor.screens.current()) b ^= 0x5A;
  }

  TempDir dir;
  FakeToolkit toolkit;
  std::unique_ptr<Editor> owned = std::make_unique<Editor>();
  Editor& editor = *owned;
  const Bytes archive = SclArchiveBytes(kFiles);
};

TEST_F(SclBrowser, RowsShowTheSixColumnsWithTheFirstSectorOfTheDataAndNoTrack) {
  const std::string path = Write("four.scl", archive);
  const std::vector<Row> all = {
      {"boot    ", "B", "10", "300", "", "0"},
      {"splash  ", "C", "16384", "6912", "", "2"},
      {"code    ", "C", "32768", "700", "", "29"},
      {"short   ", "C", "16384", "6912", "", "32"},
  };
  Drop(path);
  EXPECT_EQ(toolkit.rows, (std::vector<Row>{all[1], all[3]}));
  EXPECT_EQ(editor.document.TrdImagePath, path);
  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  Drop(path);
  EXPECT_EQ(toolkit.rows, all);
  // The last entry is a screen's length in 26 sectors: the check says so.
  ASSERT_EQ(toolkit.messages.size(), 2u);
  EXPECT_EQ(toolkit.messages[1].text,
            "SCL archive is damaged!\n" + path + "\nentry #3 \"short.C\" is 6912 bytes long but has only 26 sectors");

  // Read as a disk catalogue, the same file would have shown "SINCLAIR" rows.
  for (const Row& row : toolkit.rows) EXPECT_NE(row[0].substr(0, 4), "SINC");
}

TEST_F(SclBrowser, PreviewReadsTheEntryDataAndZerosWhereTheDataEndsAndTakeRecordsTheArchiveEntry) {
  const std::string path = Write("four.scl", archive);
  Drop(path);
  ASSERT_EQ(toolkit.rows.size(), 2u);

  Preview(0);
  EXPECT_EQ(editor.TrdBuffer, ScreenFrom(archive, kSplashOffset));
  EXPECT_EQ(editor.TrdPreviewEntry.offset, static_cast<std::int32_t>(kSplashOffset));
  EXPECT_EQ(toolkit.repaints.back(), ControlId::TrdPreviewCanvas);

  // The 26-sector entry is the last: its 6657th byte on would be the
  // checksum, which is no part of it.
  Preview(1);
  EXPECT_TRUE(std::equal(editor.TrdBuffer.begin(), editor.TrdBuffer.begin() + 6656,
                         archive.begin() + static_cast<std::ptrdiff_t>(kShortOffset)));
  EXPECT_TRUE(AllZero(std::span(editor.TrdBuffer).subspan(6656)));

  Preview(0);
  TakeTrdEntry(editor, toolkit);
  EXPECT_EQ(editor.screens.current(), ScreenFrom(archive, kSplashOffset));
  EXPECT_EQ(editor.document.sourceKind, SourceKind::SclEntry);
  EXPECT_EQ(static_cast<int>(editor.document.sourceKind), 8);
  const TrdEntryLocation& source = editor.document.TrdSourceEntry;
  EXPECT_EQ(source.imagePath, path);
  EXPECT_EQ(source.offset, static_cast<std::int32_t>(kSplashOffset));
  EXPECT_EQ(source.sclIndex, 1);
  EXPECT_EQ(source.sclSize, static_cast<std::int64_t>(archive.size()));
  EXPECT_EQ(source.sectorCount, 27);
  EXPECT_EQ(toolkit.shownTabs, std::vector<int>{kImageTab});

  // A TRD image dropped next is listed as a disk again.
  const std::string trd = Write("disk.trd", testing::ThreeFileTrdImage(FilledBytes(6912, 3)));
  Drop(trd);
  ASSERT_EQ(toolkit.rows.size(), 1u);
  EXPECT_EQ(toolkit.rows[0], (Row{"pic     ", "C", "16384", "6912", "1", "1"}));
  Preview(0);
  EXPECT_EQ(editor.TrdPreviewEntry.sclIndex, -1);
  TakeTrdEntry(editor, toolkit);
  EXPECT_EQ(editor.document.sourceKind, SourceKind::TrdEntry);
}

TEST_F(SclBrowser, ADamagedArchiveIsListedAsFarAsItGoesAndSaidSoOnce) {
  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  Bytes wrongSum = archive;
  wrongSum.back() ^= 0x01;
  Bytes eightTrailing = archive;  // a wrong checksum, then one over it
  eightTrailing[eightTrailing.size() - 4] ^= 0x10;
  const std::uint32_t second = SclChecksum(eightTrailing, eightTrailing.size());
  for (int k = 0; k < 4; ++k) eightTrailing.push_back(static_cast<std::uint8_t>(second >> (8 * k)));
  Bytes countTooLarge = SclArchiveBytes({{"one", 'C', 0, 0, {}}, {"two", 'C', 0, 0, {}}});
  countTooLarge[8] = 5;
  const Bytes cutInHeader(archive.begin(), archive.begin() + 9 + 14 + 14 + 5);
  const Bytes dataCut(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(kSplashOffset + 1000));

  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
    std::string fault;
  };
  const Case cases[] = {
      {"wrong checksum", wrongSum, {"boot    ", "splash  ", "code    ", "short   "}, "differs from the sum"},
      {"8 bytes after the data",
       eightTrailing,
       {"boot    ", "splash  ", "code    ", "short   "},
       "differs from the sum"},
      {"count larger than the headers",
       countTooLarge,
       {"one     ", "two     "},
       "it ends inside its 5 file headers; 2 of them are whole"},
      {"cut inside a header",
       cutInHeader,
       {"boot    ", "splash  "},
       "it ends inside its 4 file headers; 2 of them are whole"},
      {"data past the end",
       dataCut,
       {"boot    ", "splash  ", "code    ", "short   "},
       "the data of its 4 files ends at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("damaged.scl", c.bytes);
    toolkit.messages.clear();
    Drop(path);
    std::vector<std::string> names;
    for (const Row& row : toolkit.rows) names.push_back(row[0]);
    EXPECT_EQ(names, c.names);
    ASSERT_EQ(toolkit.messages.size(), 1u);
    EXPECT_EQ(toolkit.messages[0].title, "Warning");
    const std::string& text = toolkit.messages[0].text;
    EXPECT_EQ(text.rfind("SCL archive is damaged!\n" + path + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    // Previews and takes say nothing more.
    for (int row = 0; row < static_cast<int>(toolkit.rows.size()); ++row) Preview(row);
    TakeTrdEntry(editor, toolkit);
    EXPECT_EQ(toolkit.messages.size(), 1u);
  }
  // The second checksum of the 8-byte tail is named as bytes after the checksum.
  Drop(Write("tail.scl", eightTrailing));
  EXPECT_NE(toolkit.messages.back().text.find("4 bytes follow the checksum"), std::string::npos);

  // An entry whose data lies past the end of a cut archive previews as zeros there.
  Drop(Write("cut.scl", dataCut));
  Preview(1);
  EXPECT_TRUE(std::equal(editor.TrdBuffer.begin(), editor.TrdBuffer.begin() + 1000,
                         dataCut.begin() + static_cast<std::ptrdiff_t>(kSplashOffset)));
  EXPECT_TRUE(AllZero(std::span(editor.TrdBuffer).subspan(1000)));
  Preview(3);
  EXPECT_TRUE(AllZero(editor.TrdBuffer));
}

TEST_F(SclBrowser, SaveWritesTheEntryThenTheChecksumAndNothingElse) {
  Bytes withTail = archive;
  withTail.insert(withTail.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  Bytes wrongSum = archive;
  wrongSum[wrongSum.size() - 2] ^= 0x22;
  for (const Bytes& original : {archive, withTail, wrongSum}) {
    const std::string path = Write("save.scl", original);
    Drop(path);
    TakeAndChange(0);
    toolkit.messages.clear();
    SaveCommand(editor, toolkit);
    EXPECT_TRUE(toolkit.messages.empty());

    const Bytes after = testing::ReadBytes(path);
    ASSERT_EQ(after.size(), original.size());
    const std::size_t sumAt = archive.size() - 4;
    for (std::size_t at : Differences(original, after)) {
      EXPECT_TRUE((at >= kSplashOffset && at < kSplashOffset + kScreenSize) || (at >= sumAt && at < sumAt + 4)) << at;
    }
    EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(archive.size()), after.end(),
                           original.begin() + static_cast<std::ptrdiff_t>(archive.size())));

    // The command line's check calls the sum right, and its read gives the
    // edited screen back; the other entries read as before.
    SclArchive read, before;
    std::string error;
    ASSERT_TRUE(ReadSclArchive(after, read, error));
    ASSERT_TRUE(ReadSclArchive(original, before, error));
    EXPECT_EQ(read.storedChecksum, read.computedChecksum);
    EXPECT_EQ(ReadSclEntryScreen(after, read, 1), editor.screens.current());
    for (std::size_t k : {0u, 2u, 3u}) EXPECT_EQ(EntryBytes(after, read, k), EntryBytes(original, before, k)) << k;
    EXPECT_EQ(editor.document.sourceKind, SourceKind::SclEntry);
  }
}

TEST_F(SclBrowser, SaveRefusesAnArchiveThatChangedOrCannotHoldTheScreenAndChangesNothing) {
  const std::string changed = "archive has changed since it was listed!";
  const std::string tooSmall = "entry is too small to hold a screen!";
  struct Case {
    const char* what;
    int row;  // of the filtered list: 0 splash, 1 short
    std::function<void(const std::string&)> meanwhile;
    std::string message;  // the first line
    bool gone = false;
  };
  const Bytes cutData(archive.begin(), archive.end() - 300);
  const Case cases[] = {
      {"26 sectors", 1, [](const std::string&) {}, tooSmall},
      {"shortened", 0, [&](const std::string& p) { testing::WriteBytes(p, Bytes(archive.begin(), archive.end() - 1)); },
       changed},
      {"grown", 0,
       [&](const std::string& p) {
         Bytes b = archive;
         b.push_back(0);
         testing::WriteBytes(p, b);
       },
       changed},
      {"signature lost", 0,
       [&](const std::string& p) {
         Bytes b = archive;
         b[0] = 'X';
         testing::WriteBytes(p, b);
       },
       changed},
      {"headers moved the entry", 0,
       [&](const std::string& p) {
         Bytes b = archive;
         b[9 + 13] = 3;  // the boot file one sector longer, the last one shorter
         b[9 + 3 * 14 + 13] = 25;
         testing::WriteBytes(p, b);
       },
       changed},
      {"deleted", 0, [](const std::string& p) { std::filesystem::remove(p); }, "error saving file!", true},
      {"replaced by a folder", 0,
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       "error saving file!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("refuse.scl", archive);
    Drop(path);
    TakeAndChange(c.row);
    c.meanwhile(path);
    const Bytes before = c.gone ? Bytes{} : testing::ReadBytes(path);
    toolkit.messages.clear();
    SaveCommand(editor, toolkit);
    EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", c.message + "\n" + path}}));
    if (c.gone) {
      EXPECT_FALSE(std::filesystem::is_regular_file(path));
      std::filesystem::remove_all(path);
    } else {
      EXPECT_EQ(testing::ReadBytes(path), before);
    }
  }

  // An archive whose data already ran past its end when it was listed has no
  // checksum to rewrite: nothing is written.
  const std::string path = Write("cut.scl", cutData);
  Drop(path);
  TakeAndChange(0);
  toolkit.messages.clear();
  SaveCommand(editor, toolkit);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].text.rfind("SCL archive is damaged!\n" + path + "\n", 0), 0u);
  EXPECT_EQ(testing::ReadBytes(path), cutData);
}

// Another program rewrites the archive after it was listed: a preview from
// the old rows would show bytes that are no longer the entry's. It says so
// and lists the archive afresh; new bytes in an unmoved entry are previewed.
TEST_F(SclBrowser, PreviewOfAnArchiveChangedSinceItWasListedListsItAgain) {
  const std::string changed = "archive has changed since it was listed!";
  const std::vector<testing::SclFile> swapped = {kFiles[1], kFiles[0], kFiles[2], kFiles[3]};
  struct Case {
    const char* what;
    Bytes now;
  };
  Bytes moved = archive;
  moved[9 + 13] = 3;  // the boot file one sector longer, the last one shorter
  moved[9 + 3 * 14 + 13] = 25;
  const Case cases[] = {
      {"entries reordered, the size the same", SclArchiveBytes(swapped)},
      {"the entry's data moved by the headers", moved},
      {"shortened", Bytes(archive.begin(), archive.end() - 1)},
      {"its only header renamed",
       [&] {
         Bytes b = archive;
         b[9 + 14] = 'S';  // splash becomes Splash
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("stale.scl", archive);
    Drop(path);
    Preview(1);
    testing::WriteBytes(path, c.now);
    toolkit.messages.clear();
    toolkit.repaints.clear();
    Preview(0);
    // The fresh listing may add its own warning (the last entry is short).
    ASSERT_FALSE(toolkit.messages.empty());
    EXPECT_EQ(toolkit.messages.front(), (Message{"Error", changed + "\n" + path}));
    EXPECT_TRUE(toolkit.repaints.empty());
    EXPECT_EQ(editor.TrdPreviewEntry.offset, -1);
    TakeTrdEntry(editor, toolkit);
    EXPECT_NE(editor.document.sourceKind, SourceKind::SclEntry) << "nothing stale can be taken";
    // The rows now are the new archive's.
    SclArchive listed;
    ReadSclHeadersPresent(c.now, listed);
    EXPECT_EQ(editor.trdListEntryCount, std::count_if(listed.entries.begin(), listed.entries.end(),
                                                      [](const TrdCatalogueEntry& e) { return e.length == 6912; }));
  }

  // The same headers over new bytes: the entry is where it was, and its new
  // bytes are what the preview shows.
  const std::string path = Write("redrawn.scl", archive);
  Drop(path);
  Bytes redrawn = archive;
  redrawn[kSplashOffset] ^= 0xFF;
  testing::WriteBytes(path, redrawn);
  toolkit.messages.clear();
  Preview(0);
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_EQ(editor.TrdBuffer, ScreenFrom(redrawn, kSplashOffset));
}

// --- The real archives and images of the corpus ------------------------------

// Every entry of every real container, listed with the filter off and
// previewed: the preview is what the command line's get reads for it.
TEST_F(SclBrowser, CorpusEveryEntryPreviewsAsTheCoreReadsIt) {
  toolkit.checked[ControlId::ScreensOnlyCheck] = false;
  const auto archives = testing::CorpusFiles("scl");
  const auto images = testing::CorpusFiles("trd");
  KELMARIN_REQUIRE_CORPUS(archives);
  KELMARIN_REQUIRE_CORPUS(images);
  for (const auto& file : archives) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = testing::ReadBytes(file.string());
    SclArchive read;
    std::string error;
    ASSERT_TRUE(ReadSclArchive(bytes, read, error));
    toolkit.messages.clear();
    Drop(file.string());
    ASSERT_EQ(toolkit.rows.size(), read.entries.size());
    // Two real archives are not sound: one stores its sum big-endian, one has
    // a wrong sum followed by a sum over it.
    const bool sound = CheckSclArchive(bytes, read).empty();
    EXPECT_EQ(toolkit.messages.size(), sound ? 0u : 1u);
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
      EXPECT_EQ(toolkit.rows[i][0], TrdEntryNameBytes(read.entries[i]));
      EXPECT_EQ(toolkit.rows[i][3], std::to_string(read.entries[i].length));
      Preview(static_cast<int>(i));
      EXPECT_EQ(editor.TrdBuffer, ReadSclEntryScreen(bytes, read, i)) << "entry " << i;
    }
  }
  for (const auto& file : images) {
    SCOPED_TRACE(file.filename().string());
    const Bytes bytes = testing::ReadBytes(file.string());
    toolkit.messages.clear();
    Drop(file.string());
    EXPECT_TRUE(toolkit.messages.empty());
    ASSERT_FALSE(toolkit.rows.empty());
    for (int row = 0; row < editor.trdListEntryCount; ++row) {
      Preview(row);
      EXPECT_EQ(editor.TrdBuffer, ReadTrdEntryScreen(bytes, editor.trdListEntries[static_cast<std::size_t>(row)]))
          << "row " << row;
    }
  }
}

TEST_F(SclBrowser, CorpusScreenSavedIntoACopyOfARealArchive) {
  const auto files = testing::CorpusFiles("scl");
  KELMARIN_REQUIRE_CORPUS(files);
  const Bytes original = testing::ReadBytes((testing::CorpusDir() / "scl" / "b2bf.scl").string());
  ASSERT_FALSE(original.empty());
  const std::string copy = Write("b2bf.scl", original);
  Drop(copy);
  ASSERT_EQ(toolkit.rows.size(), 1u);
  EXPECT_EQ(toolkit.rows[0], (Row{"splash  ", "C", "16384", "6912", "", "147"}));
  Preview(0);
  TakeTrdEntry(editor, toolkit);
  FlipCell(editor.screens.current(), 3, 4);
  SaveCommand(editor, toolkit);
  EXPECT_TRUE(toolkit.messages.empty());

  const Bytes after = testing::ReadBytes(copy);
  SclArchive read, before;
  std::string error;
  ASSERT_TRUE(ReadSclArchive(after, read, error));
  ASSERT_TRUE(ReadSclArchive(original, before, error));
  EXPECT_TRUE(CheckSclArchive(after, read).empty());
  EXPECT_EQ(ReadSclEntryScreen(after, read, 2), editor.screens.current());
  EXPECT_EQ(EntryBytes(after, read, 0), EntryBytes(original, before, 0));
  EXPECT_EQ(EntryBytes(after, read, 1), EntryBytes(original, before, 1));
  // A cell is nine bytes, and the sum four more.
  const std::vector<std::size_t> changed = Differences(original, after);
  EXPECT_FALSE(changed.empty());
  EXPECT_LE(changed.size(), 13u);
  for (std::size_t at : changed) EXPECT_GE(at, before.dataOffsets[2]);
  EXPECT_TRUE(
      std::equal(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(before.dataOffsets[2]), original.begin()));
}

}  // namespace
}  // namespace kelmarin
