#include "trd/scl.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::FilledBytes;
using testing::SclArchiveBytes;

Bytes TwoFileArchive() {
  return SclArchiveBytes({{"boot", 'B', 10, 300, FilledBytes(300, 4)},
                          {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}});
}

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const std::string& p : problems)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

TEST(SclRead, HeadersOffsetsAndChecksumOfABuiltArchive) {
  const Bytes bytes = TwoFileArchive();
  SclArchive archive;
  std::string error;
  ASSERT_TRUE(ReadSclArchive(bytes, archive, error)) << error;
  ASSERT_EQ(archive.entries.size(), 2u);
  EXPECT_EQ(TrdEntryNameBytes(archive.entries[1]), "splash  ");
  EXPECT_EQ(archive.entries[1].type, 'C');
  EXPECT_EQ(archive.entries[1].start, 16384);
  EXPECT_EQ(archive.entries[1].length, 6912);
  EXPECT_EQ(archive.entries[1].sectors, 27);
  EXPECT_EQ(archive.entries[0].sectors, 2);
  EXPECT_EQ(archive.dataOffsets[0], 9u + 28u);
  EXPECT_EQ(archive.dataOffsets[1], 9u + 28u + 512u);
  EXPECT_EQ(archive.dataEnd, bytes.size() - 4);
  EXPECT_TRUE(archive.checksumPresent);
  EXPECT_EQ(archive.storedChecksum, archive.computedChecksum);
  EXPECT_EQ(archive.trailingBytes, 0u);
  EXPECT_TRUE(CheckSclArchive(bytes, archive).empty());

  const ScreenImage screen = ReadSclEntryScreen(bytes, archive, 1);
  const Bytes expected = FilledBytes(6912, 9);
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), expected.begin()));
}

TEST(SclRead, AScreenReadFromAShortEntryStopsAtTheDataArea) {
  const Bytes bytes = SclArchiveBytes({{"tiny", 'C', 0, 100, FilledBytes(100, 3)}});
  SclArchive archive;
  std::string error;
  ASSERT_TRUE(ReadSclArchive(bytes, archive, error));
  const ScreenImage screen = ReadSclEntryScreen(bytes, archive, 0);
  EXPECT_EQ(screen[99], FilledBytes(100, 3)[99]);
  // The rest of the sector is padding; the checksum after it is not screen data.
  EXPECT_TRUE(std::all_of(screen.begin() + 256, screen.end(), [](std::uint8_t b) { return b == 0; }));
  const ScreenImage missing = ReadSclEntryScreen(bytes, archive, 5);
  EXPECT_TRUE(std::all_of(missing.begin(), missing.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(SclRead, RefusesWhatIsNoArchive) {
  struct Case {
    const char* fault;
    Bytes bytes;
    const char* reason;
  };
  Bytes headersCut = TwoFileArchive();
  headersCut.resize(9 + 20);
  const Case cases[] = {
      {"no signature", Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'X', 0, 0, 0, 0, 0}, "does not begin with"},
      {"empty", Bytes{}, "does not begin with"},
      {"no count", Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'}, "before its entry count"},
      {"headers cut", headersCut, "inside its 2 file headers"},
  };
  for (const Case& c : cases) {
    SclArchive archive;
    std::string error;
    EXPECT_FALSE(ReadSclArchive(c.bytes, archive, error)) << c.fault;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.fault << ": " << error;
  }
}

TEST(SclCheck, NamesEachFault) {
  struct Case {
    const char* fault;
    void (*spoil)(Bytes&);
    const char* named;
  };
  const Case cases[] = {
      {"wrong checksum", [](Bytes& b) { b[b.size() - 4] ^= 1; }, "differs from the sum"},
      {"big-endian checksum", [](Bytes& b) { std::reverse(b.end() - 4, b.end()); }, "(it is stored big-endian)"},
      {"trailing bytes", [](Bytes& b) { b.insert(b.end(), {1, 2, 3}); }, "3 bytes follow the checksum"},
      {"checksum missing", [](Bytes& b) { b.erase(b.end() - 2, b.end()); }, "checksum after the data is missing"},
      {"data cut", [](Bytes& b) { b.erase(b.end() - 100, b.end()); }, "ends at"},
      {"length over sectors", [](Bytes& b) { b[9 + 12] = 2; }, "entry #0 \"boot.B\" is 556 bytes long but has only 2 sectors"},
  };
  for (const Case& c : cases) {
    Bytes bytes = TwoFileArchive();
    c.spoil(bytes);
    SclArchive archive;
    std::string error;
    ASSERT_TRUE(ReadSclArchive(bytes, archive, error)) << c.fault;
    EXPECT_TRUE(Mentions(CheckSclArchive(bytes, archive), c.named)) << c.fault;
  }
}

TEST(SclCorpus, ArchivesReadWithTheirKnownChecksums) {
  const auto files = testing::CorpusFiles("scl");
  KELMARIN_REQUIRE_CORPUS(files);
  struct Expectation {
    const char* file;
    std::size_t entries;
    const char* problem;  // nullptr: sound
  };
  const Expectation expectations[] = {
      {"b2bf.scl", 3, nullptr},
      {"exolon_38.scl", 2, nullptr},
      {"evo_xnx.scl", 4, nullptr},
      {"pac-man.scl", 1, "0x8CE81100 differs from the sum 0x0011E88C (it is stored big-endian)"},
      {"ayfx_playtest.scl", 4, "4 bytes follow the checksum"},
  };
  for (const Expectation& e : expectations) {
    const Bytes bytes = testing::ReadBytes((testing::CorpusDir() / "scl" / e.file).string());
    SclArchive archive;
    std::string error;
    ASSERT_TRUE(ReadSclArchive(bytes, archive, error)) << e.file << ": " << error;
    EXPECT_EQ(archive.entries.size(), e.entries) << e.file;
    const std::vector<std::string> problems = CheckSclArchive(bytes, archive);
    if (e.problem == nullptr) {
      EXPECT_TRUE(problems.empty()) << e.file << ": " << problems.front();
    } else {
      EXPECT_TRUE(Mentions(problems, e.problem)) << e.file;
    }
  }

  const Bytes b2bf = testing::ReadBytes((testing::CorpusDir() / "scl" / "b2bf.scl").string());
  SclArchive archive;
  std::string error;
  ASSERT_TRUE(ReadSclArchive(b2bf, archive, error));
  EXPECT_EQ(TrdEntryNameBytes(archive.entries[2]), "splash  ");
  EXPECT_EQ(archive.entries[2].length, 6912);
  EXPECT_EQ(archive.entries[2].start, 16384);
  EXPECT_EQ(archive.computedChecksum, 0x00324075u);
  // The splash screen is the last file: its data ends right at the checksum.
  EXPECT_EQ(archive.dataOffsets[2] + 6912, archive.dataEnd);
  const ScreenImage splash = ReadSclEntryScreen(b2bf, archive, 2);
  EXPECT_TRUE(std::equal(splash.begin(), splash.end(), b2bf.begin() + static_cast<std::ptrdiff_t>(archive.dataOffsets[2])));
}

}  // namespace
}  // namespace kelmarin
