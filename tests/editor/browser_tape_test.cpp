// The browser with tapes: what Save refuses (an entry shorter than a
// screen, a tape rewritten since it was listed) and a preview of a tape
// that changed meanwhile, which lists it again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "support/fake_toolkit.h"
#include "support/tape_fixture.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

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

}  // namespace
}  // namespace kelmarin
