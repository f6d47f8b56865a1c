// The lock and the unchanged-file check of a read-change-write, and the
// removal of temporary files whose maker has ended. The second writer is a
// forked child: locks of one process are told apart by open file
// description, but a real second program is the case that matters.
#include "files/file_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Runs action in a forked child and gives its exit status.
int InChild(const std::function<int()>& action) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(action());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SetModified(const std::string& path, const timespec& when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

TEST(FileUpdate, CheckFailsForEveryKindOfChangeSinceTheRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;  // what another program does
    bool stale;
  };
  const Bytes old(1000, 7);
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, false},
      {"the same bytes written again, same time",
       [&](const std::string& path) {
         const timespec then = ModifiedOf(path);
         WriteBytes(path, old);
         SetModified(path, then);
       },
       false},
      {"one byte changed in place, the time put back",
       [&](const std::string& path) {
         const timespec then = ModifiedOf(path);
         Bytes changed = old;
         changed[500] ^= 1;
         WriteBytes(path, changed);
         SetModified(path, then);
       },
       true},
      {"grown", [&](const std::string& path) { WriteBytes(path, Bytes(1001, 7)); }, true},
      {"touched",
       [&](const std::string& path) {
         SetModified(path, {1, 0});
       },
       true},
      {"replaced by another file",
       [&](const std::string& path) {
         WriteBytes(path + ".new", old);
         std::filesystem::rename(path + ".new", path);
       },
       true},
      {"removed", [](const std::string& path) { std::filesystem::remove(path); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("f.bin");
    WriteBytes(path, old);
    FileUpdate update;
    ASSERT_EQ(update.Begin(path), FileUpdate::Start::Locked);
    update.Depend(ReadBytes(path));
    c.change(path);
    const WriteResult checked = update.Check();
    EXPECT_EQ(!checked.ok(), c.stale);
    if (c.stale) {
      EXPECT_EQ(checked.stage, WriteStage::Changed);
    }
    // Replace writes only when the check passes.
    const bool existed = std::filesystem::exists(path);
    const Bytes before = existed ? ReadBytes(path) : Bytes{};
    EXPECT_EQ(update.Replace({Bytes(3, 9)}).ok(), !c.stale);
    if (c.stale) {
      EXPECT_EQ(existed ? ReadBytes(path) : Bytes{}, before);
    } else {
      EXPECT_EQ(ReadBytes(path), Bytes(3, 9));
    }
  }
}

TEST(FileUpdate, NothingToLockIsNoRefusal) {
  TempDir dir;
  FileUpdate update;
  EXPECT_EQ(update.Begin(dir.file("missing")), FileUpdate::Start::Unlocked);
  EXPECT_TRUE(update.Check().ok());
  EXPECT_EQ(update.Begin(dir.path().string()), FileUpdate::Start::Unlocked);
  // A file this process holds the lock of already: no wait for itself.
  WriteBytes(dir.file("f"), Bytes(10, 1));
  FileUpdate first;
  ASSERT_EQ(first.Begin(dir.file("f")), FileUpdate::Start::Locked);
  EXPECT_EQ(update.Begin(dir.file("f")), FileUpdate::Start::Unlocked);
  first.End();
  EXPECT_EQ(update.Begin(dir.file("f")), FileUpdate::Start::Locked);
}

TEST(FileUpdate, ASecondWriterWaitsABoundedTimeAndIsRefused) {
  TempDir dir;
  const std::string path = dir.file("f.bin");
  WriteBytes(path, Bytes(100, 1));
  FileUpdate holder;
  ASSERT_EQ(holder.Begin(path), FileUpdate::Start::Locked);
  const int status = InChild([&] {
    SetUpdateLockWait(std::chrono::milliseconds(50));
    FileUpdate second;
    return second.Begin(path) == FileUpdate::Start::Busy ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  holder.End();
  EXPECT_EQ(InChild([&] {
              FileUpdate second;
              return second.Begin(path) == FileUpdate::Start::Locked ? 0 : 1;
            }),
            0);
}

// The first writer replaces the file by a rename while the second waits on
// the old file's lock: the second must end up with the new file, read it and
// pass its check, whichever of them got there first.
TEST(FileUpdate, AWaiterForAFileRenamedOverLocksTheNewOne) {
  TempDir dir;
  const std::string path = dir.file("f.bin");
  const Bytes first(100, 1);
  const Bytes second(100, 2);
  WriteBytes(path, first);
  // The child is forked before the lock is taken: a child holding a copy of
  // the holder's descriptor would hold its lock too.
  int fds[2];
  int go[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::close(go[1]);
    char start = 0;
    if (::read(go[0], &start, 1) != 1) ::_exit(2);
    FileUpdate waiter;
    const bool locked = waiter.Begin(path) == FileUpdate::Start::Locked;
    const Bytes read = ReadBytes(path);
    waiter.Depend(read);
    const bool current = waiter.Check().ok();
    const char verdict = locked && current && read == second ? 'y' : 'n';
    if (::write(fds[1], &verdict, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  ::close(go[0]);
  FileUpdate holder;
  ASSERT_EQ(holder.Begin(path), FileUpdate::Start::Locked);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  ::close(fds[1]);
  // Give the child time to start waiting; its verdict does not depend on it.
  ::usleep(20000);
  ASSERT_TRUE(holder.Replace({second}).ok());
  holder.End();
  char verdict = '?';
  EXPECT_EQ(::read(fds[0], &verdict, 1), 1);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(verdict, 'y');
}

// Field 22 of /proc/PID/stat, read here independently of the code under test.
std::string StartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int k = 3; k <= 22; ++k) fields >> field;
  return field;
}

TEST(TemporaryFiles, AWriteIntoAFolderRemovesOnlyOurOrphansThere) {
  if (StartTime(::getpid()).empty()) GTEST_SKIP() << "no /proc: no maker can be told alive or dead";
  TempDir dir;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string self = std::to_string(::getpid()) + "-" + StartTime(::getpid());
  const std::string orphan = ".kelmarin-" + std::to_string(gone) + "-1234-0123abcd.tmp";
  const std::string reused = ".kelmarin-" + std::to_string(::getpid()) + "-1-0123abcd.tmp";  // our id, older start
  const std::string live = ".kelmarin-" + self + "-89abcdef.tmp";
  const std::set<std::string> kept = {
      live,
      ".kelmarin-0123abcd.tmp",                // no maker named
      ".kelmarin-" + self + "-0123abcd.tmpx",  // not our name
      "kelmarin-1-1-0123abcd.tmp",
      ".kelmarin-1-1-0123ABCD.tmp",
      "result.scr",
  };
  for (const std::string& name : kept) WriteBytes(dir.file(name), Bytes(10, 1));
  WriteBytes(dir.file(orphan), Bytes(6912, 1));
  WriteBytes(dir.file(reused), Bytes(6912, 1));
  // A link of an orphan's name is not ours to follow or remove.
  const std::string link = ".kelmarin-" + std::to_string(gone) + "-1234-fedcba98.tmp";
  std::filesystem::create_symlink("result.scr", dir.path() / link);

  ASSERT_TRUE(ReplaceFile(dir.file("out.scr"), {Bytes(6912, 2)}).ok());
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  std::set<std::string> expected = kept;
  expected.insert({"out.scr", link});
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace kelmarin
