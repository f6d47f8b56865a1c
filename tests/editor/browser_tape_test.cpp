// The browser with tapes: what Save refuses (an entry shorter than a
// screen, a tape rewritten since it was listed) and a preview of a tape
// that changed meanwhile, which lists it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "support/fake_toolkit.h"
#include "support/tape_fixture.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"
#include "trd/container.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::Message;

// A program of 20 bytes, then a screen "pic" (rows 0 and 1 with the filter off).
Bytes SmallTape() {
  Bytes tap;
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(0, "prog", 20, 10)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, Bytes(20, 3)));
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(3, "pic", kScreenSize, 16384)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, testing::FilledBytes(kScreenSize, 5)));
  return tap;
}

class TapeBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit.checked[ControlId::ScreensOnlyCheck] = false;
    testing::WriteBytes(path, tape);
    DropTrdImage(editor, toolkit, path);
    ASSERT_EQ(toolkit.rows.size(), 2u);
  }
  void Take(int row) {
    PreviewTrdEntry(editor, toolkit, row);
    TakeTrdEntry(editor, toolkit);
    ASSERT_EQ(editor.document.sourceKind, SourceKind::TapeEntry);
    for (std::uint8_t& b : editor.screens.current()) b ^= 0x5A;
  }

  testing::TempDir dir;
  testing::FakeToolkit toolkit;
  std::unique_ptr<Editor> owned = std::make_unique<Editor>();
  Editor& editor = *owned;
  const Bytes tape = SmallTape();
  const std::string path = dir.file("t.tap");
};

TEST_F(TapeBrowser, SaveRefusesAShortEntryAndATapeRewrittenSinceAndChangesNothing) {
  Take(0);
  toolkit.messages.clear();
  SaveCommand(editor, toolkit);
  ASSERT_EQ(toolkit.messages.size(), 1u);
  EXPECT_EQ(toolkit.messages[0].title, "Error");
  EXPECT_EQ(toolkit.messages[0].text.rfind(std::string(kEntryTooSmall) + "\n" + path + "\n", 0), 0u)
      << toolkit.messages[0].text;
  EXPECT_EQ(testing::ReadBytes(path), tape);

  // The screen's entry, with a block put in front of it meanwhile.
  Take(1);
  Bytes moved;
  test::AppendTapBlock(moved, test::BlockData(0xFF, Bytes(5, 1)));
  moved.insert(moved.end(), tape.begin(), tape.end());
  moved.resize(tape.size());  // the same size: only the places tell
  testing::WriteBytes(path, moved);
  toolkit.messages.clear();
  SaveCommand(editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", std::string(kArchiveChanged) + "\n" + path}}));
  EXPECT_EQ(testing::ReadBytes(path), moved);

  // As listed, it is saved.
  testing::WriteBytes(path, tape);
  toolkit.messages.clear();
  SaveCommand(editor, toolkit);
  EXPECT_TRUE(toolkit.messages.empty());
  const Bytes saved = testing::ReadBytes(path);
  ASSERT_EQ(saved.size(), tape.size());
  const std::size_t payload = tape.size() - kScreenSize - 1;
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(payload), tape.begin()));
  EXPECT_TRUE(std::equal(editor.screens.current().begin(), editor.screens.current().end(),
                         saved.begin() + static_cast<std::ptrdiff_t>(payload)));
}

TEST_F(TapeBrowser, APreviewOfATapeThatChangedListsItAgain) {
  Bytes grown = tape;
  test::AppendTapBlock(grown, test::BlockData(0xFF, testing::FilledBytes(kScreenSize, 8)));
  testing::WriteBytes(path, grown);
  toolkit.messages.clear();
  PreviewTrdEntry(editor, toolkit, 1);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", std::string(kArchiveChanged) + "\n" + path}}));
  EXPECT_EQ(editor.TrdPreviewEntry.offset, -1);
  EXPECT_EQ(toolkit.rows.size(), 3u);
  PreviewTrdEntry(editor, toolkit, 2);
  EXPECT_EQ(editor.TrdBuffer, [] {
    ScreenImage s{};
    const Bytes b = testing::FilledBytes(kScreenSize, 8);
    std::copy(b.begin(), b.end(), s.begin());
    return s;
  }());
}

// The entry's screen as the container reads it from the file's bytes: the
// kind the bytes are, the listing's entry at index.
bool ScreenOf(const Bytes& bytes, std::size_t index, ScreenImage& screen) {
  const Container* container = RecogniseContainerOf(bytes, bytes.size());
  ContainerListing listing;
  std::string error;
  if (container == nullptr || !container->List(bytes, ListScope::Catalogue, listing, error) ||
      index >= listing.entries.size())
    return false;
  return container->ReadScreen(bytes, listing.entries[index], screen, error);
}

// Every screen of every corpus tape and snapshot (packed ones too) is listed,
// previewed and taken as its container reads it, and Save puts the edited
// screen back: read again from the file, it is the edited one. A refused
// Save says so and leaves the file as it was; a tape never refuses one.
TEST(CorpusContainers, EveryScreenOfEveryTapeAndSnapshotIsTakenAndSavedBack) {
  std::vector<std::filesystem::path> files;
  for (const char* kind : {"tap", "tzx", "sna", "z80", "szx"})
    for (const auto& file : testing::CorpusFiles(kind)) files.push_back(file);
  if (files.empty()) GTEST_SKIP() << "the corpus folder is absent: " << testing::CorpusDir();
  testing::TempDir dir;
  int saved = 0;
  for (const auto& source : files) {
    const std::string path = dir.file(source.filename().string());
    const Bytes original = testing::ReadBytes(source.string());
    testing::WriteBytes(path, original);
    const bool tape = source.parent_path().filename() == "tap" || source.parent_path().filename() == "tzx";
    testing::FakeToolkit toolkit;
    toolkit.checked[ControlId::ScreensOnlyCheck] = true;
    auto editor = std::make_unique<Editor>();
    DropTrdImage(*editor, toolkit, path);
    // Some corpus files hold no screen (or are refused whole): they list no row.
    const std::size_t rows = toolkit.rows.size();
    for (std::size_t row = 0; row < rows; ++row) {
      SCOPED_TRACE(path + " row " + std::to_string(row));
      DropTrdImage(*editor, toolkit, path);  // listed afresh: the last Save may have changed its size
      ASSERT_EQ(toolkit.rows.size(), rows);
      const Bytes before = testing::ReadBytes(path);
      PreviewTrdEntry(*editor, toolkit, static_cast<int>(row));
      TakeTrdEntry(*editor, toolkit);
      const TrdEntryLocation& taken = editor->document.TrdSourceEntry;
      const int index = taken.inContainer() ? taken.containerIndex : taken.tapeIndex;
      ASSERT_GE(index, 0);
      ScreenImage read{};
      ASSERT_TRUE(ScreenOf(before, static_cast<std::size_t>(index), read));
      EXPECT_EQ(editor->screens.current(), read) << "the screen taken is the entry's";
      for (std::uint8_t& b : editor->screens.current()) b ^= 0xA5;
      const ScreenImage edited = editor->screens.current();
      toolkit.messages.clear();
      SaveCommand(*editor, toolkit);
      const Bytes after = testing::ReadBytes(path);
      if (!toolkit.messages.empty()) {
        EXPECT_FALSE(tape) << toolkit.messages[0].text;
        EXPECT_EQ(toolkit.messages[0].title, "Error");
        EXPECT_EQ(after, before) << "a refused Save changes nothing";
        continue;
      }
      ASSERT_TRUE(ScreenOf(after, static_cast<std::size_t>(index), read));
      EXPECT_EQ(read, edited);
      // A plain tape keeps its size (only the payload and the check byte change).
      if (tape && source.extension() != ".gz" && source.extension() != ".bz2") EXPECT_EQ(after.size(), before.size());
      ++saved;
    }
  }
  // 42 screens of the corpus as it stands; any number counts, as long as some are saved.
  EXPECT_GT(saved, 0);
}

}  // namespace
}  // namespace kelmarin
