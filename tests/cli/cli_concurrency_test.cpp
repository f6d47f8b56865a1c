// Two writers on one disk image at once: every pair of the commands that
// read, change and write an image back (trd add, trd put, apply --in-place,
// and trd add in a folder that takes no new file, which patches the image in
// place), started together 100 times. Each trial must end with both changes
// in the image, or with one of them refused with a message that says another
// program changed the image; the image is always sound and no temporary file
// is left. The two writers are forked children released at one instant, each
// running the command line in-process. An SCL archive's two writers, scl add
// and scl put, are held to the same.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/command_line.h"
#include "files/file_update.h"
#include "model/screen.h"
#include "ops/bitmap.h"
#include "support/fault_injection.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"
#include "trd/container.h"
#include "trd/disk.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr int kTrials = 100;

// A folder on a memory file system where there is one: the trials sync
// every file they write, and a disk shared with builds would make them slow.
class TrialDir {
 public:
  TrialDir() {
    std::error_code ignored;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
    path_ = base / ("kelmarin-concurrency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TrialDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Bytes Screen(std::uint8_t seed) { return PatternBytes(kScreenSize, seed); }

Bytes Inverted(const Bytes& bytes) {
  ScreenImage screen{};
  std::copy(bytes.begin(), bytes.end(), screen.begin());
  InvertScreen(screen);
  return Bytes(screen.begin(), screen.end());
}

// The image every trial starts from: two screens, "one" and "two".
Bytes StartImage() {
  Bytes image = testing::BlankTrdImage();
  testing::AppendTrdFile(image, "one", 'C', 16384, 6912, 27, Screen(11));
  testing::AppendTrdFile(image, "two", 'C', 16384, 6912, 27, Screen(22));
  return image;
}

// The screen of a live entry of that name; empty when there is none.
Bytes EntryScreen(const Bytes& image, const std::string& name) {
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  int index = -1;
  std::string error;
  if (!FindTrdEntry(entries, name, index, error)) return {};
  const ScreenImage screen = ReadTrdEntryScreen(image, entries[static_cast<std::size_t>(index)]);
  return Bytes(screen.begin(), screen.end());
}

// One writer: its command line (side 0 or 1 works on its own entry or
// file) and whether the image then shows its change.
struct Writer {
  const char* name;
  bool noNewFile;  // the folder takes no new file: the image is patched in place
  std::function<std::vector<std::string>(const TrialDir&, int side)> args;
  std::function<bool(const Bytes& image, int side)> done;
};

const std::array<const char*, 2> kEntries = {"one", "two"};
const std::array<const char*, 2> kAdded = {"a", "b"};

std::string ScreenFile(const TrialDir& dir, int side) { return dir.file(std::string(kAdded[side]) + ".scr"); }

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"trd add", false,
       [](const TrialDir& dir, int side) {
         return std::vector<std::string>{"trd", "add", dir.file("d.trd"), ScreenFile(dir, side)};
       },
       [](const Bytes& image, int side) { return EntryScreen(image, kAdded[side]) == Screen(side == 0 ? 33 : 44); }},
      {"trd put", false,
       [](const TrialDir& dir, int side) {
         return std::vector<std::string>{"trd", "put", dir.file("d.trd"), kEntries[side], ScreenFile(dir, side)};
       },
       [](const Bytes& image, int side) { return EntryScreen(image, kEntries[side]) == Screen(side == 0 ? 33 : 44); }},
      {"apply --in-place", false,
       [](const TrialDir& dir, int side) {
         return std::vector<std::string>{"apply", "invert", "--in-place", dir.file("d.trd") + ":" + kEntries[side]};
       },
       [](const Bytes& image, int side) {
         return EntryScreen(image, kEntries[side]) == Inverted(Screen(side == 0 ? 11 : 22));
       }},
      {"trd add in place", true,
       [](const TrialDir& dir, int side) {
         return std::vector<std::string>{"trd", "add", dir.file("d.trd"), ScreenFile(dir, side)};
       },
       [](const Bytes& image, int side) { return EntryScreen(image, kAdded[side]) == Screen(side == 0 ? 33 : 44); }},
  };
  return writers;
}

// Forks a writer that waits on the barrier, then runs its command.
testing::RunningChild StartWriter(const Writer& writer, const TrialDir& dir, int side, int barrier) {
  std::vector<std::string> args{"kelmarin-cli"};
  for (const std::string& arg : writer.args(dir, side)) args.push_back(arg);
  return testing::StartInjected({0, 0, writer.noNewFile}, [args, barrier]() mutable {
    char go = 0;
    if (::read(barrier, &go, 1) != 1) return 99;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return cli::RunCommandLine(static_cast<int>(args.size()), argv.data());
  });
}

using Outcome = testing::ChildOutcome;

bool RefusedForAnotherWriter(const Outcome& outcome) {
  return outcome.status == 1 && outcome.report.find("another program") != std::string::npos;
}

TEST(CliConcurrentWriters, EveryPairEndsWithBothChangesOrOneRefusedAndASoundImage) {
  TrialDir dir;
  WriteBytes(ScreenFile(dir, 0), Screen(33));
  WriteBytes(ScreenFile(dir, 1), Screen(44));
  const Bytes start = StartImage();
  const std::vector<Writer>& writers = Writers();
  for (std::size_t i = 0; i < writers.size(); ++i) {
    for (std::size_t j = i; j < writers.size(); ++j) {
      const Writer& first = writers[i];
      const Writer& second = writers[j];
      SCOPED_TRACE(std::string(first.name) + " and " + second.name);
      int both = 0;
      int refused = 0;
      for (int trial = 0; trial < kTrials; ++trial) {
        WriteBytes(dir.file("d.trd"), start);
        int barrier[2];
        ASSERT_EQ(::pipe(barrier), 0);
        const testing::RunningChild a = StartWriter(first, dir, 0, barrier[0]);
        const testing::RunningChild b = StartWriter(second, dir, 1, barrier[0]);
        ::close(barrier[0]);
        ASSERT_EQ(::write(barrier[1], "gg", 2), 2);
        ::close(barrier[1]);
        const Outcome outcomes[2] = {testing::FinishChild(a), testing::FinishChild(b)};
        const Bytes image = ReadBytes(dir.file("d.trd"));
        const bool done[2] = {first.done(image, 0), second.done(image, 1)};
        for (int side = 0; side < 2; ++side) {
          const Outcome& o = outcomes[side];
          if (o.status == 0) {
            EXPECT_TRUE(done[side]) << "trial " << trial << ": side " << side << " exited 0, its change is lost";
          } else {
            EXPECT_TRUE(RefusedForAnotherWriter(o)) << "trial " << trial << ": side " << side << " " << o.report;
            EXPECT_FALSE(done[side]) << "trial " << trial << ": side " << side << " was refused but changed it";
          }
        }
        EXPECT_TRUE(outcomes[0].status == 0 || outcomes[1].status == 0) << "trial " << trial << ": both refused";
        EXPECT_EQ(CheckTrdImage(image), std::vector<std::string>{}) << "trial " << trial;
        EXPECT_TRUE(testing::TemporaryFilesIn(dir.path()).empty()) << "trial " << trial;
        both += outcomes[0].status == 0 && outcomes[1].status == 0 ? 1 : 0;
        refused += outcomes[0].status != 0 || outcomes[1].status != 0 ? 1 : 0;
        if (::testing::Test::HasFailure()) return;
      }
      std::printf("[ trials   ] %s and %s: %d with both changes, %d with one refused\n", first.name, second.name, both,
                  refused);
    }
  }
}

// A writer that finds the image locked for longer than it waits is refused,
// says why, and leaves the image as the holder has it.
TEST(CliConcurrentWriters, AWriterThatCannotGetTheLockInTimeIsRefusedAndWritesNothing) {
  TrialDir dir;
  WriteBytes(ScreenFile(dir, 0), Screen(33));
  const Bytes start = StartImage();
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.name);
    WriteBytes(dir.file("d.trd"), start);
    int barrier[2];
    ASSERT_EQ(::pipe(barrier), 0);
    SetUpdateLockWait(std::chrono::milliseconds(100));
    const testing::RunningChild child = StartWriter(writer, dir, 0, barrier[0]);
    SetUpdateLockWait({});
    ::close(barrier[0]);
    // Locked after the fork: the child holds no copy of the holder's descriptor.
    FileUpdate holder;
    ASSERT_EQ(holder.Begin(dir.file("d.trd")), FileUpdate::Start::Locked);
    ASSERT_EQ(::write(barrier[1], "g", 1), 1);
    ::close(barrier[1]);
    const Outcome outcome = testing::FinishChild(child);
    holder.End();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.report.find(kFileBusy), std::string::npos) << outcome.report;
    EXPECT_EQ(ReadBytes(dir.file("d.trd")), start);
  }
}

// An archive grows with every file added, so its writers only ever replace
// it whole under the update lock: scl add and scl put together end with both
// changes or one refused, the archive sound; a writer that cannot get the
// lock in time changes nothing.
Bytes StartArchive() {
  return testing::SclArchiveBytes({{"one", 'C', 16384, 6912, Screen(11)}, {"two", 'C', 16384, 6912, Screen(22)}});
}

Bytes ArchiveEntryScreen(const Bytes& archive, const std::string& name) {
  ContainerListing listing;
  std::string error;
  if (!SclContainer().List(archive, ListScope::Catalogue, listing, error)) return {};
  std::vector<TrdCatalogueEntry> entries;
  for (const ContainerEntry& entry : listing.entries) entries.push_back(entry.fields);
  int index = -1;
  if (!FindTrdEntry(entries, name, index, error)) return {};
  const ScreenImage screen = ReadEntryScreen(archive, listing.entries[static_cast<std::size_t>(index)]);
  return Bytes(screen.begin(), screen.end());
}

TEST(CliConcurrentWriters, ArchiveWritersEndWithBothChangesOrOneRefused) {
  TrialDir dir;
  WriteBytes(ScreenFile(dir, 0), Screen(33));
  WriteBytes(ScreenFile(dir, 1), Screen(44));
  const Writer add{"scl add", false,
                   [](const TrialDir& d, int side) {
                     return std::vector<std::string>{"scl", "add", d.file("a.scl"), ScreenFile(d, side)};
                   },
                   [](const Bytes& archive, int side) {
                     return ArchiveEntryScreen(archive, kAdded[side]) == Screen(33);
                   }};
  const Writer put{
      "scl put", false,
      [](const TrialDir& d, int side) {
        return std::vector<std::string>{"scl", "put", d.file("a.scl"), kEntries[side], ScreenFile(d, side)};
      },
      [](const Bytes& archive, int side) { return ArchiveEntryScreen(archive, kEntries[side]) == Screen(44); }};
  const Bytes start = StartArchive();
  const Writer* writers[2] = {&add, &put};
  int both = 0;
  for (int trial = 0; trial < kTrials / 4; ++trial) {
    WriteBytes(dir.file("a.scl"), start);
    int barrier[2];
    ASSERT_EQ(::pipe(barrier), 0);
    const testing::RunningChild a = StartWriter(*writers[0], dir, 0, barrier[0]);
    const testing::RunningChild b = StartWriter(*writers[1], dir, 1, barrier[0]);
    ::close(barrier[0]);
    ASSERT_EQ(::write(barrier[1], "gg", 2), 2);
    ::close(barrier[1]);
    const Outcome outcomes[2] = {testing::FinishChild(a), testing::FinishChild(b)};
    const Bytes archive = ReadBytes(dir.file("a.scl"));
    for (int side = 0; side < 2; ++side) {
      const bool done = writers[side]->done(archive, side);
      if (outcomes[side].status == 0) {
        EXPECT_TRUE(done) << "trial " << trial << ": " << writers[side]->name << " exited 0, its change is lost";
      } else {
        EXPECT_TRUE(RefusedForAnotherWriter(outcomes[side])) << "trial " << trial << ": " << outcomes[side].report;
        EXPECT_FALSE(done) << "trial " << trial << ": " << writers[side]->name << " was refused but changed it";
      }
    }
    EXPECT_TRUE(outcomes[0].status == 0 || outcomes[1].status == 0) << "trial " << trial << ": both refused";
    EXPECT_EQ(SclContainer().Check(archive), std::vector<std::string>{}) << "trial " << trial;
    EXPECT_TRUE(testing::TemporaryFilesIn(dir.path()).empty()) << "trial " << trial;
    both += outcomes[0].status == 0 && outcomes[1].status == 0 ? 1 : 0;
    if (::testing::Test::HasFailure()) return;
  }
  std::printf("[ trials   ] scl add and scl put: %d of %d with both changes\n", both, kTrials / 4);

  for (const Writer* writer : writers) {
    SCOPED_TRACE(writer->name);
    WriteBytes(dir.file("a.scl"), start);
    int barrier[2];
    ASSERT_EQ(::pipe(barrier), 0);
    SetUpdateLockWait(std::chrono::milliseconds(100));
    const testing::RunningChild child = StartWriter(*writer, dir, 0, barrier[0]);
    SetUpdateLockWait({});
    ::close(barrier[0]);
    FileUpdate holder;
    ASSERT_EQ(holder.Begin(dir.file("a.scl")), FileUpdate::Start::Locked);
    ASSERT_EQ(::write(barrier[1], "g", 1), 1);
    ::close(barrier[1]);
    const Outcome outcome = testing::FinishChild(child);
    holder.End();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.report.find(kFileBusy), std::string::npos) << outcome.report;
    EXPECT_EQ(ReadBytes(dir.file("a.scl")), start);
  }
}

}  // namespace
}  // namespace kelmarin
