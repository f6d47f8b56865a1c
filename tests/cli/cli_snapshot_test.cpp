// kelmarin-cli on snapshots: snap list, get and put, info, and the entries
// FILE:NAME and FILE:#N that render, get and apply take.
#include "cli_runner.h"
#include "support/snapshot_fixture.h"
#include "trd/compression.h"
#include "trd/snapshot.h"

namespace kelmarin::testing {
namespace {

// Whether the bytes differ from the original only inside the ranges given.
bool SameOutside(const Bytes& a, const Bytes& b, std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const bool inside = std::any_of(ranges.begin(), ranges.end(),
                                    [i](const auto& r) { return i >= r.first && i < r.first + r.second; });
    if (!inside && a[i] != b[i]) return false;
  }
  return true;
}

TEST(CliSnapshot, ListGetPutAndInfoOfA128KSnapshotShowingBank7) {
  TempDir dir;
  const ScreenImage five = PatternScreen(1);
  const ScreenImage seven = PatternScreen(2);
  const Bytes original = Sna128(0x18, five, seven);
  const std::string sna = dir.file("game.sna");
  WriteBytes(sna, original);
  WriteBytes(dir.file("a.scr"), ToBytes(RandomScreen(1)));
  WriteBytes(dir.file("b.scr"), ToBytes(RandomScreen(2)));

  const CliResult list = RunCli({"snap", "list", sna});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("bank7*"), std::string::npos) << list.out;
  EXPECT_LT(list.out.find("bank7*"), list.out.find("bank5")) << "the shown screen comes first";
  // Several snapshots in one call: in JSON one array of their objects.
  const CliResult both = RunCli({"snap", "list", "--json", sna, sna});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out.front(), '[') << both.out;
  EXPECT_NE(both.out.find("bank7*", both.out.find("bank7*") + 1), std::string::npos) << both.out;
  const CliResult info = RunCli({"info", sna});
  EXPECT_NE(info.out.find("SNA snapshot"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("port 0x7FFD: 0x18"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("problems: none"), std::string::npos) << info.out;

  // Entries through the container, as for a disk image.
  ASSERT_EQ(RunCli({"convert", sna + ":#0", "-o", dir.file("shown.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("shown.scr")), ToBytes(seven));
  ASSERT_EQ(RunCli({"snap", "get", sna, "bank5", "-o", dir.file("other.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("other.scr")), ToBytes(five));
  EXPECT_EQ(RunCli({"render", sna + ":bank5", "-o", dir.file("p.png")}).status, 0);
  // The shown bank is named with or without its mark; file names go without it.
  ASSERT_EQ(RunCli({"convert", sna + ":bank7", "-o", dir.file("seven.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("seven.scr")), ToBytes(seven));
  const CliResult all = RunCli({"snap", "get", sna, "--screens", "-o", dir.file("all") + "/"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(ReadBytes(dir.file("all/bank7.scr")), ToBytes(seven));
  EXPECT_EQ(ReadBytes(dir.file("all/bank5.scr")), ToBytes(five));

  // Two screens in one call: both land, and nothing else of the file moves.
  const CliResult put = RunCli({"snap", "put", sna, "#0", dir.file("a.scr"), "bank5", dir.file("b.scr")});
  EXPECT_EQ(put.status, 0) << put.err;
  const Bytes after = ReadBytes(sna);
  EXPECT_EQ(ToScreen(after, 27), RandomScreen(2));
  EXPECT_EQ(ToScreen(after, after.size() - kPage), RandomScreen(1));
  EXPECT_TRUE(SameOutside(original, after, {{27, kScreenSize}, {after.size() - kPage, kScreenSize}}));

  // apply --in-place writes into the entry what apply -o writes to a file.
  ASSERT_EQ(RunCli({"apply", "invert", sna + ":bank5", "-o", dir.file("inverted.scr")}).status, 0);
  ASSERT_EQ(RunCli({"apply", "invert", "--in-place", sna + ":bank5"}).status, 0);
  EXPECT_NE(ToScreen(ReadBytes(sna), 27), RandomScreen(2));
  EXPECT_EQ(ToBytes(ToScreen(ReadBytes(sna), 27)), ReadBytes(dir.file("inverted.scr")));
}

// A put that cannot keep the machine as it was, and files that are no
// snapshot, are refused with a reason, and the file is left as it was.
TEST(CliSnapshot, RefusalsNameTheReasonAndChangeNothing) {
  TempDir dir;
  const Bytes stack = Sna48(PatternScreen(3), 0x5000);
  WriteBytes(dir.file("stack.sna"), stack);
  WriteBytes(dir.file("a.scr"), ToBytes(RandomScreen(1)));
  const CliResult put = RunCli({"snap", "put", dir.file("stack.sna"), "screen", dir.file("a.scr")});
  EXPECT_EQ(put.status, 1);
  EXPECT_NE(put.err.find("program counter"), std::string::npos) << put.err;
  EXPECT_EQ(ReadBytes(dir.file("stack.sna")), stack);

  Bytes packed;
  std::string error;
  ASSERT_TRUE(Pack(Sna48(PatternScreen(4)), Compression::Bzip2, packed, error)) << error;
  Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  WriteBytes(dir.file("cut.sna.bz2"), cut);
  const CliResult info = RunCli({"info", dir.file("cut.sna.bz2")});
  EXPECT_NE(info.out.find("problems: 1"), std::string::npos) << info.out;
  const CliResult cutPut = RunCli({"snap", "put", dir.file("cut.sna.bz2"), "#0", dir.file("a.scr")});
  EXPECT_EQ(cutPut.status, 1);
  EXPECT_NE(cutPut.err.find("bzip2"), std::string::npos) << cutPut.err;
  EXPECT_EQ(ReadBytes(dir.file("cut.sna.bz2")), cut);

  WriteBytes(dir.file("plain.scr"), ToBytes(PatternScreen(5)));
  const CliResult notOne = RunCli({"snap", "list", dir.file("plain.scr")});
  EXPECT_EQ(notOne.status, 1);
  EXPECT_NE(notOne.err.find("is not a snapshot"), std::string::npos) << notOne.err;
}

// Every real snapshot: listed, its first screen put back and taken out
// again, and the file read back as the same machine.
TEST(CliSnapshotCorpus, EverySnapshotTakesAScreenBack) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"sna", "z80", "szx"})
    for (const auto& file : CorpusFiles(folder)) files.push_back(file);
  KELMARIN_REQUIRE_CORPUS(files);
  TempDir dir;
  const ScreenImage edited = RandomScreen(9);
  WriteBytes(dir.file("e.scr"), ToBytes(edited));
  for (const auto& file : files) {
    const std::string copy = dir.file(file.filename().string());
    const Bytes original = ReadBytes(file.string());
    WriteBytes(copy, original);
    const CliResult list = RunCli({"snap", "list", copy});
    if (file.filename() == "libspectrum_sp-2000.sna.gz") {  // its stack is in the ROM
      EXPECT_EQ(list.status, 1) << file;
      continue;
    }
    ASSERT_EQ(list.status, 0) << file << ": " << list.err;
    const CliResult put = RunCli({"snap", "put", copy, "#0", dir.file("e.scr")});
    ASSERT_EQ(put.status, 0) << file << ": " << put.err;
    ASSERT_EQ(RunCli({"convert", copy + ":#0", "-o", dir.file("back.scr")}).status, 0) << file;
    EXPECT_EQ(ReadBytes(dir.file("back.scr")), ToBytes(edited)) << file;
    Bytes before;
    Bytes after;
    std::string error;
    ASSERT_TRUE(Unpack(original, CompressionOf(original), before, error)) << error;
    const Bytes written = ReadBytes(copy);
    EXPECT_EQ(CompressionOf(written), CompressionOf(original)) << file;
    ASSERT_TRUE(Unpack(written, CompressionOf(written), after, error)) << error;
    Snapshot snapshot;
    ASSERT_TRUE(ReadSnapshot(before, snapshot, error)) << error;
    EXPECT_TRUE(SameSnapshotBesideScreen(before, after, snapshot.screens.front().bank, edited, error))
        << file << ": " << error;
  }
}

}  // namespace
}  // namespace kelmarin::testing
