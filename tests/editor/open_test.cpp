#include "editor/open.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "editor/editor.h"
#include "files/load.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::FakeToolkit;
using testing::Message;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

const Message kNotAScreen{"Error", "this is not ZX Spectrum picture!"};

ScreenImage ScreenFrom(const Bytes& bytes, std::size_t from) {
  ScreenImage s{};
  for (std::size_t i = 0; i < kScreenSize && from + i < bytes.size(); ++i) s[i] = bytes[from + i];
  return s;
}

struct LoadFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Editor> editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  Bytes plain = PatternBytes(6912, 1);
  Bytes hobeta = PatternBytes(6929, 2);
  std::string plainPath = dir.file("pic.scr");
  std::string hobetaPath = dir.file("pic.$c");
  ScreenImage previous{};

  void SetUp() override {
    WriteBytes(plainPath, plain);
    WriteBytes(hobetaPath, hobeta);
    previous.fill(0xA5);
    editor->screens.current() = previous;
    editor->screens.snapshot() = previous;
  }
  void Open(const std::string& path, int filter) {
    toolkit.dialogAnswers.push_back({path, filter});
    OpenScreenCommand(*editor, toolkit);
  }
  void ExpectUnchanged() {
    EXPECT_EQ(editor->screens.current(), previous);
    EXPECT_EQ(editor->screens.snapshot(), previous);
    EXPECT_EQ(editor->document.sourceKind, SourceKind::None);
    EXPECT_EQ(editor->document.CurrentFileName, "");
    EXPECT_TRUE(toolkit.repaints.empty());
  }
};

TEST_F(LoadFixture, OpenChoosesOffsetAndKindByFilterAndSize) {
  struct Case {
    int filter;
    bool hobetaFile;
    std::size_t offset;
    SourceKind kind;
  };
  const Case cases[] = {
      {0, false, 0, SourceKind::PlainFile},   {0, true, 17, SourceKind::HobetaFile},
      {1, false, 0, SourceKind::PlainFile},   {1, true, 0, SourceKind::PlainFile},
      {2, false, 17, SourceKind::HobetaFile}, {2, true, 17, SourceKind::HobetaFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "filter " << c.filter << " hobeta " << c.hobetaFile);
    editor->screens.current() = previous;
    const Bytes& bytes = c.hobetaFile ? hobeta : plain;
    const std::string& path = c.hobetaFile ? hobetaPath : plainPath;
    Open(path, c.filter);
    ScreenImage expected = ScreenFrom(bytes, c.offset);
    if (c.offset + kScreenSize > bytes.size()) {
      // Filter 2 on a plain file: the last 17 bytes keep the previous screen's.
      for (std::size_t i = bytes.size() - c.offset; i < kScreenSize; ++i) expected[i] = previous[i];
    }
    EXPECT_EQ(editor->screens.current(), expected);
    EXPECT_EQ(editor->screens.snapshot(), expected);  // Undo returns to the screen as loaded
    EXPECT_EQ(editor->document.sourceKind, c.kind);
    EXPECT_EQ(editor->document.CurrentFileName, path);
    EXPECT_TRUE(toolkit.messages.empty());
  }
  ASSERT_FALSE(toolkit.dialogs.empty());
  EXPECT_EQ(toolkit.dialogs[0].title, "Please choose file to load");
  EXPECT_EQ(toolkit.dialogs[0].filters, OpenFilters());
  EXPECT_EQ(toolkit.dialogs[0].preselected, 1);
  EXPECT_EQ(toolkit.repaints.size(), 2 * std::size(cases));
}

TEST_F(LoadFixture, OpenRefusesCancelWrongSizesMissingFilesAndFolders) {
  WriteBytes(dir.file("short.scr"), PatternBytes(100));
  WriteBytes(dir.file("long.scr"), PatternBytes(6913));
  std::filesystem::create_directory(dir.file("folder.scr"));
  struct Case {
    std::string path;
    Message message;
  };
  const Case cases[] = {{"", {"Information", "The requester was canceled."}},
                        {dir.file("short.scr"), kNotAScreen},
                        {dir.file("long.scr"), kNotAScreen},
                        {dir.file("does not exist.scr"), kNotAScreen},
                        {dir.file("folder.scr"), kNotAScreen}};
  for (const Case& c : cases) {
    toolkit.messages.clear();
    Open(c.path, 1);
    EXPECT_EQ(toolkit.messages, std::vector<Message>{c.message}) << c.path;
    ExpectUnchanged();
  }
}

TEST_F(LoadFixture, UnreadableFileOfAcceptedSizeChangesNothingSilently) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reads";
  std::filesystem::permissions(plainPath, std::filesystem::perms::none);
  Open(plainPath, 1);
  DropScreenFile(*editor, toolkit, plainPath);
  EXPECT_TRUE(toolkit.messages.empty());
  ExpectUnchanged();
}

TEST_F(LoadFixture, DropUsesTheFirstPathAndChoosesBySizeAlone) {
  const std::string odd = dir.file("név with blanks.scr");  // a Hobeta file under a plain name
  WriteBytes(odd, hobeta);
  editor->document.TrdImagePath = "/some/disk.trd";
  DropScreenFile(*editor, toolkit, odd + "\n" + plainPath + "\n" + dir.file("third"));
  EXPECT_EQ(editor->screens.current(), ScreenFrom(hobeta, 17));
  EXPECT_EQ(editor->screens.snapshot(), editor->screens.current());
  EXPECT_EQ(editor->document.sourceKind, SourceKind::HobetaFile);
  EXPECT_EQ(editor->document.CurrentFileName, odd);
  EXPECT_EQ(editor->document.TrdImagePath, "");

  DropScreenFile(*editor, toolkit, plainPath);
  EXPECT_EQ(editor->screens.current(), ScreenFrom(plain, 0));
  EXPECT_EQ(editor->document.sourceKind, SourceKind::PlainFile);
  EXPECT_TRUE(toolkit.messages.empty());
}

TEST_F(LoadFixture, RefusedDropStillEmptiesTheDiskImagePath) {
  WriteBytes(dir.file("tiny"), PatternBytes(100));
  for (const std::string& paths : {dir.file("tiny"), dir.path().string(), std::string(), dir.file("gone")}) {
    toolkit.messages.clear();
    editor->document.TrdImagePath = "/some/disk.trd";
    DropScreenFile(*editor, toolkit, paths);
    EXPECT_EQ(toolkit.messages, std::vector<Message>{kNotAScreen}) << paths;
    EXPECT_EQ(editor->document.TrdImagePath, "");
    ExpectUnchanged();
  }
}

TEST_F(LoadFixture, StartupLoadTakesExactlyOnePlainScreenAndNoSnapshot) {
  LoadStartupScreen(*editor, toolkit, {plainPath});
  EXPECT_EQ(editor->screens.current(), ScreenFrom(plain, 0));
  EXPECT_EQ(editor->screens.snapshot(), previous);
  EXPECT_EQ(editor->document.CurrentFileName, plainPath);
  EXPECT_EQ(editor->document.sourceKind, SourceKind::None);
  EXPECT_EQ(toolkit.repaints.size(), 2u);

  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {plainPath, plainPath},
                                               {hobetaPath},
                                               {dir.file("missing")},
                                               {dir.path().string()}}) {
    auto fresh = std::make_unique<Editor>();
    FakeToolkit quiet;
    LoadStartupScreen(*fresh, quiet, args);
    EXPECT_EQ(fresh->screens.current(), ScreenImage{});
    EXPECT_EQ(fresh->document.CurrentFileName, "");
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_TRUE(quiet.repaints.empty());
  }
}

TEST(LoadCorpus, RealScreensLoadByDropAndOpen) {
  const auto files = testing::CorpusFiles("scr");
  KELMARIN_REQUIRE_CORPUS(files);
  for (const auto& file : files) {
    auto editor = std::make_unique<Editor>();
    FakeToolkit toolkit;
    DropScreenFile(*editor, toolkit, file.string());
    const Bytes bytes = testing::ReadBytes(file.string());
    EXPECT_EQ(editor->screens.current(), ScreenFrom(bytes, 0)) << file;
    EXPECT_EQ(editor->document.sourceKind, SourceKind::PlainFile);
  }
}

}  // namespace
}  // namespace kelmarin
