// Outputs written as one batch (several results into a folder, several files
// changed in place) walked through every system call of the batch with a full
// disk, a quota, a file-size limit, an I/O error or a kill at each one: every
// output is then all old or all new, and after a failure the program survives
// no temporary file is left and each output that was not written is named on
// stderr. The batch makes its data durable with one sync of the file system,
// before its first rename, whatever the number of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "model/screen.h"
#include "ops/bitmap.h"
#include "support/fault_injection.h"
#include "support/test_files.h"
#include "support/trd_fixture.h"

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

constexpr int kScreens = 3;

struct BatchPath {
  const char* name;
  std::vector<std::string> args;         // "@" stands for the run's folder
  std::vector<std::string> targets;      // the files written, in the folder
  std::vector<std::string> absentFirst;  // targets that do not exist before the run
};

const std::vector<BatchPath>& BatchPaths() {
  static const std::vector<BatchPath> paths = {
      {"apply into a folder over old results and beside them",
       {"apply", "invert", "@/in0.scr", "@/in1.scr", "@/in2.scr", "-o", "@/out"},
       {"out/in0.scr", "out/in1.scr", "out/in2.scr"},
       {"out/in2.scr"}},
      {"apply on four threads into a folder over old results and beside them",
       {"apply", "invert", "-j", "4", "@/in0.scr", "@/in1.scr", "@/in2.scr", "-o", "@/out"},
       {"out/in0.scr", "out/in1.scr", "out/in2.scr"},
       {"out/in2.scr"}},
      {"apply --in-place of several screen files",
       {"apply", "invert", "--in-place", "@/in0.scr", "@/in1.scr", "@/in2.scr"},
       {"in0.scr", "in1.scr", "in2.scr"},
       {}},
  };
  return paths;
}

Bytes Screen(int k) { return PatternBytes(kScreenSize, static_cast<std::uint8_t>(31 + k)); }

Bytes Inverted(int k) {
  const Bytes bytes = Screen(k);
  ScreenImage screen{};
  std::copy(bytes.begin(), bytes.end(), screen.begin());
  InvertScreen(screen);
  return Bytes(screen.begin(), screen.end());
}

void Prepare(const TempDir& dir) {
  for (int k = 0; k < kScreens; ++k) WriteBytes(dir.file("in" + std::to_string(k) + ".scr"), Screen(k));
  std::filesystem::create_directory(dir.file("out"));
  WriteBytes(dir.file("out/in0.scr"), Bytes(96, 0xAB));
  WriteBytes(dir.file("out/in1.scr"), Bytes(7000, 0xCD));
}

int RunCli(const BatchPath& path, const TempDir& dir) {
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

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stderr line that names a target, or empty.
std::string LineNaming(const std::string& report, const std::string& target) {
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = std::min(report.find('\n', start), report.size());
    const std::string line = report.substr(start, end - start);
    if (Contains(line, "/" + target + " ")) return line;
    start = end + 1;
  }
  return {};
}

TEST(CliBatchWriteFaults, OneFileSystemSyncBeforeTheFirstRenameWhateverTheNumberOfFiles) {
  for (const BatchPath& path : BatchPaths()) {
    SCOPED_TRACE(path.name);
    TempDir dir;
    Prepare(dir);
    int status = -1;
    const std::vector<WriteCall> calls = testing::CallsOf([&] { return status = RunCli(path, dir); });
    ASSERT_EQ(status, 0);
    const std::vector<int> renames = testing::PointsOf(calls, WriteCall::Rename);
    const std::vector<int> syncs = testing::PointsOf(calls, WriteCall::Sync);
    const std::vector<int> creates = testing::PointsOf(calls, WriteCall::Create);
    ASSERT_EQ(renames.size(), std::size_t{kScreens}) << testing::CallsText(calls);
    ASSERT_EQ(creates.size(), std::size_t{kScreens}) << testing::CallsText(calls);
    // One sync of the file system for the data, one of the folder for the names.
    ASSERT_EQ(syncs.size(), 2u) << testing::CallsText(calls);
    EXPECT_LT(creates.back(), syncs.front()) << testing::CallsText(calls);
    EXPECT_LT(syncs.front(), renames.front()) << testing::CallsText(calls);
    EXPECT_GT(syncs.back(), renames.back()) << testing::CallsText(calls);
    for (int k = 0; k < kScreens; ++k) EXPECT_EQ(ReadBytes(dir.file(path.targets[std::size_t(k)])), Inverted(k));
  }
}

TEST(CliBatchWriteFaults, EveryPointLeavesEachOutputOldOrNewAndNamesWhatWasNotWritten) {
  for (const BatchPath& path : BatchPaths()) {
    SCOPED_TRACE(path.name);
    std::vector<WriteCall> calls;
    std::vector<Bytes> before;
    {
      TempDir dir;
      Prepare(dir);
      for (const std::string& target : path.targets) before.push_back(ReadBytes(dir.file(target)));
      calls = testing::CallsOf([&] { return RunCli(path, dir); });
    }
    const int points = static_cast<int>(calls.size());
    for (int point = 1; point <= points; ++point) {
      for (const Fault& fault : testing::kFaults) {
        TempDir dir;
        Prepare(dir);
        const Injection injection{point, fault.error, false};
        const std::string context = testing::Describe(injection, fault, calls);
        const testing::ChildOutcome outcome = testing::RunInjected(injection, [&] { return RunCli(path, dir); });
        for (std::size_t k = 0; k < path.targets.size(); ++k) {
          const std::string& target = path.targets[k];
          const bool absentBefore =
              std::find(path.absentFirst.begin(), path.absentFirst.end(), target) != path.absentFirst.end();
          const bool exists = std::filesystem::exists(dir.file(target));
          const Bytes bytes = exists ? ReadBytes(dir.file(target)) : Bytes{};
          const bool isNew = exists && bytes == Inverted(static_cast<int>(k));
          const bool isOld = absentBefore ? !exists : (exists && bytes == before[k]);
          EXPECT_TRUE(isNew || isOld) << context << ": " << target << " holds neither all old nor all new bytes";
          if (outcome.stopped) continue;
          // A survived failure names each output left old; one left new is
          // named only when its folder could not be synced.
          const std::string line = LineNaming(outcome.report, target);
          if (isOld) {
            EXPECT_FALSE(line.empty()) << context << ": " << target << " was not written and not named\n"
                                       << outcome.report;
            EXPECT_TRUE(Contains(line, "cannot be written: ") && Contains(line, std::strerror(fault.error)))
                << context << ": " << line;
          } else if (!line.empty()) {
            EXPECT_TRUE(Contains(line, "was written, but its folder could not be synced")) << context << ": " << line;
          }
        }
        if (outcome.stopped) continue;
        EXPECT_EQ(outcome.status, 1) << context << ": a failure was not reported\n" << outcome.report;
        EXPECT_TRUE(testing::TemporaryFilesIn(dir.path()).empty()) << context << ": a temporary file was left";
        EXPECT_TRUE(testing::TemporaryFilesIn(dir.path() / "out").empty()) << context << ": a temporary file was left";
      }
    }
    std::printf("[ points   ] %s: %d (%s)\n", path.name, points, testing::CallsText(calls).c_str());
  }
}

// A run killed after its batch's temporary files were made leaves them; the
// next run that writes into that folder removes them, and only them.
TEST(CliBatchWriteFaults, TemporaryFilesOfAKilledRunGoWithTheNextRunIntoTheFolder) {
  const BatchPath& path = BatchPaths()[0];  // apply into the folder out
  std::vector<WriteCall> calls;
  {
    TempDir dir;
    Prepare(dir);
    calls = testing::CallsOf([&] { return RunCli(path, dir); });
  }
  TempDir dir;
  Prepare(dir);
  // Not ours: a name without its maker, and another program's file.
  const std::vector<std::string> others = {".kelmarin-0123abcd.tmp", "notes.tmp"};
  for (const std::string& name : others) WriteBytes(dir.file("out/" + name), Bytes(5, 1));
  const int firstRename = testing::PointsOf(calls, WriteCall::Rename).front();
  const testing::ChildOutcome killed = testing::RunInjected({firstRename, 0, false}, [&] { return RunCli(path, dir); });
  ASSERT_TRUE(killed.stopped);
  ASSERT_EQ(testing::TemporaryFilesIn(dir.path() / "out").size(), std::size_t{kScreens} + 1);

  const testing::ChildOutcome again = testing::RunInjected({}, [&] { return RunCli(path, dir); });
  EXPECT_EQ(again.status, 0) << again.report;
  EXPECT_EQ(testing::TemporaryFilesIn(dir.path() / "out"), std::vector<std::string>{others[0]});
  EXPECT_TRUE(std::filesystem::exists(dir.file("out/notes.tmp")));
  for (int k = 0; k < kScreens; ++k) EXPECT_EQ(ReadBytes(dir.file(path.targets[std::size_t(k)])), Inverted(k));
}

// -o NEWFOLDER is made for the first result; when every result written into
// it fails (one alone, or a batch), the empty folder is removed again.
TEST(CliBatchWriteFaults, AFolderMadeForResultsStaysOnlyWithAResultInIt) {
  for (const int inputs : {1, kScreens}) {
    SCOPED_TRACE(inputs);
    BatchPath path{"", {"apply", "invert"}, {}, {}};
    for (int k = 0; k < inputs; ++k) path.args.push_back("@/in" + std::to_string(k) + ".scr");
    path.args.insert(path.args.end(), {"-o", "@/new/"});
    std::vector<WriteCall> calls;
    {
      TempDir dir;
      Prepare(dir);
      calls = testing::CallsOf([&] { return RunCli(path, dir); });
    }
    for (int point = 1; point <= static_cast<int>(calls.size()); ++point) {
      for (const Fault& fault : testing::kFaults) {
        TempDir dir;
        Prepare(dir);
        const Injection injection{point, fault.error, false};
        const testing::ChildOutcome outcome = testing::RunInjected(injection, [&] { return RunCli(path, dir); });
        if (outcome.stopped) continue;
        const std::string context = testing::Describe(injection, fault, calls);
        EXPECT_EQ(outcome.status, 1) << context;
        bool written = false;
        for (int k = 0; k < inputs; ++k)
          written = written || std::filesystem::exists(dir.file("new/in" + std::to_string(k) + ".scr"));
        EXPECT_EQ(std::filesystem::exists(dir.file("new")), written) << context << "\n" << outcome.report;
      }
    }
  }
}

// apply --in-place and trd put of several entries of one image change them
// all in memory and replace the image once.
TEST(CliBatchWriteFaults, ManyEntriesOfOneImageRewriteItOnce) {
  TempDir dir;
  Bytes image = testing::BlankTrdImage();
  WriteBytes(dir.file("d.trd"), image);
  for (int k = 0; k < kScreens; ++k) {
    WriteBytes(dir.file("in" + std::to_string(k) + ".scr"), Screen(k));
    ASSERT_EQ(RunCli({"", {"trd", "add", "@/d.trd", "@/in" + std::to_string(k) + ".scr"}, {}, {}}, dir), 0);
  }
  const Bytes start = ReadBytes(dir.file("d.trd"));
  const auto entryScreen = [&](const Bytes& bytes, int k) {
    const std::size_t at = 16 * 256 + std::size_t(k) * kScreenSectors * 256;  // added from track 1 on
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + kScreenSize));
  };
  for (int k = 0; k < kScreens; ++k) ASSERT_EQ(entryScreen(start, k), Screen(k));

  const BatchPath inPlace{"", {"apply", "invert", "--in-place", "@/d.trd:in0", "@/d.trd:in1", "@/d.trd:#2"}, {}, {}};
  int status = -1;
  std::vector<WriteCall> calls = testing::CallsOf([&] { return status = RunCli(inPlace, dir); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::PointsOf(calls, WriteCall::Rename).size(), 1u) << testing::CallsText(calls);
  const Bytes inverted = ReadBytes(dir.file("d.trd"));
  for (int k = 0; k < kScreens; ++k) EXPECT_EQ(entryScreen(inverted, k), Inverted(k)) << k;

  const BatchPath put{"", {"trd", "put", "@/d.trd", "in0", "@/in2.scr", "#1", "@/in0.scr", "in2", "@/in1.scr"}, {}, {}};
  calls = testing::CallsOf([&] { return status = RunCli(put, dir); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testing::PointsOf(calls, WriteCall::Rename).size(), 1u) << testing::CallsText(calls);
  const Bytes swapped = ReadBytes(dir.file("d.trd"));
  EXPECT_EQ(entryScreen(swapped, 0), Screen(2));
  EXPECT_EQ(entryScreen(swapped, 1), Screen(0));
  EXPECT_EQ(entryScreen(swapped, 2), Screen(1));
}

}  // namespace
}  // namespace kelmarin
