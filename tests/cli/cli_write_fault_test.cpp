// Every write path of kelmarin-cli walked through every system call it makes,
// with a full disk, a quota, a file-size limit, an I/O error or a kill at
// each one, the command run in-process in a forked child: the target is then
// all old or all new (an addition made in place: the old catalogue, or the
// new image), a disk image stays sound, a reported failure leaves no
// temporary file and is one line that names the failure, with exit status 1.
// An archive grows with every file added, so it is only replaced whole.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/trd_addition.h"
#include "import/image_fixtures.h"
#include "support/fault_injection.h"
#include "support/snapshot_fixture.h"
#include "support/tape_fixture.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/disk.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::Fault;
using testing::Injection;
using testing::PatternBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using writecalls::WriteCall;

struct CliPath {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the run's folder
  std::string target;             // the file written, in the folder
  // A container (disk image or archive), held to its kind's check.
  const Container* image = nullptr;
  bool noNewFile = false;      // the folder takes no new file
  const char* unchanged = "";  // what the message adds when nothing changed
  // When no temporary file can be made, the addition is made in place.
  bool inPlaceWhenNoNewFile = false;
};

const std::vector<CliPath>& CliPaths() {
  static const std::vector<CliPath> paths = {
      {"convert over an existing file", {"convert", "@/in.scr", "-o", "@/out.$c"}, "out.$c"},
      {"render over an existing file", {"render", "@/in.scr", "-o", "@/out.png"}, "out.png"},
      {"import over an existing file", {"import", "@/in.png", "-o", "@/out.$c"}, "out.$c"},
      {"export over an existing file", {"export", "@/in.scr", "-o", "@/out.$c", "--form", "c"}, "out.$c"},
      {"trd get over an existing file", {"trd", "get", "@/disk.trd", "pic", "-o", "@/out.$c"}, "out.$c"},
      {"apply --in-place of a plain file", {"apply", "invert", "@/in.scr", "--in-place"}, "in.scr"},
      {"apply --in-place of a Hobeta file", {"apply", "invert", "@/in.$c", "--in-place"}, "in.$c"},
      {"apply --in-place of a disk-image entry",
       {"apply", "invert", "@/disk.trd:pic", "--in-place"},
       "disk.trd",
       &TrdContainer()},
      {"trd put",
       {"trd", "put", "@/disk.trd", "pic", "@/in.scr"},
       "disk.trd",
       &TrdContainer(),
       false,
       "; no screen was put"},
      {"tape add", {"tape", "add", "@/tape.tap", "@/two.scr"}, "tape.tap", nullptr, false, "; no screen was added"},
      {"snap put into a packed snapshot", {"snap", "put", "@/game.z80.bz2", "#0", "@/in.scr"}, "game.z80.bz2"},
      {"apply --in-place of a snapshot's screen", {"apply", "invert", "@/game.sna:screen", "--in-place"}, "game.sna"},
      {"trd add",
       {"trd", "add", "@/disk.trd", "@/in.scr", "@/two.scr"},
       "disk.trd",
       &TrdContainer(),
       false,
       "; no screen was added",
       true},
      {"trd add in a folder that takes no new file",
       {"trd", "add", "@/disk.trd", "@/in.scr", "--name", "NEWPIC"},
       "disk.trd",
       &TrdContainer(),
       true,
       "; no screen was added"},
      {"scl put", {"scl", "put", "@/archive.scl", "pic", "@/in.scr"}, "archive.scl", &SclContainer()},
      {"scl add",
       {"scl", "add", "@/archive.scl", "@/in.scr", "@/two.scr"},
       "archive.scl",
       &SclContainer(),
       false,
       "; no screen was added"},
  };
  return paths;
}

// The files every path starts from.
void Prepare(const TempDir& dir) {
  WriteBytes(dir.file("in.scr"), PatternBytes(kScreenSize, 21));
  WriteBytes(dir.file("in.$c"), PatternBytes(kScreenSize + 17, 22));
  WriteBytes(dir.file("two.scr"), PatternBytes(kScreenSize, 24));
  WriteBytes(dir.file("in.png"), testing::PngRgba(256, 192, PatternBytes(256 * 192 * 4, 25)));
  WriteBytes(dir.file("out.$c"), Bytes(96, 0xAB));
  WriteBytes(dir.file("out.png"), Bytes(4000, 0xCD));
  WriteBytes(dir.file("disk.trd"), testing::ThreeFileTrdImage(PatternBytes(kScreenSize, 23)));
  WriteBytes(dir.file("archive.scl"), testing::SclArchiveBytes({{"boot", 'B', 10, 300, PatternBytes(300, 26)},
                                                                {"pic", 'C', 16384, 6912, PatternBytes(6912, 27)}}));
  Bytes tape;
  test::AppendTapBlock(tape, test::BlockData(0, test::HeaderPayload(3, "pic", kScreenSize, 16384)));
  test::AppendTapBlock(tape, test::BlockData(0xFF, PatternBytes(kScreenSize, 26)));
  WriteBytes(dir.file("tape.tap"), tape);
  WriteBytes(dir.file("game.sna"), testing::Sna48(testing::PatternScreen(26)));
  Bytes packed;
  std::string error;
  Pack(testing::Z80V1(testing::PatternScreen(27)), Compression::Bzip2, packed, error);
  WriteBytes(dir.file("game.z80.bz2"), packed);
}

int RunCli(const CliPath& path, const TempDir& dir) {
  std::vector<std::string> args{"kelmarin-cli"};
  for (std::string arg : path.args) {
    if (arg[0] == '@') arg = dir.path().string() + arg.substr(1);
    args.push_back(arg);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return cli::RunCommandLine(static_cast<int>(args.size()), argv.data());
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliWriteFaults, EveryPointOfEveryPathLeavesOldOrNewFilesAndReportsTheFailure) {
  for (const CliPath& path : CliPaths()) {
    SCOPED_TRACE(path.name);
    Bytes before;
    Bytes after;
    std::vector<WriteCall> calls;
    {
      TempDir dir;
      Prepare(dir);
      before = ReadBytes(dir.file(path.target));
      int status = -1;
      calls = testing::CallsOf([&] { return status = RunCli(path, dir); }, path.noNewFile);
      ASSERT_EQ(status, 0) << "a write with no fault failed";
      after = ReadBytes(dir.file(path.target));
      ASSERT_NE(after, before);
      if (path.image) {
        ASSERT_TRUE(path.image->Check(before).empty());
        ASSERT_TRUE(path.image->Check(after).empty());
      }
    }
    // The call after which the target holds the new bytes: the rename, or
    // for an addition in place the write of the catalogue (the last write).
    const std::vector<int> renames = testing::PointsOf(calls, WriteCall::Rename);
    const std::vector<int> writes = testing::PointsOf(calls, WriteCall::Write);
    ASSERT_EQ(renames.size(), path.noNewFile ? 0u : 1u) << testing::CallsText(calls);
    const int commit = path.noNewFile ? writes.back() : renames.front();
    const int firstWrite = writes.front();
    const int points = static_cast<int>(calls.size());
    for (int point = 1; point <= points; ++point) {
      for (const Fault& fault : testing::kFaults) {
        TempDir dir;
        Prepare(dir);
        const Injection injection{point, fault.error, path.noNewFile};
        const std::string context = testing::Describe(injection, fault, calls);
        const testing::ChildOutcome outcome = testing::RunInjected(injection, [&] { return RunCli(path, dir); });
        const Bytes bytes = ReadBytes(dir.file(path.target));
        const bool inPlace = path.inPlaceWhenNoNewFile &&
                             calls[static_cast<std::size_t>(point) - 1] == WriteCall::Create && !outcome.stopped;
        const bool fresh = point > commit || inPlace;
        if (path.noNewFile && !fresh) {
          // The old catalogue, with at most new data in the old free space.
          const std::size_t freeStart = 4096 + 2 * 256 + 27 * 256;  // after boot, pic and small
          EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(freeStart), before.begin()))
              << context << ": bytes outside the free space changed";
          EXPECT_EQ(bytes.size(), before.size()) << context;
        } else {
          EXPECT_TRUE(bytes == (fresh ? after : before))
              << context << ": holds neither all old nor all new bytes (expected " << (fresh ? "new" : "old") << ")";
        }
        if (path.image) {
          EXPECT_TRUE(path.image->Check(bytes).empty()) << context << ": the container is no longer sound";
        }
        if (outcome.stopped) continue;
        if (inPlace) {
          // No new file: the addition was made in place instead, whole.
          EXPECT_EQ(outcome.status, 0) << context << ": " << outcome.report;
          EXPECT_TRUE(bytes == after) << context;
          continue;
        }

        EXPECT_EQ(outcome.status, 1) << context;
        EXPECT_EQ(Lines(outcome.report), 1) << context << ": " << outcome.report;
        EXPECT_TRUE(Contains(outcome.report, std::strerror(fault.error))) << context << ": " << outcome.report;
        if (path.noNewFile) {
          const bool dataWritten = point > firstWrite;
          const char* expected = fresh ? "; the screens are in the catalogue, which may not have reached the disk"
                                 : dataWritten
                                     ? "; its free sectors were written, but no screen was added to the catalogue"
                                     : "; no screen was added";
          EXPECT_TRUE(
              Contains(outcome.report, std::string("cannot be written: ") + std::strerror(fault.error) + expected))
              << context << ": " << outcome.report;
        } else if (fresh) {
          EXPECT_TRUE(Contains(outcome.report, "was written, but its folder could not be synced"))
              << context << ": " << outcome.report;
          EXPECT_FALSE(Contains(outcome.report, "no screen was")) << context;
        } else {
          EXPECT_TRUE(Contains(outcome.report, "cannot be written: ")) << context << ": " << outcome.report;
          EXPECT_TRUE(Contains(outcome.report, path.unchanged)) << context << ": " << outcome.report;
        }
        EXPECT_TRUE(testing::TemporaryFilesIn(dir.path()).empty()) << context << ": a temporary file was left";
      }
    }
    std::printf("[ points   ] %s: %d (%s)\n", path.name, points, testing::CallsText(calls).c_str());
  }
}

// An addition made in place writes the new data, then every sector from the
// one holding the new catalogue entry through the disk info sector in one
// write: a torn write can then only be one a disk makes of whole sectors.
TEST(TrdAdditionInPlace, TheCatalogueAndTheDiskInfoGoInOneWriteOfWholeSectors) {
  for (const int files : {0, 20, 100}) {
    SCOPED_TRACE(std::to_string(files) + " files before");
    Bytes before = testing::BlankTrdImage();
    for (int k = 0; k < files; ++k)
      testing::AppendTrdFile(before, "f" + std::to_string(k), 'B', 0, 256, 1, Bytes(256, 3));
    Bytes after = before;
    int index = -1;
    std::string error;
    ASSERT_TRUE(AddScreenToTrd(after, "NEW", testing::PatternScreen(5), index, error)) << error;
    std::vector<FilePatch> patches;
    ASSERT_TRUE(cli::TrdAdditionPatches(before, after, patches));
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].offset, (16u + std::uint64_t(files)) * 256);  // the first free sector
    EXPECT_EQ(patches[0].bytes.size(), kScreenSize);
    const std::uint64_t entrySector = std::uint64_t(files) * 16 / 256 * 256;
    EXPECT_EQ(patches[1].offset, entrySector);
    EXPECT_EQ(patches[1].offset + patches[1].bytes.size(), 9u * 256);  // through the disk info sector
    EXPECT_TRUE(
        std::equal(patches[1].bytes.begin(), patches[1].bytes.end(), after.begin() + std::ptrdiff_t(entrySector)));
  }
  // A change inside a file of the old catalogue is no addition.
  Bytes before = testing::ThreeFileTrdImage(PatternBytes(kScreenSize, 1));
  Bytes after = before;
  after[4096 + 300] ^= 1;
  std::vector<FilePatch> patches;
  EXPECT_FALSE(cli::TrdAdditionPatches(before, after, patches));
}

}  // namespace
}  // namespace kelmarin
