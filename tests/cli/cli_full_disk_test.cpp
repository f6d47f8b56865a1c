// The write paths on a real full file system and under a real file-size
// limit, end to end: the built kelmarin-cli, and the editor's Save As through
// the core. A file is then old or new, and no temporary file is left.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cli_runner.h"
#include "editor/editor.h"
#include "editor/save.h"
#include "support/fake_toolkit.h"
#include "support/fault_injection.h"
#include "support/trd_fixture.h"
#include "trd/disk.h"

namespace kelmarin::testing {
namespace {

namespace fs = std::filesystem;

// A tmpfs of its own, mounted when the tests run as root.
class SmallTmpfs {
 public:
  SmallTmpfs() {
    if (::geteuid() != 0) {
      reason_ = "not running as root: cannot mount a tmpfs";
      return;
    }
    fs::create_directories(dir_.path() / "fs");
    mount_ = dir_.path() / "fs";
    if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=1m,nr_inodes=32,mode=0777") != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      mount_.clear();
    }
  }
  ~SmallTmpfs() {
    if (!mount_.empty()) ::umount2(mount_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return !mount_.empty(); }
  const std::string& reason() const { return reason_; }
  std::string file(const std::string& name) const { return (mount_ / name).string(); }
  const fs::path& path() const { return mount_; }

  // Takes every free inode with empty files, then every free block with one
  // file written until the disk is full.
  void Fill() {
    for (int i = 0;; ++i) {
      const int fd = ::open(file("inode" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0) break;
      ::close(fd);
      last_ = i;
    }
    const int fd = ::open(file("inode0").c_str(), O_WRONLY);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  // Gives back one inode, but no block.
  void FreeOneInode() { fs::remove(file("inode" + std::to_string(last_))); }

 private:
  TempDir dir_;
  fs::path mount_;
  std::string reason_;
  int last_ = 0;
};

Bytes ThreeFileImage() { return ThreeFileTrdImage(ToBytes(PatternScreen(1))); }

TEST(FullDisk, NoFreeInodeNorBlockLeavesEveryFileOldOrNewAndNoTemporaryFile) {
  SmallTmpfs tmpfs;
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.reason();
  const Bytes image = ThreeFileImage();
  WriteBytes(tmpfs.file("disk.trd"), image);
  WriteBytes(tmpfs.file("in.scr"), ToBytes(PatternScreen(2)));
  WriteBytes(tmpfs.file("out.$c"), Bytes(96, 0xAB));
  WriteBytes(tmpfs.file("pic.scr"), Bytes(6912, 0x11));
  tmpfs.Fill();

  // The addition is made in place, data first, and the image is sound.
  const CliResult add = RunCli({"trd", "add", tmpfs.file("disk.trd"), tmpfs.file("in.scr"), "--name", "NEWPIC"});
  EXPECT_EQ(add.status, 0) << add.err;
  const Bytes added = ReadBytes(tmpfs.file("disk.trd"));
  EXPECT_TRUE(CheckTrdImage(added).empty());
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(added);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(TrdEntryLabel(entries[3]), "NEWPIC.C");
  EXPECT_EQ(ReadTrdEntryScreen(added, entries[3]), PatternScreen(2));

  // A whole file cannot be replaced: refused, the old one kept.
  const CliResult convert = RunCli({"convert", tmpfs.file("in.scr"), "-o", tmpfs.file("out.$c")});
  EXPECT_EQ(convert.status, 1);
  EXPECT_EQ(convert.errLines(), 1) << convert.err;
  EXPECT_NE(convert.err.find("No space left on device"), std::string::npos) << convert.err;
  EXPECT_EQ(ReadBytes(tmpfs.file("out.$c")), Bytes(96, 0xAB));

  auto editor = std::make_unique<Editor>();
  FakeToolkit toolkit;
  editor->screens.current() = PatternScreen(3);
  toolkit.dialogAnswers.push_back({tmpfs.file("pic"), 1});
  SaveAsCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages, (std::vector<Message>{{"Error", "error saving file!\n" + tmpfs.file("pic.scr")}}));
  EXPECT_EQ(ReadBytes(tmpfs.file("pic.scr")), Bytes(6912, 0x11));
  EXPECT_TRUE(TemporaryFilesIn(tmpfs.path()).empty());

  // An inode but no block: the temporary file is made, its write fails, and
  // it is removed again.
  tmpfs.FreeOneInode();
  const CliResult again = RunCli({"convert", tmpfs.file("in.scr"), "-o", tmpfs.file("out.$c")});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("cannot be written: No space left on device"), std::string::npos) << again.err;
  EXPECT_EQ(ReadBytes(tmpfs.file("out.$c")), Bytes(96, 0xAB));
  toolkit.dialogAnswers.push_back({tmpfs.file("pic"), 1});
  SaveAsCommand(*editor, toolkit);
  EXPECT_EQ(toolkit.messages.size(), 2u);
  EXPECT_EQ(ReadBytes(tmpfs.file("pic.scr")), Bytes(6912, 0x11));
  EXPECT_TRUE(TemporaryFilesIn(tmpfs.path()).empty());
  EXPECT_EQ(ReadBytes(tmpfs.file("disk.trd")), added);
}

// The built kelmarin-cli under a file-size limit, with SIGXFSZ at its default
// (a kill) so that the program's own handling is what is tested.
CliResult RunCliLimited(const std::vector<std::string>& args, rlim_t limit, const fs::path& capture) {
  std::vector<std::string> all{KELMARIN_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string err = (capture / "stderr").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit rl{};
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = limit;
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0 || fd < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  CliResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.err = ReadText(err);
  return result;
}

// A read-only file system is named as such, for a file and for a folder of
// results, and nothing is written there.
TEST(ReadOnlyFileSystem, AResultThereNamesTheReadOnlyFileSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "not running as root: cannot mount a tmpfs";
  TempDir dir;
  WriteBytes(dir.file("p.scr"), ToBytes(PatternScreen(3)));
  fs::create_directories(dir.path() / "ro");
  const std::string ro = dir.file("ro");
  if (::mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  const CliResult file = RunCli({"render", dir.file("p.scr"), "-o", ro + "/x.png"});
  const CliResult folder = RunCli({"convert", dir.file("p.scr"), dir.file("p.scr"), "-o", ro + "/sub/"});
  const bool empty = fs::is_empty(ro);
  ::umount2(ro.c_str(), MNT_DETACH);
  EXPECT_EQ(file.status, 1);
  EXPECT_NE(file.err.find("cannot be written: its folder " + ro + " is on a read-only file system"), std::string::npos)
      << file.err;
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("cannot make the folder: " + ro + " is on a read-only file system"), std::string::npos)
      << folder.err;
  EXPECT_TRUE(empty);
}

TEST(FileSizeLimit, AWriteOverTheLimitIsReportedAndLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  TempDir capture;
  const Bytes image = ThreeFileImage();
  WriteBytes(dir.file("disk.trd"), image);
  WriteBytes(dir.file("in.scr"), ToBytes(PatternScreen(2)));
  WriteBytes(dir.file("out.$c"), Bytes(96, 0xAB));

  const CliResult add = RunCliLimited({"trd", "add", dir.file("disk.trd"), dir.file("in.scr")}, 65536, capture.path());
  EXPECT_EQ(add.status, 1) << "153 is a death by SIGXFSZ";
  EXPECT_EQ(add.errLines(), 1) << add.err;
  EXPECT_NE(add.err.find("cannot be written: File too large; no screen was added"), std::string::npos) << add.err;
  EXPECT_EQ(ReadBytes(dir.file("disk.trd")), image);

  const CliResult convert =
      RunCliLimited({"convert", dir.file("in.scr"), "-o", dir.file("out.$c")}, 4096, capture.path());
  EXPECT_EQ(convert.status, 1);
  EXPECT_NE(convert.err.find("cannot be written: File too large"), std::string::npos) << convert.err;
  EXPECT_EQ(ReadBytes(dir.file("out.$c")), Bytes(96, 0xAB));
  EXPECT_TRUE(TemporaryFilesIn(dir.path()).empty());
}

}  // namespace
}  // namespace kelmarin::testing
