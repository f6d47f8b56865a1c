// The crash-safe writes held to their own contract, with no editor and no
// command line above them: a replacement leaves the old file or the new one
// and never a temporary file, keeps the mode, follows links, and refuses what
// it may not write with the stage and errno of the refusal, changing nothing;
// in-place patches stay inside the file and stop at a sound prefix; and every
// call goes through the seam of files/write_calls.h in a fixed order.
#include "files/write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "files/write_calls.h"
#include "support/fault_injection.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using writecalls::WriteCall;

ByteSpan Span(const Bytes& bytes) { return ByteSpan(bytes.data(), bytes.size()); }

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// Every entry under a folder with its kind and mode bits, its inode, and its
// bytes or link text: a file replaced by one of the same bytes still shows.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const struct stat st = StatOf(entry.path().string());
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " ";
    if (S_ISLNK(st.st_mode)) {
      text += "-> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      const Bytes bytes = ReadBytes(entry.path().string());
      text.append(bytes.begin(), bytes.end());
    }
    entries[entry.path().lexically_relative(folder).string()] = text;
  }
  return entries;
}

void ExpectFailure(const WriteResult& result, WriteStage stage, int error) {
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.stage, stage);
  EXPECT_EQ(result.error, error) << std::strerror(result.error);
}

void ExpectSuccess(const WriteResult& result) {
  EXPECT_TRUE(result.ok()) << std::strerror(result.error);
  EXPECT_EQ(result.stage, WriteStage::None);
  EXPECT_FALSE(result.targetChanged);
}

// The umask for one test, so that a new file's mode is known.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

bool RunningAsRoot() { return ::geteuid() == 0; }
#define KELMARIN_SKIP_AS_ROOT()                                                                   \
  do {                                                                                            \
    if (RunningAsRoot())                                                                          \
      GTEST_SKIP() << "root passes through permission bits; files.permission_tests_unprivileged " \
                      "runs this as an unprivileged user";                                        \
  } while (0)

const Bytes kOld = PatternBytes(100, 9);

TEST(ReplaceFile, MakesTheFileHoldThePartsInOrderUnderANewInodeWithTheOldMode) {
  const Bytes big = PatternBytes(6912, 1), header = PatternBytes(17, 2), one = PatternBytes(1, 3);
  struct Case {
    const char* name;
    bool exists;
    mode_t mode;  // of the existing file
    std::array<Bytes, 3> parts;
  };
  const Case cases[] = {
      {"a new file of one part", false, 0, {big, {}, {}}},
      {"a new empty file", false, 0, {}},
      {"a new file of three parts, the middle one empty", false, 0, {header, {}, big}},
      {"an existing file of mode 0640", true, 0640, {header, big, one}},
      {"an existing executable of mode 0755", true, 0755, {one, {}, header}},
      {"an existing file of mode 0604 emptied", true, 0604, {}},
  };
  const Umask mask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("pic.scr");
    ino_t oldInode = 0;
    if (c.exists) {
      WriteBytes(path, kOld);
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
      // A second name for the old file shows that its inode is left alone.
      ASSERT_EQ(::link(path.c_str(), dir.file("old").c_str()), 0);
      oldInode = StatOf(path).st_ino;
    }
    ExpectSuccess(ReplaceFile(path, {Span(c.parts[0]), Span(c.parts[1]), Span(c.parts[2])}));
    Bytes expected;
    for (const Bytes& part : c.parts) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(ModeOf(path), c.exists ? c.mode : 0644u);
    if (c.exists) {
      EXPECT_NE(StatOf(path).st_ino, oldInode) << "the file was rewritten where it stood";
      EXPECT_EQ(ReadBytes(dir.file("old")), kOld);
    }
    EXPECT_EQ(Snapshot(dir.path()).size(), c.exists ? 2u : 1u) << "a temporary file was left";
  }
}

TEST(ReplaceFile, RefusesWhatItMayNotWriteWithTheStageAndErrnoAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // returns the path written
    WriteStage stage;
    int error;
  };
  const Case cases[] = {
      {"a folder",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "pic.scr");
         WriteBytes(dir.file("pic.scr/inside"), kOld);
         return dir.file("pic.scr");
       },
       WriteStage::Target, EISDIR},
      {"a link to a folder",
       [](const TempDir& dir) {
         fs::create_directory(dir.path() / "folder");
         fs::create_symlink("folder", dir.path() / "pic.scr");
         return dir.file("pic.scr");
       },
       WriteStage::Target, EISDIR},
      {"a named pipe",
       [](const TempDir& dir) {
         EXPECT_EQ(::mkfifo(dir.file("pic.scr").c_str(), 0644), 0);
         return dir.file("pic.scr");
       },
       WriteStage::Target, EINVAL},
      {"a file used as a folder",
       [](const TempDir& dir) {
         WriteBytes(dir.file("file"), kOld);
         return dir.file("file/pic.scr");
       },
       WriteStage::Target, ENOTDIR},
      {"a file in a missing folder", [](const TempDir& dir) { return dir.file("missing/pic.scr"); },
       WriteStage::Temporary, ENOENT},
      {"a dangling link into a missing folder",
       [](const TempDir& dir) {
         fs::create_symlink("missing/pic.scr", dir.path() / "link.scr");
         return dir.file("link.scr");
       },
       WriteStage::Temporary, ENOENT},
      {"an empty path", [](const TempDir&) { return std::string(); }, WriteStage::Target, ENOENT},
  };
  const Bytes fresh = PatternBytes(6912, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.make(dir);
    const auto before = Snapshot(dir.path());
    const WriteResult result = ReplaceFile(path, {Span(fresh)});
    ExpectFailure(result, c.stage, c.error);
    EXPECT_FALSE(result.targetChanged);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// Makes the links of a case in order: each is "name" -> "text", and "@" at
// the start of a text stands for the folder of the run.
void MakeLinks(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& links) {
  for (const auto& [name, text] : links) {
    const std::string resolved = text[0] == '@' ? dir.path().string() + text.substr(1) : text;
    fs::create_symlink(resolved, dir.path() / name);
  }
}

// link0 -> link1 -> ... -> real/pic.scr, count links in all.
std::vector<std::pair<std::string, std::string>> ChainOf(int count) {
  std::vector<std::pair<std::string, std::string>> links;
  for (int i = 0; i < count; ++i)
    links.push_back({"link" + std::to_string(i), i + 1 < count ? "link" + std::to_string(i + 1) : "real/pic.scr"});
  return links;
}

TEST(ReplaceFile, FollowsLinksToTheFileTheyNameKeepsTheLinksAndRefusesALoop) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;
    const char* written;  // the path given
    const char* file;     // the file the write lands on; empty when refused
  };
  const Case cases[] = {
      {"a relative link to an existing file", {{"link.scr", "real/pic.scr"}}, "link.scr", "real/pic.scr"},
      {"an absolute link to an existing file", {{"link.scr", "@/real/pic.scr"}}, "link.scr", "real/pic.scr"},
      {"a dangling link", {{"link.scr", "real/new.scr"}}, "link.scr", "real/new.scr"},
      {"a dangling link that climbs out of its folder", {{"real/up.scr", "../top.scr"}}, "real/up.scr", "top.scr"},
      // The second link's text is relative to its own folder, not the first's.
      {"a chain through two folders",
       {{"real/hop.scr", "pic.scr"}, {"link.scr", "real/hop.scr"}},
       "link.scr",
       "real/pic.scr"},
      {"a dangling chain", {{"real/hop.scr", "new.scr"}, {"link.scr", "real/hop.scr"}}, "link.scr", "real/new.scr"},
      {"a chain of 40 links, as many as the kernel follows", ChainOf(40), "link0", "real/pic.scr"},
      {"a chain of 41 links", ChainOf(41), "link0", ""},
      {"a link to itself", {{"loop.scr", "loop.scr"}}, "loop.scr", ""},
      {"two links naming each other", {{"a.scr", "b.scr"}, {"b.scr", "a.scr"}}, "a.scr", ""},
  };
  const Bytes fresh = PatternBytes(6912, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    WriteBytes(dir.file("real/pic.scr"), kOld);
    MakeLinks(dir, c.links);
    auto expected = Snapshot(dir.path());
    const std::string path = dir.file(c.written);
    const WriteResult result = ReplaceFile(path, {Span(fresh)});
    if (*c.file == '\0') {
      ExpectFailure(result, WriteStage::Target, ELOOP);
      EXPECT_EQ(Snapshot(dir.path()), expected);
      continue;
    }
    ExpectSuccess(result);
    EXPECT_EQ(ReadBytes(dir.file(c.file)), fresh);
    // Only the file named changed (or came to be); every link is as it was.
    auto after = Snapshot(dir.path());
    after.erase(c.file);
    expected.erase(c.file);
    EXPECT_EQ(after, expected);

    WriteTarget target;
    ExpectSuccess(ResolveWriteTarget(path, target));
    EXPECT_TRUE(target.exists);
    EXPECT_TRUE(fs::equivalent(target.path, dir.file(c.file))) << target.path;
    EXPECT_TRUE(fs::equivalent(target.folder, fs::path(dir.file(c.file)).parent_path())) << target.folder;
  }
}

TEST(ResolveWriteTarget, NamesTheFileItsFolderAndItsModeAlsoForABareName) {
  TempDir dir;
  WriteBytes(dir.file("pic.scr"), kOld);
  ASSERT_EQ(::chmod(dir.file("pic.scr").c_str(), 0640), 0);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path());
  WriteTarget existing, missing;
  const WriteResult existingResult = ResolveWriteTarget("pic.scr", existing);
  const WriteResult missingResult = ResolveWriteTarget("new.scr", missing);
  // A bare name's folder is the working folder, synced after the rename.
  const Bytes fresh = PatternBytes(30, 6);
  const WriteResult replaced = ReplaceFile("new.scr", {Span(fresh)});
  fs::current_path(cwd);

  ExpectSuccess(existingResult);
  EXPECT_EQ(existing.path, "pic.scr");
  EXPECT_EQ(existing.folder, ".");
  EXPECT_TRUE(existing.exists);
  EXPECT_EQ(existing.mode, 0640u);
  ExpectSuccess(missingResult);
  EXPECT_EQ(missing.path, "new.scr");
  EXPECT_EQ(missing.folder, ".");
  EXPECT_FALSE(missing.exists);
  ExpectSuccess(replaced);
  EXPECT_EQ(ReadBytes(dir.file("new.scr")), fresh);
}

// A writer of a batch: each file begun and finished, then each committed,
// then the folder synced once. Until the commits every target is as it was.
TEST(Replacement, StepsReplaceABatchOfFilesWithOneSyncOfTheFolder) {
  TempDir dir;
  const std::string existing = dir.file("title.screen"), fresh = dir.file("title.attr");
  WriteBytes(existing, kOld);
  const Bytes first = PatternBytes(6144, 7), second = PatternBytes(768, 8);
  const ByteSpan firstParts[] = {Span(first)};
  const ByteSpan secondParts[] = {Span(second)};
  PendingReplacement a, b;
  ExpectSuccess(BeginReplacement(existing, firstParts, a));
  ExpectSuccess(BeginReplacement(fresh, secondParts, b));
  EXPECT_GE(a.fd, 0);
  ExpectSuccess(FinishReplacement(a));
  ExpectSuccess(FinishReplacement(b));
  EXPECT_EQ(a.fd, -1);
  ExpectFailure(FinishReplacement(a), WriteStage::Data, EBADF);
  EXPECT_EQ(ReadBytes(existing), kOld);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(testing::TemporaryFilesIn(dir.path()).size(), 2u);

  ExpectSuccess(CommitReplacement(a));
  ExpectSuccess(CommitReplacement(b));
  EXPECT_TRUE(a.temporary.empty());
  ExpectFailure(CommitReplacement(a), WriteStage::Rename, EBADF);
  ExpectSuccess(SyncFolder(dir.path().string()));
  AbandonReplacement(a);  // nothing left to abandon: the new file stays
  EXPECT_EQ(ReadBytes(existing), first);
  EXPECT_EQ(ReadBytes(fresh), second);
  EXPECT_TRUE(testing::TemporaryFilesIn(dir.path()).empty());
}

TEST(Replacement, AbandonAtAnyStepRemovesTheTemporaryFileAndClosesItAndTwiceIsHarmless) {
  enum class Step { Begun, Finished, CommittedTooEarly };
  const Bytes fresh = PatternBytes(6912, 9);
  const ByteSpan parts[] = {Span(fresh)};
  for (Step step : {Step::Begun, Step::Finished, Step::CommittedTooEarly}) {
    SCOPED_TRACE(static_cast<int>(step));
    TempDir dir;
    const std::string path = dir.file("pic.scr");
    WriteBytes(path, kOld);
    const auto before = Snapshot(dir.path());
    PendingReplacement pending;
    ExpectSuccess(BeginReplacement(path, parts, pending));
    if (step == Step::Finished) ExpectSuccess(FinishReplacement(pending));
    // A rename before the data is synced could leave the new name on an
    // empty file after a crash: refused.
    if (step == Step::CommittedTooEarly) ExpectFailure(CommitReplacement(pending), WriteStage::Rename, EBADF);
    const int fd = pending.fd;
    AbandonReplacement(pending);
    if (fd >= 0) {
      EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the temporary file was left open";
    }
    AbandonReplacement(pending);
    EXPECT_EQ(pending.fd, -1);
    EXPECT_TRUE(pending.temporary.empty());
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST(SyncFolder, AFolderThatCannotBeSyncedSaysTheTargetHasChanged) {
  TempDir dir;
  WriteBytes(dir.file("file"), kOld);
  const WriteResult missing = SyncFolder(dir.file("missing"));
  ExpectFailure(missing, WriteStage::Folder, ENOENT);
  EXPECT_TRUE(missing.targetChanged);
  ExpectFailure(SyncFolder(dir.file("file")), WriteStage::Folder, ENOTDIR);
}

// The calls one ReplaceFile makes, in order, and for each the stage its
// failure reports; every call up to the rename leaves the old file.
TEST(ReplaceFileFaults, EveryCallFailingLeavesTheOldFileAndNoTemporaryUntilTheRenameAndSaysSo) {
  const Bytes header = PatternBytes(17, 10), body = PatternBytes(6912, 11);
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an existing file" : "a new file");
    const auto prepare = [&](const TempDir& dir) {
      if (!exists) return;
      WriteBytes(dir.file("pic.$c"), kOld);
      ASSERT_EQ(::chmod(dir.file("pic.$c").c_str(), 0640), 0);
    };
    const auto write = [&](const TempDir& dir) { return ReplaceFile(dir.file("pic.$c"), {Span(header), Span(body)}); };
    std::vector<WriteCall> calls;
    {
      TempDir dir;
      prepare(dir);
      calls = testing::CallsOf([&] { return write(dir).ok() ? 0 : 1; });
    }
    std::vector<WriteCall> order = {WriteCall::Create, WriteCall::Write, WriteCall::Write};
    if (exists) order.push_back(WriteCall::ChangeMode);
    order.insert(order.end(), {WriteCall::Sync, WriteCall::Close, WriteCall::Rename, WriteCall::OpenFolder,
                               WriteCall::Sync, WriteCall::Close});
    ASSERT_EQ(calls, order) << testing::CallsText(calls);
    const int rename = testing::PointsOf(calls, WriteCall::Rename).front();
    Bytes joined = header;
    joined.insert(joined.end(), body.begin(), body.end());

    for (int point = 1; point <= static_cast<int>(calls.size()); ++point) {
      const bool renamed = point > rename;
      const WriteStage stage = point == 1        ? WriteStage::Temporary
                               : point < rename  ? WriteStage::Data
                               : point == rename ? WriteStage::Rename
                                                 : WriteStage::Folder;
      const std::string context = testing::Describe({point, ENOSPC}, testing::kFaults[0], calls);
      SCOPED_TRACE(context);
      TempDir dir;
      prepare(dir);
      const auto before = Snapshot(dir.path());
      testing::InstallInjection({point, ENOSPC});
      const WriteResult result = write(dir);
      testing::RemoveInjection();
      ExpectFailure(result, stage, ENOSPC);
      EXPECT_EQ(result.targetChanged, renamed);
      if (renamed) {
        EXPECT_EQ(ReadBytes(dir.file("pic.$c")), joined);
        EXPECT_TRUE(testing::TemporaryFilesIn(dir.path()).empty());
      } else {
        EXPECT_EQ(Snapshot(dir.path()), before);
      }

      // A kill at the same call: the old file or the new, and at most the
      // temporary file beside it.
      TempDir killed;
      prepare(killed);
      const testing::ChildOutcome outcome =
          testing::RunInjected({point, 0}, [&] { return write(killed).ok() ? 0 : 1; });
      EXPECT_TRUE(outcome.stopped) << outcome.report;
      if (renamed) {
        EXPECT_EQ(ReadBytes(killed.file("pic.$c")), joined);
      } else if (exists) {
        EXPECT_EQ(ReadBytes(killed.file("pic.$c")), kOld);
      } else {
        EXPECT_FALSE(fs::exists(killed.file("pic.$c")));
      }
      EXPECT_LE(testing::TemporaryFilesIn(killed.path()).size(), point == 1 || renamed ? 0u : 1u);
    }
  }
}

constexpr std::size_t kPatchFileSize = 4096 + 17;

struct PatchFixture {
  TempDir dir;
  std::string path = dir.file("disk.trd");
  Bytes original = PatternBytes(kPatchFileSize, 12);
  PatchFixture() { WriteBytes(path, original); }
};

Bytes Patched(Bytes bytes, const std::vector<FilePatch>& patches, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    std::copy(patches[i].bytes.begin(), patches[i].bytes.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(patches[i].offset));
  return bytes;
}

TEST(PatchFileInPlace, WritesThePatchesInOrderWhereTheFileStandsThroughALink) {
  PatchFixture f;
  ASSERT_EQ(::chmod(f.path.c_str(), 0640), 0);
  fs::create_symlink("disk.trd", f.dir.path() / "link.trd");
  const ino_t inode = StatOf(f.path).st_ino;
  const std::uint64_t size = f.original.size();
  const Bytes a = PatternBytes(3, 20), b = PatternBytes(10, 21), c = PatternBytes(4, 22), d = PatternBytes(2, 23);
  // The third overlaps the second and wins; the last two end at the file's end.
  const std::vector<FilePatch> patches = {
      {0, Span(a)}, {100, Span(b)}, {105, Span(c)}, {size - 2, Span(d)}, {size, {}}};
  ExpectSuccess(PatchFileInPlace(f.dir.file("link.trd"), size, patches));
  EXPECT_EQ(ReadBytes(f.path), Patched(f.original, patches, patches.size()));
  EXPECT_EQ(StatOf(f.path).st_ino, inode);
  EXPECT_EQ(ModeOf(f.path), 0640u);
  EXPECT_TRUE(fs::is_symlink(f.dir.path() / "link.trd"));
  EXPECT_EQ(Snapshot(f.dir.path()).size(), 2u);
}

TEST(PatchFileInPlace, RefusesAFileNotAsReadOrAPatchOutsideItWritingNothing) {
  const Bytes two = PatternBytes(2, 30), one = PatternBytes(1, 31);
  struct Case {
    const char* name;
    const char* file;
    std::int64_t sizeDelta;  // expected size less the true one
    std::vector<FilePatch> patches;
    WriteStage stage;
    int error;
  };
  const std::uint64_t size = kPatchFileSize;
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  const Case cases[] = {
      {"a file grown since it was read", "disk.trd", -1, {{0, Span(one)}}, WriteStage::Changed, ESTALE},
      {"a file shrunk since it was read", "disk.trd", 1, {{0, Span(one)}}, WriteStage::Changed, ESTALE},
      {"a missing file", "missing.trd", 0, {{0, Span(one)}}, WriteStage::Changed, ENOENT},
      {"a folder", "folder", 0, {{0, Span(one)}}, WriteStage::Target, EISDIR},
      // Every patch is checked before the first is written.
      {"a patch that runs past the end",
       "disk.trd",
       0,
       {{0, Span(one)}, {size - 1, Span(two)}},
       WriteStage::Target,
       EINVAL},
      {"an empty patch past the end", "disk.trd", 0, {{0, Span(one)}, {size + 1, {}}}, WriteStage::Target, EINVAL},
      {"a patch whose end wraps past 2^64", "disk.trd", 0, {{huge, Span(one)}}, WriteStage::Target, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchFixture f;
    fs::create_directory(f.dir.path() / "folder");
    const auto before = Snapshot(f.dir.path());
    const WriteResult result =
        PatchFileInPlace(f.dir.file(c.file), static_cast<std::uint64_t>(static_cast<std::int64_t>(size) + c.sizeDelta),
                         c.patches);
    ExpectFailure(result, c.stage, c.error);
    EXPECT_FALSE(result.targetChanged);
    EXPECT_EQ(result.failedPatch, -1);
    EXPECT_EQ(Snapshot(f.dir.path()), before);
  }
}

// Each patch is written and synced before the next: a failure at any call
// leaves the patches before it in the file, names the one that failed, and
// says whether any of its bytes (and so any byte at all) reached the file.
TEST(PatchFileInPlaceFaults, AFailureLeavesTheEarlierPatchesDoneAndSaysWhichFailedAndWhatChanged) {
  const Bytes a = PatternBytes(5, 40), b = PatternBytes(6, 41), c = PatternBytes(7, 42);
  const std::vector<FilePatch> patches = {{10, Span(a)}, {2000, Span(b)}, {3000, Span(c)}};
  std::vector<WriteCall> calls;
  {
    PatchFixture f;
    calls = testing::CallsOf([&] { return PatchFileInPlace(f.path, f.original.size(), patches).ok() ? 0 : 1; });
  }
  const std::vector<WriteCall> order = {WriteCall::OpenForUpdate, WriteCall::Write, WriteCall::Sync, WriteCall::Write,
                                        WriteCall::Sync,          WriteCall::Write, WriteCall::Sync, WriteCall::Close};
  ASSERT_EQ(calls, order) << testing::CallsText(calls);
  for (int point = 1; point <= static_cast<int>(calls.size()); ++point) {
    SCOPED_TRACE(testing::Describe({point, EIO}, testing::kFaults[3], calls));
    const auto at = calls.begin() + point - 1;
    const int begun = static_cast<int>(std::count(calls.begin(), at + 1, WriteCall::Write));  // patches begun
    int failed = -1;
    std::size_t inFile = 0;
    bool written = false;
    WriteStage stage = WriteStage::Data;
    switch (*at) {
      case WriteCall::OpenForUpdate: stage = WriteStage::Target; break;
      case WriteCall::Write:  // the patch's bytes never went out
        failed = begun - 1;
        inFile = static_cast<std::size_t>(failed);
        break;
      case WriteCall::Sync:  // they went out, unsynced
        failed = begun - 1;
        inFile = static_cast<std::size_t>(begun);
        written = true;
        break;
      default:  // the close, after every patch was synced
        failed = static_cast<int>(patches.size());
        inFile = patches.size();
        break;
    }
    PatchFixture f;
    testing::InstallInjection({point, EIO});
    const WriteResult result = PatchFileInPlace(f.path, f.original.size(), patches);
    testing::RemoveInjection();
    ExpectFailure(result, stage, EIO);
    EXPECT_EQ(result.failedPatch, failed);
    EXPECT_EQ(result.failedPatchWritten, written);
    EXPECT_EQ(result.targetChanged, inFile > 0);
    EXPECT_EQ(ReadBytes(f.path), Patched(f.original, patches, inFile));
  }
}

// The seam itself: a call the hook fails is not made and fails with the
// hook's errno; a close that fails still lets its descriptor go.
TEST(WriteCalls, ACallTheHookFailsIsNotMadeAndAFailedCloseStillReleasesTheDescriptor) {
  TempDir dir;
  const std::string file = dir.file("file"), other = dir.file("other");
  WriteBytes(file, kOld);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const int fd = writecalls::OpenForUpdate(file.c_str());
  ASSERT_GE(fd, 0);
  const auto before = Snapshot(dir.path());
  const Bytes fresh = PatternBytes(10, 50);
  struct Case {
    WriteCall call;
    std::function<bool()> fails;  // makes the call; true when it failed
  };
  const Case cases[] = {
      {WriteCall::Create, [&] { return writecalls::CreateExclusive(other.c_str(), 0644) == -1; }},
      {WriteCall::OpenForUpdate, [&] { return writecalls::OpenForUpdate(file.c_str()) == -1; }},
      {WriteCall::OpenFolder, [&] { return writecalls::OpenFolder(dir.path().c_str()) == -1; }},
      {WriteCall::Write,
       [&] {
         std::size_t written = 99;
         return !writecalls::WriteAllAt(fd, fresh.data(), fresh.size(), 0, &written) && written == 0;
       }},
      {WriteCall::Sync, [&] { return writecalls::Sync(fd) == -1; }},
      {WriteCall::ChangeMode, [&] { return writecalls::ChangeMode(fd, 0600) == -1; }},
      {WriteCall::Rename, [&] { return writecalls::Rename(file.c_str(), other.c_str()) == -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(writecalls::WriteCallName(c.call)));
    std::vector<WriteCall> seen;
    writecalls::SetWriteFaultHook([&](WriteCall call) {
      seen.push_back(call);
      return call == c.call ? ENOSPC : 0;
    });
    errno = 0;
    const bool failed = c.fails();
    const int error = errno;
    testing::RemoveInjection();
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(seen, std::vector<WriteCall>{c.call});
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
  // Nothing to write asks the hook nothing.
  writecalls::SetWriteFaultHook([](WriteCall) { return ENOSPC; });
  EXPECT_TRUE(writecalls::WriteAllAt(fd, fresh.data(), 0, 0));
  errno = 0;
  EXPECT_EQ(writecalls::Close(fd), -1);
  EXPECT_EQ(errno, ENOSPC);
  testing::RemoveInjection();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor of a failed close was kept";
}

// As an unprivileged user (root writes through permission bits).
TEST(ReplaceFilePermissions, AReadOnlyFileOrAFolderThatTakesNoNewFileIsRefusedAndKept) {
  KELMARIN_SKIP_AS_ROOT();
  struct Case {
    const char* name;
    const char* file;  // the path written; its folder "closed" takes no new file
    WriteStage stage;
    int error;
  };
  const Case cases[] = {
      {"a read-only file", "readonly.scr", WriteStage::Target, EACCES},
      {"a link to a read-only file", "link.scr", WriteStage::Target, EACCES},
      {"a new file in a closed folder", "closed/new.scr", WriteStage::Temporary, EACCES},
      {"an existing file in a closed folder", "closed/pic.scr", WriteStage::Temporary, EACCES},
  };
  const Bytes fresh = PatternBytes(6912, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.file("readonly.scr"), kOld);
    ASSERT_EQ(::chmod(dir.file("readonly.scr").c_str(), 0444), 0);
    fs::create_symlink("readonly.scr", dir.path() / "link.scr");
    fs::create_directory(dir.path() / "closed");
    WriteBytes(dir.file("closed/pic.scr"), kOld);
    ASSERT_EQ(::chmod(dir.file("closed").c_str(), 0555), 0);
    const auto before = Snapshot(dir.path());
    const WriteResult result = ReplaceFile(dir.file(c.file), {Span(fresh)});
    ExpectFailure(result, c.stage, c.error);
    EXPECT_FALSE(result.targetChanged);
    EXPECT_EQ(Snapshot(dir.path()), before);
    const std::uint8_t byte = 1;
    ExpectFailure(PatchFileInPlace(dir.file("readonly.scr"), kOld.size(),
                                   std::vector<FilePatch>{{0, ByteSpan(&byte, 1)}}),
                  WriteStage::Target, EACCES);
    EXPECT_EQ(Snapshot(dir.path()), before);
    ::chmod(dir.file("closed").c_str(), 0755);
  }
}

// The temporary file goes in the folder of the file the link names, so a
// link in a folder that takes no new file still writes a file elsewhere.
TEST(ReplaceFilePermissions, ALinkInAClosedFolderWritesTheFileItNamesInAnOpenOne) {
  KELMARIN_SKIP_AS_ROOT();
  TempDir dir;
  fs::create_directory(dir.path() / "open");
  fs::create_directory(dir.path() / "closed");
  WriteBytes(dir.file("open/pic.scr"), kOld);
  fs::create_symlink("../open/pic.scr", dir.path() / "closed/link.scr");
  fs::create_symlink("../open/new.scr", dir.path() / "closed/dangling.scr");
  ASSERT_EQ(::chmod(dir.file("closed").c_str(), 0555), 0);
  const Bytes fresh = PatternBytes(6912, 61);
  ExpectSuccess(ReplaceFile(dir.file("closed/link.scr"), {Span(fresh)}));
  ExpectSuccess(ReplaceFile(dir.file("closed/dangling.scr"), {Span(fresh)}));
  EXPECT_EQ(ReadBytes(dir.file("open/pic.scr")), fresh);
  EXPECT_EQ(ReadBytes(dir.file("open/new.scr")), fresh);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "closed/link.scr"));
  EXPECT_TRUE(testing::TemporaryFilesIn(dir.path() / "open").empty());
  ::chmod(dir.file("closed").c_str(), 0755);
}

}  // namespace
}  // namespace kelmarin
