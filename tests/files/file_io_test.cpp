// Whole-file reading under the input limit of each kind: a file at its
// kind's limit is read, one byte more is refused before anything is read,
// with the size and the kind's words. The files are sparse, so the sizes
// cost no disk.
#include "files/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::TempDir;

void MakeSparse(const std::string& path, std::uintmax_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

TEST(ReadWholeFile, EachKindOfInputHasItsOwnLimit) {
  // 5000 x 5000 pixels of 24-bit BMP: a header of 54 bytes and rows of 15000.
  constexpr std::uintmax_t kLargeBmp = 54 + std::uintmax_t{15000} * 5000;
  struct Case {
    const char* name;
    std::uintmax_t size;
    InputLimit limit;
    const char* refusal;  // nullptr: read whole
  };
  const Case cases[] = {
      {"a container at its limit", kScreenFileLimit.bytes, kScreenFileLimit, nullptr},
      {"a container one byte over", kScreenFileLimit.bytes + 1, kScreenFileLimit,
       "is 67108865 bytes, larger than any screen, disk image or archive"},
      {"the large BMP as a container", kLargeBmp, kScreenFileLimit,
       "is 75000054 bytes, larger than any screen, disk image or archive"},
      {"the large BMP as a picture", kLargeBmp, kPictureFileLimit, nullptr},
      {"a picture one byte over", kPictureFileLimit.bytes + 1, kPictureFileLimit,
       "is 268435457 bytes; picture files of up to 256 MiB are read"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("input");
    MakeSparse(path, c.size);
    std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    const bool read = ReadWholeFile(path, bytes, error, c.limit);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(bytes.size(), c.size);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, c.refusal);
      EXPECT_TRUE(bytes.empty());
    }
  }
}

// A refused write is told from its errno, its step and the folders that
// stand: the same errno reads differently for the file and for its folder,
// and a missing level is named whatever errno the call gave.
TEST(DescribeWriteFailure, NamesThePartOfThePathThatIsWrong) {
  TempDir dir;
  testing::WriteBytes(dir.file("file"), testing::Bytes(3, 1));
  const std::string folder = dir.path().string();
  struct Case {
    std::string path;
    int error;
    WriteStage stage;
    std::string reason;
  };
  const Case cases[] = {
      {dir.file("x.scr"), EACCES, WriteStage::Temporary,
       "its folder " + folder + " takes no new files: no permission to write there"},
      {dir.file("file"), EACCES, WriteStage::Target, "is write-protected"},
      {dir.file("file"), EROFS, WriteStage::Target, "is on a read-only file system"},
      {dir.file("x.scr"), EROFS, WriteStage::Temporary, "its folder " + folder + " is on a read-only file system"},
      {dir.file("a/b/x.scr"), ENOENT, WriteStage::Temporary, "the folder " + dir.file("a") + " does not exist"},
      {dir.file("file/x.scr"), ENOTDIR, WriteStage::Target, dir.file("file") + " is a file, not a folder"},
      {dir.file("x.scr"), ENOENT, WriteStage::Temporary, "its folder " + folder + " takes no new files"},
      {dir.file("x.scr"), ENOSPC, WriteStage::Temporary,
       "its folder " + folder + " takes no new file: " + std::strerror(ENOSPC)},
  };
  for (const Case& c : cases) {
    WriteResult result;
    result.error = c.error;
    result.stage = c.stage;
    EXPECT_EQ(DescribeWriteFailure(c.path, result), "cannot be written: " + c.reason) << c.path;
  }
  EXPECT_EQ(DescribeFolderFailure(dir.file("file/sub"), ENOTDIR), dir.file("file") + " is a file, not a folder");
  EXPECT_EQ(DescribeFolderFailure(dir.file("new/sub"), EACCES),
            folder + " takes no new folders: no permission to write there");
}

}  // namespace
}  // namespace kelmarin
