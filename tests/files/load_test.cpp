#include "files/load.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::PatternBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(ReadScreenFileTest, ShortReadReplacesOnlyTheStart) {
  TempDir dir;
  const Bytes bytes = PatternBytes(6912, 3);
  WriteBytes(dir.file("a"), bytes);
  ScreenImage s;
  s.fill(0x5A);
  ASSERT_TRUE(ReadScreenFile(dir.file("a"), 6900, s));
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(s[i], bytes[6900 + i]);
  for (std::size_t i = 12; i < kScreenSize; ++i) ASSERT_EQ(s[i], 0x5A);
  ScreenImage untouched = s;
  EXPECT_FALSE(ReadScreenFile(dir.file("missing"), 0, s));
  EXPECT_EQ(s, untouched);
}

TEST(FileHelpers, FirstDroppedPathAndRegularFileSize) {
  EXPECT_EQ(FirstDroppedPath("a b\nc"), "a b");
  EXPECT_EQ(FirstDroppedPath("only"), "only");
  EXPECT_EQ(FirstDroppedPath(""), "");
  TempDir dir;
  WriteBytes(dir.file("x"), PatternBytes(6929));
  EXPECT_EQ(RegularFileSize(dir.file("x")), 6929);
  EXPECT_EQ(RegularFileSize(dir.file("none")), -1);
  EXPECT_EQ(RegularFileSize(dir.path().string()), -1);
}

}  // namespace
}  // namespace kelmarin
