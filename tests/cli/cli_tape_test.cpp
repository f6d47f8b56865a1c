// kelmarin-cli on tapes: tape list, get, put, make and add, entries named
// as TAPE:NAME and TAPE:#N by the other commands, and what info says.
#include "cli_runner.h"
#include "support/tape_fixture.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/tape_blocks.h"
#include "trd/tape_container.h"

namespace kelmarin::testing {
namespace {

// A TAP file of a program, a screen "pic", a header with no data block
// after it, and a screen "wrong" whose check byte is wrong.
Bytes SampleTap(const ScreenImage& pic, const ScreenImage& other) {
  Bytes tap;
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(0, "prog", 20, 10)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, Bytes(20, 7)));
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(3, "pic", kScreenSize, 16384)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, ToBytes(pic)));
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(3, "lost", kScreenSize, 16384)));
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(3, "wrong", kScreenSize, 16384)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, ToBytes(other), 0x21));
  return tap;
}

// The offsets at which two files of one size differ, outside the ranges given.
std::vector<std::size_t> ChangedOutside(const Bytes& a, const Bytes& b,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool inside =
        std::any_of(ranges.begin(), ranges.end(), [i](const auto& r) { return i >= r.first && i < r.second; });
    if (a[i] != b[i] && !inside) at.push_back(i);
  }
  return at;
}

ContainerListing ListTape(const Bytes& bytes) {
  ContainerListing listing;
  std::string error;
  TapeContainer().List(bytes, ListScope::Catalogue, listing, error);
  return listing;
}

TEST(CliTape, ListGetAndInfoOfATapeWithItsProblems) {
  TempDir dir;
  WriteBytes(dir.file("t.tap"), SampleTap(PatternScreen(1), PatternScreen(2)));

  const CliResult list = RunCli({"tape", "list", dir.file("t.tap")});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "  #  name        T  start  length  block\n"
            "  0  prog        B     10      20      1\n"
            "  1  pic         C  16384    6912      3\n"
            "  2  wrong       C  16384    6912      6\n");
  // Several tapes are listed one after another, each after its name.
  WriteBytes(dir.file("u.tap"), SampleTap(PatternScreen(3), PatternScreen(4)));
  const CliResult two = RunCli({"tape", "list", dir.file("t.tap"), dir.file("u.tap")});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out, dir.file("t.tap") + ":\n" + list.out + "\n" + dir.file("u.tap") + ":\n" + list.out);

  ASSERT_EQ(RunCli({"tape", "get", dir.file("t.tap"), "pic", "#2", "-o", dir.file("out")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("out/pic.scr")), ToBytes(PatternScreen(1)));
  EXPECT_EQ(ReadBytes(dir.file("out/wrong.scr")), ToBytes(PatternScreen(2)));
  // The other commands take an entry the same way.
  ASSERT_EQ(RunCli({"convert", dir.file("t.tap") + ":pic", "-o", dir.file("pic.$c")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("pic.$c")).size(), kScreenSize + 17);
  const CliResult missing = RunCli({"tape", "get", dir.file("t.tap"), "lost", "-o", dir.file("lost.scr")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no entry is named \"lost\""), std::string::npos) << missing.err;
  // A short entry is taken with a warning.
  const CliResult prog = RunCli({"tape", "get", dir.file("t.tap"), "prog", "-o", dir.file("prog.scr")});
  EXPECT_EQ(prog.status, 0);
  EXPECT_NE(prog.err.find("is 20 bytes long, not a screen"), std::string::npos) << prog.err;

  const CliResult info = RunCli({"info", dir.file("t.tap"), dir.file("t.tap") + ":#1"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("TAP tape, 13940 bytes\n  blocks: 7\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("problems: 2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("block 4 (standard data, offset 6982) is a header that no data block follows"),
            std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("block 6 (standard data, offset 7024) has a wrong check byte"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find(":#1: entry #1 \"pic\" of the tape"), std::string::npos) << info.out;

  const CliResult json = RunCli({"info", "--json", dir.file("t.tap")});
  EXPECT_NE(json.out.find("\"format\": \"tap\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"data_offset\": 7026"), std::string::npos) << json.out;
}

TEST(CliTape, PutWritesSeveralScreensOnceAndKeepsEveryOtherByte) {
  TempDir dir;
  const Bytes before = SampleTap(PatternScreen(1), PatternScreen(2));
  WriteBytes(dir.file("t.tap"), before);
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(8)));
  WriteBytes(dir.file("b.scr"), ToBytes(PatternScreen(9)));

  // A short entry is refused; the others still go in, in one write.
  const CliResult put = RunCli(
      {"tape", "put", dir.file("t.tap"), "pic", dir.file("a.scr"), "prog", dir.file("a.scr"), "#2", dir.file("b.scr")});
  EXPECT_EQ(put.status, 1);
  EXPECT_EQ(put.errLines(), 1) << put.err;
  EXPECT_NE(put.err.find("holds 20 bytes, fewer than a screen's 6912"), std::string::npos) << put.err;
  const Bytes after = ReadBytes(dir.file("t.tap"));
  ASSERT_EQ(after.size(), before.size());
  const ContainerListing listing = ListTape(after);
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(ReadEntryScreen(after, listing.entries[1]), PatternScreen(8));
  EXPECT_EQ(ReadEntryScreen(after, listing.entries[2]), PatternScreen(9));
  // The two payloads and their check bytes changed, nothing else; the wrong
  // check byte is right now.
  const std::vector<std::size_t> outside =
      ChangedOutside(before, after,
                     {{listing.entries[1].dataOffset, listing.entries[1].dataEnd + 1},
                      {listing.entries[2].dataOffset, listing.entries[2].dataEnd + 1}});
  EXPECT_TRUE(outside.empty()) << outside.size() << " bytes changed outside, the first at " << outside.front();
  EXPECT_EQ(TapeContainer().Check(after).size(), 1u);

  // apply --in-place writes an entry back too.
  ASSERT_EQ(RunCli({"apply", "invert", dir.file("t.tap") + ":pic", "--in-place"}).status, 0);
  ASSERT_EQ(RunCli({"apply", "invert", dir.file("a.scr"), "-o", dir.file("inverted.scr")}).status, 0);
  const Bytes inverted = ReadBytes(dir.file("inverted.scr"));
  ASSERT_EQ(inverted.size(), kScreenSize);
  EXPECT_NE(inverted, ToBytes(PatternScreen(8)));
  const Bytes applied = ReadBytes(dir.file("t.tap"));
  EXPECT_TRUE(std::equal(inverted.begin(), inverted.end(), applied.begin() + long(listing.entries[1].dataOffset)));
}

// A tape packed with gzip lists, takes and puts as the tape it holds, and
// goes back packed, the tape inside changed only in the entry and its check.
TEST(CliTape, APackedTapeIsReadAndWrittenBackPacked) {
  TempDir dir;
  const Bytes plain = SampleTap(PatternScreen(1), PatternScreen(2));
  Bytes packed;
  std::string error;
  ASSERT_TRUE(Pack(plain, Compression::Gzip, packed, error)) << error;
  WriteBytes(dir.file("t.tap"), plain);
  WriteBytes(dir.file("t.tap.gz"), packed);
  WriteBytes(dir.file("a.scr"), ToBytes(PatternScreen(8)));
  EXPECT_EQ(RunCli({"tape", "list", dir.file("t.tap.gz")}).out, RunCli({"tape", "list", dir.file("t.tap")}).out);
  ASSERT_EQ(RunCli({"convert", dir.file("t.tap.gz") + ":pic", "-o", dir.file("pic.scr")}).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("pic.scr")), ToBytes(PatternScreen(1)));

  const CliResult put = RunCli({"tape", "put", dir.file("t.tap.gz"), "pic", dir.file("a.scr")});
  ASSERT_EQ(put.status, 0) << put.err;
  const Bytes saved = ReadBytes(dir.file("t.tap.gz"));
  ASSERT_EQ(CompressionOf(saved), Compression::Gzip);
  Bytes after;
  ASSERT_TRUE(Unpack(saved, Compression::Gzip, after, error)) << error;
  const ContainerListing listing = ListTape(after);
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(ReadEntryScreen(after, listing.entries[1]), PatternScreen(8));
  EXPECT_TRUE(ChangedOutside(plain, after, {{listing.entries[1].dataOffset, listing.entries[1].dataEnd + 1}}).empty());
}

TEST(CliTape, MakeAndAddWriteTapesThatListTheirScreens) {
  TempDir dir;
  WriteBytes(dir.file("title.scr"), ToBytes(PatternScreen(3)));
  WriteBytes(dir.file("two.scr"), ToBytes(PatternScreen(4)));
  for (const char* name : {"new.tap", "new.tzx"}) {
    SCOPED_TRACE(name);
    const std::string tape = dir.file(name);
    ASSERT_EQ(RunCli({"tape", "make", "--loader", tape, dir.file("title.scr")}).status, 0);
    const Bytes made = ReadBytes(tape);
    ASSERT_EQ(RunCli({"tape", "add", tape, dir.file("two.scr"), "--name", "second one"}).status, 0);
    const Bytes added = ReadBytes(tape);
    EXPECT_TRUE(std::equal(made.begin(), made.end(), added.begin())) << "add changed the tape's own bytes";
    const CliResult list = RunCli({"tape", "list", tape});
    EXPECT_EQ(list.out,
              "  #  name        T  start  length  block\n"
              "  0  title       B     10      18      1\n"
              "  1  title       C  16384    6912      3\n"
              "  2  second one  C  16384    6912      5\n");
    const ContainerListing listing = ListTape(added);
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(ReadEntryScreen(added, listing.entries[1]), PatternScreen(3));
    EXPECT_EQ(ReadEntryScreen(added, listing.entries[2]), PatternScreen(4));
    EXPECT_TRUE(TapeContainer().Check(added).empty());
  }
  EXPECT_EQ(ReadBytes(dir.file("new.tzx")).front(), 'Z');

  // Refusals: a name too long, a file of no tape format, a tape cut short.
  const CliResult longName = RunCli({"tape", "make", "--name", "elevenchars", dir.file("x.tap"), dir.file("two.scr")});
  EXPECT_EQ(longName.status, 2);
  EXPECT_NE(longName.err.find("holds 10 at most"), std::string::npos) << longName.err;
  EXPECT_EQ(RunCli({"tape", "make", dir.file("x.bin"), dir.file("two.scr")}).status, 2);
  const Bytes whole = ReadBytes(dir.file("new.tap"));
  ASSERT_GT(whole.size(), 10u);
  const Bytes cut(whole.begin(), whole.end() - 10);
  WriteBytes(dir.file("cut.tap"), cut);
  const CliResult addCut = RunCli({"tape", "add", dir.file("cut.tap"), dir.file("two.scr")});
  EXPECT_EQ(addCut.status, 1);
  EXPECT_NE(addCut.err.find("nothing can be added after it"), std::string::npos) << addCut.err;
  EXPECT_EQ(ReadBytes(dir.file("cut.tap")), cut);
}

// Every corpus tape: info reads them all in one call, and a screen put into
// every entry that holds one changes only those entries and check bytes.
TEST(CliTape, EveryCorpusTapeIsDescribedAndTakesItsScreensBack) {
  std::vector<std::filesystem::path> tapes = CorpusFiles("tap");
  for (const auto& tzx : CorpusFiles("tzx")) tapes.push_back(tzx);
  std::erase_if(tapes, [](const auto& p) { return p.extension() != ".tap" && p.extension() != ".tzx"; });
  KELMARIN_REQUIRE_CORPUS(tapes);
  std::vector<std::string> infoArgs{"info"};
  for (const auto& tape : tapes) infoArgs.push_back(tape.string());
  const CliResult info = RunCli(infoArgs);
  EXPECT_EQ(info.status, 0) << info.err;

  TempDir dir;
  WriteBytes(dir.file("s.scr"), ToBytes(PatternScreen(6)));
  for (const auto& path : tapes) {
    SCOPED_TRACE(path.string());
    const Bytes before = ReadBytes(path.string());
    const ContainerListing listing = ListTape(before);
    std::vector<std::string> args{"tape", "put", dir.file("t" + path.extension().string())};
    std::vector<std::pair<std::size_t, std::size_t>> changed;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
      const ContainerEntry& e = listing.entries[i];
      if (e.dataEnd - e.dataOffset < kScreenSize) continue;
      args.push_back("#" + std::to_string(i));
      args.push_back(dir.file("s.scr"));
      changed.emplace_back(e.dataOffset, e.dataOffset + kScreenSize);
      changed.emplace_back(e.dataEnd, e.dataEnd + 1);  // the check byte
    }
    if (changed.empty()) continue;
    WriteBytes(args[2], before);
    const CliResult put = RunCli(args);
    ASSERT_EQ(put.status, 0) << put.err;
    const Bytes after = ReadBytes(args[2]);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(ChangedOutside(before, after, changed).empty());
    for (std::size_t i = 3; i < args.size(); i += 2)
      EXPECT_EQ(ReadEntryScreen(after, listing.entries[std::stoul(args[i].substr(1))]), PatternScreen(6));
  }
}

}  // namespace
}  // namespace kelmarin::testing
