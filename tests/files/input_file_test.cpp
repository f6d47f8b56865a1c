#include "files/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "files/load.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(InputFile, ReadsAtAnyOffsetOfTheFileItOpened) {
  TempDir dir;
  const Bytes bytes = PatternBytes(1000, 7);
  WriteBytes(dir.file("a"), bytes);
  InputFile file;
  ASSERT_TRUE(file.Open(dir.file("a")));
  EXPECT_EQ(file.Size(), 1000);
  // Replaced after the open: the reads still come from the file opened.
  WriteBytes(dir.file("b"), PatternBytes(10, 1));
  std::filesystem::rename(dir.file("b"), dir.file("a"));
  Bytes into(16, 0xEE);
  std::size_t got = 0;
  ASSERT_TRUE(file.ReadAt(990, into, got));
  EXPECT_EQ(got, 10u);  // the end of the file cuts the read short
  EXPECT_EQ(Bytes(into.begin(), into.begin() + 10), Bytes(bytes.begin() + 990, bytes.end()));
  EXPECT_EQ(into[10], 0xEE);
  ASSERT_TRUE(file.ReadAt(5000, into, got));
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(file.ReadAt(~std::uint64_t{0} - 3, into, got));  // no offset overflows
  EXPECT_EQ(got, 0u);
}

TEST(InputFile, OnlyARegularFileOpens) {
  TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string(), dir.file("missing"), dir.path().string(), fifo}) {
    SCOPED_TRACE(path);
    InputFile file;
    EXPECT_FALSE(file.Open(path));  // a pipe without a writer returns at once
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), -1);
    Bytes into(4);
    std::size_t got = 1;
    EXPECT_FALSE(file.ReadAt(0, into, got));
    EXPECT_EQ(got, 0u);
  }
}

TEST(ReadCallHook, SeesEveryOpenAndStatOfTheReaders) {
  TempDir dir;
  WriteBytes(dir.file("a"), PatternBytes(100));
  int opens = 0;
  int stats = 0;
  SetReadCallHook([&](ReadCall call) { ++(call == ReadCall::Open ? opens : stats); });
  InputFile file;
  EXPECT_TRUE(file.Open(dir.file("a")));
  EXPECT_EQ(RegularFileSize(dir.file("a")), 100);
  Bytes into(10);
  std::size_t got = 0;
  EXPECT_TRUE(ReadFileBytes(dir.file("a"), 0, into, got));
  SetReadCallHook({});
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(stats, 2);
  EXPECT_TRUE(file.Open(dir.file("a")));  // no hook: nothing counted
  EXPECT_EQ(opens, 2);
}

}  // namespace
}  // namespace kelmarin
