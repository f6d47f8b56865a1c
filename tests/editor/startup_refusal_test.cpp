/*
 * Checks the string LoadStartupScreen returns for a command line: a note when the arguments are
 * refused, an empty string otherwise. The tests write their input files into a temporary
 * directory, then run each argument list against a new Editor and FakeToolkit, so no case sees
 * state left by another. Notes are compared whole, path and wording included, so rewording a
 * message means changing the expected text here too.
 */
#include "editor/startup_refusal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "editor/editor.h"
#include "editor/open.h"
#include "support/fake_toolkit.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::FakeToolkit;
using testing::TempDir;
using testing::WriteBytes;

// Fills the buffer with 0x20 and overwrites its front with the given signature. The copy has no
// bounds check, so size must be at least the length of start; here that is 8 bytes into 500 and 2
// into 7000.
Bytes WithStart(std::string_view start, std::size_t size) {
  Bytes bytes(size, 0x20);
  std::copy(start.begin(), start.end(), bytes.begin());
  return bytes;
}

// Every command line that loads nothing says why in one line, and leaves the
// editor exactly as a start with no arguments does: no message box, nothing
// drawn, no file recorded.
TEST(StartupRefusal, EachArgumentThatLoadsNothingSaysWhy) {
  TempDir dir;
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  // 6929 is the 6912 bytes of a screen plus a 17-byte Hobeta header. This file also serves as a
  // parent in "pic.$c/x", where a path running through a regular file must be reported as missing.
  WriteBytes(dir.file("pic.$c"), testing::PatternBytes(6929, 2));
  WriteBytes(dir.file("photo.jpg"), WithStart("\x89PNG\r\n\x1a\n", 500));
  WriteBytes(dir.file("short.scr"), Bytes(100, 1));
  WriteBytes(dir.file("empty"), {});
  // A BMP's "BM" alone does not make a picture: this is just 7000 bytes.
  WriteBytes(dir.file("bm.bin"), WithStart("BM", 7000));
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a loader that opened it before checking its type would hang the test.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // The newline and escape character must come back spelled out as \x0a and \x1b, which keeps the
  // note on one line.
  WriteBytes(dir.file("odd\nname\x1b"), {});

  struct Case {
    std::vector<std::string> arguments;
    std::string note;
  };
  // The cases with several arguments name files the test never creates, so their notes also show
  // that the count is judged before any path is looked up.
  const std::vector<Case> cases{
      {{dir.file("missing.scr")}, dir.file("missing.scr") + ": no such file"},
      {{dir.file("pic.$c/x")}, dir.file("pic.$c/x") + ": no such file"},
      {{folder}, folder + ": a folder, not a file"},
      {{dir.file("pipe")}, dir.file("pipe") + ": not a regular file"},
      {{dir.file("pic.$c")},
       dir.file("pic.$c") + ": a 6929-byte Hobeta file is not loaded from the command line; open it "
                            "with File \u203a Open"},
      {{dir.file("photo.jpg")},
       dir.file("photo.jpg") + ": a picture is not loaded from the command line; import it with File \u203a Open"},
      {{dir.file("short.scr")},
       dir.file("short.scr") + ": 100 bytes: not a 6912-byte screen, a TRD disk image or an SCL archive"},
      {{dir.file("empty")},
       dir.file("empty") + ": 0 bytes: not a 6912-byte screen, a TRD disk image or an SCL archive"},
      {{dir.file("bm.bin")},
       dir.file("bm.bin") + ": 7000 bytes: not a 6912-byte screen, a TRD disk image or an SCL archive"},
      {{dir.file("odd\nname\x1b")},
       dir.file("odd\\x0aname\\x1b") + ": 0 bytes: not a 6912-byte screen, a TRD disk image or an SCL archive"},
      {{"a.scr", "b.scr"}, "2 arguments given; only a single file is loaded at start-up, so none was"},
      {{"a", "b", "c"}, "3 arguments given; only a single file is loaded at start-up, so none was"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    auto editor = std::make_unique<Editor>();
    FakeToolkit toolkit;
    EXPECT_EQ(LoadStartupScreen(*editor, toolkit, c.arguments), c.note);
    EXPECT_EQ(editor->screens.current(), ScreenImage{});
    EXPECT_EQ(editor->document.CurrentFileName, "");
    EXPECT_EQ(editor->document.TrdImagePath, "");
    EXPECT_TRUE(toolkit.messages.empty());
    EXPECT_TRUE(toolkit.repaints.empty());
  }
}

// What loads, and an empty command line, say nothing.
TEST(StartupRefusal, WhatLoadsSaysNothing) {
  TempDir dir;
  WriteBytes(dir.file("a.scr"), testing::PatternBytes(6912, 1));
  const testing::FixtureBytes image = testing::BlankTrdImage();
  WriteBytes(dir.file("a.trd"), image);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {dir.file("a.scr")}, {dir.file("a.trd")}}) {
    auto editor = std::make_unique<Editor>();
    FakeToolkit toolkit;
    EXPECT_EQ(LoadStartupScreen(*editor, toolkit, arguments), "");
  }
}

// Root reads any file, so this runs (as an unprivileged user) in the
// permission tests.
TEST(StartupRefusal, AnUnreadableFileSaysSo) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  TempDir dir;
  for (const std::size_t size : {std::size_t{6912}, std::size_t{6929}}) {
    // The size in the name gives each pass its own file; the first is already locked when the
    // second is written.
    const std::string path = dir.file("locked" + std::to_string(size));
    WriteBytes(path, Bytes(size, 3));
    // The mode is cleared only after writing. The size can still be queried, yet the 6929-byte
    // file must report the failed read, not the Hobeta note.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    auto editor = std::make_unique<Editor>();
    FakeToolkit toolkit;
    EXPECT_EQ(LoadStartupScreen(*editor, toolkit, {path}), path + ": cannot be read: Permission denied");
    EXPECT_EQ(editor->screens.current(), ScreenImage{});
  }
}

}  // namespace
}  // namespace kelmarin
