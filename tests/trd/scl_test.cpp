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
  return SclArchiveBytes(
      {{"boot", 'B', 10, 300, FilledBytes(300, 4)}, {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}});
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
      {"trailing bytes",
       [](Bytes& b) {
         b.insert(b.end(), {1, 2, 3});
       },
       "3 bytes follow the checksum"},
      {"checksum missing", [](Bytes& b) { b.erase(b.end() - 2, b.end()); }, "checksum after the data is missing"},
      {"data cut", [](Bytes& b) { b.erase(b.end() - 100, b.end()); }, "ends at"},
      {"length over sectors", [](Bytes& b) { b[9 + 12] = 2; },
       "entry #0 \"boot.B\" is 556 bytes long but has only 2 sectors"},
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

TEST(SclHeaders, ACutArchiveShowsItsWholeHeadersWhereItsDataWouldBegin) {
  const Bytes whole = TwoFileArchive();
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t headers;
  };
  const Case cases[] = {
      {"the count only", 9, 0},
      {"cut in the middle of the first header", 9 + 7, 0},
      {"cut in the middle of the second header", 9 + 14 + 7, 1},
      {"cut right after the first header", 9 + 14, 1},
      {"whole", whole.size(), 2},
  };
  for (const Case& c : cases) {
    SclArchive archive;
    EXPECT_EQ(ReadSclHeadersPresent(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size)), archive),
              2u)
        << c.what;
    ASSERT_EQ(archive.entries.size(), c.headers) << c.what;
    ASSERT_EQ(archive.dataOffsets.size(), c.headers) << c.what;
    // The data begins after the headers the count announces, present or not.
    if (c.headers > 0) {
      EXPECT_EQ(archive.dataOffsets[0], 9u + 28u) << c.what;
      EXPECT_EQ(TrdEntryNameBytes(archive.entries[0]), "boot    ") << c.what;
    }
  }
  SclArchive none;
  EXPECT_EQ(ReadSclHeadersPresent(Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R'}, none), 0u);
  EXPECT_TRUE(none.entries.empty());
}

// The bytes that differ between two equally long byte strings.
std::vector<std::size_t> Differences(const Bytes& a, const Bytes& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

bool OnlyIn(const std::vector<std::size_t>& changed, std::size_t from, std::size_t to, std::size_t sumAt) {
  for (std::size_t i : changed)
    if ((i < from || i >= to) && (i < sumAt || i >= sumAt + 4)) return false;
  return true;
}

TEST(SclPut, WritesOnlyTheEntryAndTheChecksumWhichThenCoversTheNewBytes) {
  // A three-file archive with the screen in the middle; then the same with a
  // wrong checksum, and with four bytes after the checksum that stay as they
  // are and outside the sum.
  const Bytes sound = SclArchiveBytes({{"boot", 'B', 10, 300, FilledBytes(300, 4)},
                                       {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)},
                                       {"data", 'C', 32768, 1000, FilledBytes(1000, 2)}});
  Bytes wrongSum = sound;
  wrongSum[wrongSum.size() - 1] ^= 0x40;
  Bytes trailing = wrongSum;
  trailing.insert(trailing.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  const ScreenImage screen = testing::PatternScreen(77);

  for (const Bytes& before : {sound, wrongSum, trailing}) {
    Bytes after = before;
    const SclPutResult put = PutScreenIntoScl(after, 1, screen);
    ASSERT_EQ(put.refusal, SclPutRefusal::None) << put.error;
    EXPECT_EQ(put.dataOffset, 9u + 3 * 14 + 2 * 256);
    EXPECT_EQ(put.checksumOffset, sound.size() - 4);
    EXPECT_TRUE(OnlyIn(Differences(before, after), put.dataOffset, put.dataOffset + 6912, put.checksumOffset));
    EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(sound.size()), after.end(),
                           before.begin() + static_cast<std::ptrdiff_t>(sound.size())));

    SclArchive archive;
    std::string error;
    ASSERT_TRUE(ReadSclArchive(after, archive, error));
    EXPECT_EQ(archive.storedChecksum, archive.computedChecksum);
    EXPECT_EQ(ReadSclEntryScreen(after, archive, 1), screen);
    const std::vector<std::string> problems = CheckSclArchive(after, archive);
    if (before.size() == sound.size()) {
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      EXPECT_EQ(problems, std::vector<std::string>{"4 bytes follow the checksum"});
    }
  }
}

TEST(SclPut, RefusesAndChangesNothingWhenTheEntryOrTheChecksumCannotBeWritten) {
  const Bytes archive = SclArchiveBytes(
      {{"small", 'C', 16384, 6656, FilledBytes(6656, 1)}, {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}});
  Bytes cutData(archive.begin(), archive.end() - 100);
  Bytes noChecksum(archive.begin(), archive.end() - 4);
  Bytes cutHeaders(archive.begin(), archive.begin() + 20);
  Bytes noSignature = archive;
  noSignature[0] = 's';
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t index;
    SclPutRefusal refusal;
    const char* error;
  };
  const Case cases[] = {
      {"26 sectors", archive, 0, SclPutRefusal::EntryTooSmall, "entry #0 \"small.C\" has 26 sectors"},
      {"no such entry", archive, 2, SclPutRefusal::NoSuchEntry, "no entry #2"},
      {"data cut", cutData, 1, SclPutRefusal::DataPastEnd, "its data and checksum need"},
      {"checksum missing", noChecksum, 1, SclPutRefusal::DataPastEnd, "its data and checksum need"},
      {"cut inside the headers", cutHeaders, 1, SclPutRefusal::NotAnArchive, "inside its 2 file headers"},
      {"signature lost", noSignature, 1, SclPutRefusal::NotAnArchive, "does not begin with"},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.bytes;
    const SclPutResult put = PutScreenIntoScl(bytes, c.index, testing::PatternScreen(3));
    EXPECT_EQ(put.refusal, c.refusal) << c.what;
    EXPECT_NE(put.error.find(c.error), std::string::npos) << c.what << ": " << put.error;
    EXPECT_EQ(bytes, c.bytes) << c.what;
  }
}

// The archive an addition makes is byte for byte the one built with the new
// file in the first place; bytes after the old checksum follow the new one.
TEST(SclAdd, MakesTheArchiveThatHoldsTheNewFileFromTheStart) {
  const ScreenImage screen = testing::PatternScreen(41);
  const std::vector<testing::SclFile> files = {{"boot", 'B', 10, 300, FilledBytes(300, 4)},
                                               {"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}};
  std::vector<testing::SclFile> withNew = files;
  withNew.push_back({"NEW", 'C', 16384, 6912, Bytes(screen.begin(), screen.end())});
  const Bytes expected = SclArchiveBytes(withNew);
  const Bytes tail{0xDE, 0xAD};
  for (const bool trailing : {false, true}) {
    SCOPED_TRACE(trailing ? "bytes after the checksum" : "a sound archive");
    Bytes bytes = SclArchiveBytes(files);
    if (trailing) bytes.insert(bytes.end(), tail.begin(), tail.end());
    std::size_t index = 99;
    std::string error;
    ASSERT_TRUE(AddScreenToScl(bytes, "NEW", screen, index, error)) << error;
    EXPECT_EQ(index, 2u);
    Bytes want = expected;
    if (trailing) want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(bytes, want);
  }
  // Added to an empty archive, the one file is the archive's first.
  Bytes empty = SclArchiveBytes({});
  std::size_t index = 99;
  std::string error;
  ASSERT_TRUE(AddScreenToScl(empty, "NEW", screen, index, error)) << error;
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(empty, SclArchiveBytes({withNew.back()}));
}

TEST(SclAdd, RefusesAndChangesNothingWhereNoFileCanGo) {
  const Bytes archive = SclArchiveBytes({{"splash", 'C', 16384, 6912, FilledBytes(6912, 9)}});
  std::vector<testing::SclFile> many(255, {"f", 'B', 0, 1, FilledBytes(1, 1)});
  struct Case {
    const char* what;
    Bytes bytes;
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"a C file of that name", archive, "splash", "a file \"splash.C\" exists already"},
      {"255 files", SclArchiveBytes(many), "NEW", "the archive is full (255 files)"},
      {"checksum missing", Bytes(archive.begin(), archive.end() - 4), "NEW", "its data and checksum need"},
      {"data cut", Bytes(archive.begin(), archive.end() - 300), "NEW", "its data and checksum need"},
      {"cut inside the headers", Bytes(archive.begin(), archive.begin() + 15), "NEW", "inside its 1 file headers"},
      {"a blank name", archive, "   ", "cannot be a file name"},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.bytes;
    std::size_t index = 7;
    std::string error;
    EXPECT_FALSE(AddScreenToScl(bytes, c.name, testing::PatternScreen(3), index, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(bytes, c.bytes) << c.what;
    EXPECT_EQ(index, 7u) << c.what;
  }
}

TEST(SclCorpus, PuttingAScreenIntoEachRealArchiveKeepsItReadableAndItsSumRight) {
  const auto files = testing::CorpusFiles("scl");
  KELMARIN_REQUIRE_CORPUS(files);
  const ScreenImage screen = testing::PatternScreen(5);
  for (const auto& file : files) {
    const Bytes before = testing::ReadBytes(file.string());
    SclArchive archive;
    std::string error;
    ASSERT_TRUE(ReadSclArchive(before, archive, error)) << file;
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
      if (archive.entries[i].sectors < kScreenSectors) continue;
      Bytes after = before;
      const SclPutResult put = PutScreenIntoScl(after, i, screen);
      ASSERT_EQ(put.refusal, SclPutRefusal::None) << file << " #" << i << ": " << put.error;
      EXPECT_TRUE(OnlyIn(Differences(before, after), put.dataOffset, put.dataOffset + 6912, put.checksumOffset))
          << file << " #" << i;
      SclArchive reread;
      ASSERT_TRUE(ReadSclArchive(after, reread, error));
      EXPECT_EQ(reread.storedChecksum, reread.computedChecksum) << file << " #" << i;
      EXPECT_EQ(ReadSclEntryScreen(after, reread, i), screen) << file << " #" << i;
      for (std::size_t k = 0; k < archive.entries.size(); ++k) {
        if (k == i) continue;
        EXPECT_EQ(ReadSclEntryScreen(after, reread, k), ReadSclEntryScreen(before, archive, k)) << file << " #" << k;
      }
    }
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
  EXPECT_TRUE(
      std::equal(splash.begin(), splash.end(), b2bf.begin() + static_cast<std::ptrdiff_t>(archive.dataOffsets[2])));
}

}  // namespace
}  // namespace kelmarin
