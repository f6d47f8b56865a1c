// Open, the command-line argument and a drop on an editor canvas with a TRD
// image or an SCL archive: the file is listed on the "TRD" tab as a drop on
// the list would list it, and the document stays as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/browser.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::FakeToolkit;
using testing::FilledBytes;
using testing::Message;
using testing::TempDir;
using Row = std::vector<std::string>;

const Message kNotAScreen{"Error", "this is not ZX Spectrum picture!"};

struct ContainerOpen : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Editor> owned = std::make_unique<Editor>();
  Editor& editor = *owned;
  FakeToolkit toolkit;
  std::string trd = dir.file("game.trd");
  std::string scl = dir.file("music.scl");
  ScreenImage previous{};

  void SetUp() override {
    testing::WriteBytes(trd, testing::ThreeFileTrdImage(FilledBytes(6912, 3)));
    testing::WriteBytes(scl, testing::SclArchiveBytes({{"boot", 'B', 10, 300, FilledBytes(300, 4)},
                                                       {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}}));
    previous.fill(0xA5);
    editor.screens.current() = previous;
    editor.document.CurrentFileName = "/pics/earlier.scr";
    editor.document.sourceKind = SourceKind::PlainFile;
  }
  // What a drop of the file on the list shows, in a window of its own.
  std::vector<Row> RowsOfADropOnTheList(const std::string& path) {
    auto other = std::make_unique<Editor>();
    FakeToolkit list;
    DropTrdImage(*other, list, path);
    return list.rows;
  }
  void ExpectListed(const std::string& path) {
    EXPECT_EQ(editor.document.TrdImagePath, path);
    EXPECT_FALSE(toolkit.rows.empty());
    EXPECT_EQ(toolkit.rows, RowsOfADropOnTheList(path));
    EXPECT_EQ(toolkit.shownTabs, std::vector<int>{kTrdTab});
    EXPECT_TRUE(toolkit.messages.empty());
    // The document is not the container: the screen and its file stay.
    EXPECT_EQ(editor.screens.current(), previous);
    EXPECT_EQ(editor.document.CurrentFileName, "/pics/earlier.scr");
    EXPECT_EQ(editor.document.sourceKind, SourceKind::PlainFile);
  }
};

TEST_F(ContainerOpen, OpenWithAnyFilterListsAContainerOnTheTrdTab) {
  for (const std::string& path : {trd, scl}) {
    for (int filter : {0, 1, 2}) {
      SCOPED_TRACE(path + " filter " + std::to_string(filter));
      toolkit = FakeToolkit{};
      toolkit.dialogAnswers.push_back({path, filter});
      OpenScreenCommand(editor, toolkit);
      ExpectListed(path);
    }
  }
  EXPECT_EQ(toolkit.rows, (std::vector<Row>{{"splash  ", "C", "16384", "6912", "", "2"}}));
}

TEST_F(ContainerOpen, ACommandLineArgumentOrADropOnACanvasListsAContainer) {
  const std::vector<std::function<void(const std::string&)>> ways = {
      [&](const std::string& p) { LoadStartupScreen(editor, toolkit, {p}); },
      [&](const std::string& p) { DropScreenFile(editor, toolkit, p + "\n" + dir.file("second.scr")); },
  };
  for (const auto& way : ways) {
    for (const std::string& path : {trd, scl}) {
      SCOPED_TRACE(path);
      toolkit = FakeToolkit{};
      editor.document.TrdImagePath.clear();
      way(path);
      ExpectListed(path);
    }
  }
}

TEST_F(ContainerOpen, AFileThatIsNeitherAScreenNorAContainerIsRefusedAsBefore) {
  Bytes noIdByte = testing::ThreeFileTrdImage(FilledBytes(6912, 3));
  noIdByte[2048 + 0xE7] = 0;
  testing::WriteBytes(dir.file("blank.trd"), noIdByte);
  testing::WriteBytes(dir.file("signature.scl"), Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'});
  testing::WriteBytes(dir.file("text.scl"), Bytes(5000, 'x'));
  // The TR-DOS id byte where a disk has it, and nothing else of a disk.
  Bytes idByteOnly(10000, 0);
  idByteOnly[2048 + 0xE7] = 0x10;
  testing::WriteBytes(dir.file("id-byte.bin"), idByteOnly);
  std::filesystem::create_directory(dir.file("folder.trd"));
  for (const std::string& path : {dir.file("blank.trd"), dir.file("signature.scl"), dir.file("text.scl"),
                                  dir.file("id-byte.bin"), dir.file("folder.trd"), dir.file("missing.trd")}) {
    SCOPED_TRACE(path);
    toolkit = FakeToolkit{};
    toolkit.dialogAnswers.push_back({path, 0});
    OpenScreenCommand(editor, toolkit);
    DropScreenFile(editor, toolkit, path);
    EXPECT_EQ(toolkit.messages, (std::vector<Message>{kNotAScreen, kNotAScreen}));
    EXPECT_TRUE(toolkit.rows.empty());
    EXPECT_TRUE(toolkit.shownTabs.empty());
    EXPECT_EQ(editor.document.TrdImagePath, "");
    EXPECT_EQ(editor.screens.current(), previous);

    // On the command line it is passed over without a word.
    FakeToolkit quiet;
    auto fresh = std::make_unique<Editor>();
    LoadStartupScreen(*fresh, quiet, {path});
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_TRUE(quiet.rows.empty());
    EXPECT_TRUE(quiet.shownTabs.empty());
    EXPECT_EQ(fresh->document.TrdImagePath, "");
  }
}

// A drop on the list reads any file as a catalogue, also one that Open
// refuses; only a firm SCL archive is listed as one.
TEST_F(ContainerOpen, ADropOnTheListReadsAnyFileAsACatalogue) {
  Bytes notADisk(10000, 0);
  std::copy_n("notadiskC", 9, notADisk.begin());
  notADisk[12] = 6912 >> 8;  // the length the screens-only filter lists
  notADisk[2048 + 0xE7] = 0x10;
  testing::WriteBytes(dir.file("not-a-disk.bin"), notADisk);
  EXPECT_EQ(RowsOfADropOnTheList(dir.file("not-a-disk.bin")),
            (std::vector<Row>{{"notadisk", "C", "0", "6912", "0", "0"}}));
  toolkit.dialogAnswers.push_back({dir.file("not-a-disk.bin"), 0});
  OpenScreenCommand(editor, toolkit);
  EXPECT_EQ(toolkit.messages, std::vector<Message>{kNotAScreen});
}

// A disk whose first file is named SINCLAIR begins as an archive does; it is
// listed as the disk it is, whole or cut short after its files.
TEST_F(ContainerOpen, ADiskWhoseFirstFileIsNamedSinclairIsListedAsADisk) {
  Bytes image = testing::BlankTrdImage();
  testing::AppendTrdFile(image, "SINCLAIR", 'C', 16384, 6912, 27, FilledBytes(6912, 7));
  const std::string whole = dir.file("sinclair.trd");
  const std::string cut = dir.file("sinclair-cut.trd");
  testing::WriteBytes(whole, image);
  image.resize((16 + 27) * 256);
  testing::WriteBytes(cut, image);
  for (const std::string& path : {whole, cut}) {
    SCOPED_TRACE(path);
    toolkit = FakeToolkit{};
    toolkit.dialogAnswers.push_back({path, 0});
    OpenScreenCommand(editor, toolkit);
    ExpectListed(path);
    EXPECT_EQ(toolkit.rows, (std::vector<Row>{{"SINCLAIR", "C", "16384", "6912", "1", "0"}}));
  }
}

TEST_F(ContainerOpen, AnUnreadableContainerOnTheCommandLineIsPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reads";
  std::filesystem::permissions(trd, std::filesystem::perms::none);
  LoadStartupScreen(editor, toolkit, {trd});
  EXPECT_TRUE(toolkit.messages.empty());
  EXPECT_TRUE(toolkit.rows.empty());
  EXPECT_TRUE(toolkit.shownTabs.empty());
}

TEST_F(ContainerOpen, TwoArgumentsNamingContainersListNothing) {
  LoadStartupScreen(editor, toolkit, {trd, scl});
  EXPECT_TRUE(toolkit.rows.empty());
  EXPECT_TRUE(toolkit.shownTabs.empty());
}

TEST(ContainerOpenCorpus, EveryRealContainerOpensOnTheTrdTab) {
  for (const char* folder : {"scl", "trd"}) {
    const auto files = testing::CorpusFiles(folder);
    KELMARIN_REQUIRE_CORPUS(files);
    for (const auto& file : files) {
      auto editor = std::make_unique<Editor>();
      FakeToolkit toolkit;
      toolkit.checked[ControlId::ScreensOnlyCheck] = false;
      toolkit.dialogAnswers.push_back({file.string(), 1});
      OpenScreenCommand(*editor, toolkit);
      EXPECT_EQ(toolkit.shownTabs, std::vector<int>{kTrdTab}) << file;
      EXPECT_FALSE(toolkit.rows.empty()) << file;
      for (const Message& m : toolkit.messages) EXPECT_EQ(m.title, "Warning") << file;
    }
  }
}

}  // namespace
}  // namespace kelmarin
