#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "support/tape_fixture.h"
#include "trd/container.h"
#include "trd/tape_blocks.h"
#include "trd/tape_container.h"

#ifdef KELMARIN_HAVE_LIBSPECTRUM
#include <libspectrum.h>
#endif

namespace kelmarin {
namespace {

using test::TapeBytes;

TapeBytes Screen(std::uint8_t seed) {
  TapeBytes screen(kScreenSize);
  for (std::size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return screen;
}

ScreenImage AsScreen(const TapeBytes& bytes) {
  ScreenImage screen{};
  std::copy_n(bytes.begin(), kScreenSize, screen.begin());
  return screen;
}

// A header and its data block as a TAP file holds them.
void AppendTapFile(TapeBytes& tap, std::uint8_t type, std::string_view name, const TapeBytes& payload,
                   std::size_t start) {
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(type, name, payload.size(), start)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, payload));
}

void AppendTzxFile(TapeBytes& tzx, std::string_view name, const TapeBytes& payload) {
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(3, name, payload.size(), 16384)));
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, payload));
}

ContainerListing ListOf(const TapeBytes& bytes) {
  ContainerListing listing;
  std::string error;
  EXPECT_TRUE(TapeContainer().List(bytes, ListScope::Catalogue, listing, error)) << error;
  return listing;
}

// The offsets at which two files differ.
std::vector<std::size_t> Differences(const TapeBytes& a, const TapeBytes& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

TEST(TapeWalk, SkipsEveryBlockByItsLengthsSoOneUnknownBlockCostsOnlyItself) {
  TapeBytes tzx = test::TzxStart();
  test::AppendTzxRaw(tzx, 0x30, {3, 'a', 'b', 'c'});                           // text
  test::AppendTzxWithLength(tzx, 0x18, 40);                                    // CSW recording
  test::AppendTzxRaw(tzx, 0x26, {2, 0, 1, 0, 0xFF, 0xFF});                     // call sequence of two
  test::AppendTzxRaw(tzx, 0x27, {});                                           // return
  test::AppendTzxWithLength(tzx, 0x7E, 5);                                     // an id nobody knows
  test::AppendTzxRaw(tzx, 0x5A, {'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20});  // glue
  test::AppendTzxRaw(tzx, 0x13, {2, 1, 0, 2, 0});                              // two pulses
  test::AppendTzxRaw(tzx, 0x12, {1, 2, 3, 4});                                 // pure tone
  test::AppendTzxTurbo(tzx, test::BlockData(0xFF, Screen(1)));
  const std::vector<std::pair<std::uint8_t, std::size_t>> expected{{0x30, 5}, {0x18, 45}, {0x26, 7},
                                                                   {0x27, 1}, {0x7E, 10}, {0x5A, 10},
                                                                   {0x13, 6}, {0x12, 5},  {0x11, 19 + 6914}};

  TapeWalk walk;
  ASSERT_TRUE(WalkTape(tzx, RecogniseTape(tzx, tzx.size()), walk)) << walk.problem;
  EXPECT_EQ(walk.format, TapeFormat::Tzx);
  EXPECT_EQ(walk.majorVersion, 1);
  EXPECT_EQ(walk.minorVersion, 20);
  ASSERT_EQ(walk.blocks.size(), expected.size());
  std::size_t at = kTzxHeaderSize;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walk.blocks[i].id, expected[i].first);
    EXPECT_EQ(walk.blocks[i].offset, at);
    EXPECT_EQ(walk.blocks[i].size, expected[i].second);
    at += expected[i].second;
  }
  EXPECT_EQ(walk.end, tzx.size());
  const TapeBlock& turbo = walk.blocks.back();
  EXPECT_TRUE(turbo.holdsBytes);
  EXPECT_EQ(turbo.dataOffset, tzx.size() - 6914);
  EXPECT_EQ(turbo.dataLength, 6914u);
  EXPECT_EQ(turbo.Parity(tzx), 0);

  // The screen after them all is still an entry.
  const ContainerListing listing = ListOf(tzx);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "8");
  EXPECT_EQ(ReadEntryScreen(tzx, listing.entries[0]), AsScreen(Screen(1)));
}

TEST(TapeWalk, ACutShortFileListsTheWholeBlocksAndSaysWhereItEnds) {
  TapeBytes tap;
  AppendTapFile(tap, 3, "first", Screen(1), 16384);
  const std::size_t secondAt = tap.size();
  AppendTapFile(tap, 3, "second", Screen(2), 16384);
  TapeBytes tzx = test::TzxStart();
  AppendTzxFile(tzx, "first", Screen(1));
  const std::size_t tzxSecondAt = tzx.size();
  test::AppendTzxTurbo(tzx, test::BlockData(0xFF, Screen(2)));

  struct Case {
    const char* what;
    TapeBytes bytes;
    TapeFormat format;
    std::size_t blocks;
    std::size_t end;
    std::string said;
  };
  const std::vector<Case> cases{
      {"TAP cut inside a block's data", TapeBytes(tap.begin(), tap.end() - 100), TapeFormat::Tap, 3, secondAt + 21,
       "offset " + std::to_string(secondAt + 21)},
      {"TAP cut inside a length word", TapeBytes(tap.begin(), tap.begin() + long(secondAt) + 1), TapeFormat::Tap, 2,
       secondAt, "inside the length"},
      {"TZX cut inside a turbo block's fields", TapeBytes(tzx.begin(), tzx.begin() + long(tzxSecondAt) + 10),
       TapeFormat::Tzx, 2, tzxSecondAt, "inside its fields"},
      {"TZX cut inside its header", TapeBytes(tzx.begin(), tzx.begin() + 7), TapeFormat::Tzx, 0, 0, "TZX header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TapeWalk walk;
    EXPECT_FALSE(WalkTape(c.bytes, c.format, walk));
    EXPECT_EQ(walk.blocks.size(), c.blocks);
    EXPECT_EQ(walk.end, c.end);
    EXPECT_NE(walk.problem.find(c.said), std::string::npos) << walk.problem;
    // What was whole still lists, and the check names the cut.
    ContainerListing listing;
    std::string error;
    const std::vector<std::string> problems = TapeProblems(c.bytes, walk);
    EXPECT_FALSE(problems.empty());
    if (c.blocks >= 2) {
      EXPECT_TRUE(TapeContainer().List(c.bytes, ListScope::Catalogue, listing, error));
      ASSERT_EQ(listing.entries.size(), 1u);
      EXPECT_EQ(listing.entries[0].name, "first");
    }
  }
}

TEST(TapeEntries, FilesHeaderlessBlocksAndScreenInfoInTapeOrder) {
  TapeBytes tzx = test::TzxStart();
  AppendTzxFile(tzx, "loader", TapeBytes(40, 1));
  // A program, arrays: their types as letters.
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(0, "prog", 30, 10)));
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, TapeBytes(30, 2)));
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(1, "nums", 12, 0x8100)));
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, TapeBytes(12, 3)));
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(2, "chars", 8, 0x8200)));
  test::AppendTzxStandard(tzx, test::BlockData(0xFF, TapeBytes(8, 4)));
  // A header whose data never comes: no row, but a problem.
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(3, "lost", 6912, 16384)));
  test::AppendTzxRaw(tzx, 0x20, {0, 0});
  test::AppendTzxScreenInfo(tzx, "title", Screen(5));
  // A headerless screen in a pure data block, then a file with a name of 10 bytes.
  test::AppendTzxPureData(tzx, test::BlockData(0x44, Screen(6)));
  AppendTzxFile(tzx, "ten chars!", Screen(7));

  const ContainerListing listing = ListOf(tzx);
  struct Row {
    std::string name;
    char type;
    std::uint16_t start;
    std::uint16_t length;
    int block;
  };
  const std::vector<Row> expected{
      {"loader", 'C', 16384, 40, 1},       {"prog", 'B', 10, 30, 3}, {"nums", 'N', 0x8100, 12, 5},
      {"chars", 'S', 0x8200, 8, 7},        {"10", 0, 0, 6912, 10},   {"11", 0, 0, 6912, 11},
      {"ten chars!", 'C', 16384, 6912, 13}};
  ASSERT_EQ(listing.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const ContainerEntry& e = listing.entries[i];
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(ContainerEntryName(e), expected[i].name);
    EXPECT_EQ(e.fields.type, static_cast<std::uint8_t>(expected[i].type));
    EXPECT_EQ(e.fields.start, expected[i].start);
    EXPECT_EQ(e.fields.length, expected[i].length);
    EXPECT_EQ(e.blockNumber, expected[i].block);
  }
  EXPECT_EQ(ReadEntryScreen(tzx, listing.entries[4]), AsScreen(Screen(5)));
  EXPECT_EQ(ReadEntryScreen(tzx, listing.entries[5]), AsScreen(Screen(6)));
  EXPECT_EQ(ReadEntryScreen(tzx, listing.entries[6]), AsScreen(Screen(7)));

  const std::vector<std::string> problems = TapeContainer().Check(tzx);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("block 8 (standard data, offset"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("no data block follows"), std::string::npos) << problems[0];
}

TEST(TapeEntries, NamesReachEntriesAsTheyDoOnADisk) {
  TapeBytes tap;
  AppendTapFile(tap, 3, "pic", Screen(1), 16384);
  AppendTapFile(tap, 3, "pic", Screen(2), 16384);
  AppendTapFile(tap, 3, "#hash", Screen(3), 16384);
  AppendTapFile(tap, 3, "bad\x01", Screen(4), 16384);
  const ContainerListing listing = ListOf(tap);
  ASSERT_EQ(listing.entries.size(), 4u);
  struct Case {
    std::string selector;
    int index;  // -1: refused
  };
  const std::vector<Case> cases{{"pic", 0}, {"#1", 1},  {"#hash", -1}, {"#2", 2}, {"bad\x01", -1},
                                {"#3", 3},  {"#4", -1}, {"pic ", -1},  {"", -1},  {"#x", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    int index = -1;
    std::string error;
    EXPECT_EQ(FindContainerEntry(listing.entries, c.selector, index, error), c.index >= 0);
    if (c.index >= 0) EXPECT_EQ(index, c.index);
    else EXPECT_FALSE(error.empty());
  }
}

TEST(TapePut, ChangesOnlyThePayloadAndTheCheckByte) {
  TapeBytes tap;
  AppendTapFile(tap, 0, "prog", TapeBytes(20, 9), 10);
  AppendTapFile(tap, 3, "pic", Screen(1), 16384);
  // A longer entry keeps its bytes after the first 6912.
  TapeBytes longer = Screen(2);
  longer.insert(longer.end(), 300, 0xAB);
  AppendTapFile(tap, 3, "long", longer, 16384);
  // An entry whose check byte is wrong already: put makes it right.
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(3, "wrong", 6912, 16384)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, Screen(3), 0x55));
  const ScreenImage screen = AsScreen(Screen(99));

  for (std::size_t index : {1u, 2u, 3u}) {
    SCOPED_TRACE(index);
    TapeBytes changed = tap;
    std::string error;
    ASSERT_TRUE(TapeContainer().PutScreen(changed, index, screen, error)) << error;
    const ContainerListing listing = ListOf(changed);
    const ContainerEntry& entry = listing.entries[index];
    EXPECT_EQ(ReadEntryScreen(changed, entry), screen);
    ASSERT_EQ(changed.size(), tap.size());
    const std::size_t check = entry.dataEnd;  // the check byte follows the payload
    for (const std::size_t at : Differences(tap, changed)) {
      const bool inScreen = at >= entry.dataOffset && at < entry.dataOffset + kScreenSize;
      EXPECT_TRUE(inScreen || at == check) << "byte " << at << " changed";
    }
    TapeWalk walk;
    WalkTape(changed, TapeFormat::Tap, walk);
    EXPECT_EQ(walk.blocks[static_cast<std::size_t>(entry.blockNumber)].Parity(changed), 0);
  }
  EXPECT_EQ(TapeContainer().Check(tap).size(), 1u);
  TapeBytes fixed = tap;
  std::string error;
  ASSERT_TRUE(TapeContainer().PutScreen(fixed, 3, screen, error));
  EXPECT_TRUE(TapeContainer().Check(fixed).empty());
}

TEST(TapePut, RefusesAShortEntryAndKeepsATurboBlocksOwnCheck) {
  TapeBytes tzx = test::TzxStart();
  AppendTzxFile(tzx, "prog", TapeBytes(20, 9));
  // A turbo screen whose loader checks by a sum: its last byte is no XOR.
  TapeBytes turbo = test::BlockData(0xFF, Screen(1));
  turbo.back() = 0x12;
  if (std::accumulate(turbo.begin(), turbo.end(), 0, [](int a, int b) { return a ^ b; }) == 0) turbo.back() = 0x13;
  test::AppendTzxTurbo(tzx, turbo);
  test::AppendTzxScreenInfo(tzx, "", Screen(2));

  TapeBytes changed = tzx;
  std::string error;
  EXPECT_FALSE(TapeContainer().PutScreen(changed, 0, AsScreen(Screen(5)), error));
  EXPECT_NE(error.find("holds 20 bytes, fewer than a screen's 6912"), std::string::npos) << error;
  EXPECT_EQ(changed, tzx);
  EXPECT_FALSE(TapeContainer().PutScreen(changed, 3, AsScreen(Screen(5)), error));
  EXPECT_EQ(changed, tzx);

  const std::vector<std::string> problems = TapeContainer().Check(tzx);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("turbo data"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("leaves its check byte"), std::string::npos) << problems[0];

  for (std::size_t index : {1u, 2u}) {
    SCOPED_TRACE(index);
    changed = tzx;
    ASSERT_TRUE(TapeContainer().PutScreen(changed, index, AsScreen(Screen(5)), error)) << error;
    const ContainerEntry entry = ListOf(changed).entries[index];
    EXPECT_EQ(ReadEntryScreen(changed, entry), AsScreen(Screen(5)));
    for (const std::size_t at : Differences(tzx, changed))
      EXPECT_TRUE(at >= entry.dataOffset && at < entry.dataOffset + kScreenSize) << "byte " << at << " changed";
  }
}

TEST(TapeRecognise, ByTheTzxSignatureOrATapFilesOwnBlocks) {
  TapeBytes tap;
  AppendTapFile(tap, 3, "pic", Screen(1), 16384);
  TapeBytes headerless;
  test::AppendTapBlock(headerless, test::BlockData(0xFF, Screen(1)));
  TapeBytes headerlessWrongCheck;
  test::AppendTapBlock(headerlessWrongCheck, test::BlockData(0xFF, Screen(1), 1));
  // A screen whose first bytes read as the length 256 and then zeros.
  TapeBytes screen(kScreenSize, 0);
  screen[1] = 1;
  struct Case {
    const char* what;
    TapeBytes start;
    std::uintmax_t size;
    TapeFormat format;
  };
  const std::vector<Case> cases{
      {"a TZX header", test::TzxStart(), 10, TapeFormat::Tzx},
      {"a TAP file beginning with a header, only its probe seen", TapeBytes(tap.begin(), tap.begin() + 2304),
       tap.size(), TapeFormat::Tap},
      {"a headerless TAP file seen whole", headerless, headerless.size(), TapeFormat::Tap},
      {"a headerless TAP file with a wrong check", headerlessWrongCheck, headerlessWrongCheck.size(), TapeFormat::None},
      {"a headerless TAP file's probe", TapeBytes(headerless.begin(), headerless.begin() + 2304), headerless.size(),
       TapeFormat::None},
      {"a screen file", screen, screen.size(), TapeFormat::None},
      {"an empty file", {}, 0, TapeFormat::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RecogniseTape(c.start, c.size), c.format);
  }
  EXPECT_EQ(RecogniseContainer(tap, tap.size()), ContainerKind::Tape);
}

TEST(TapeMake, ANewFileAndItsLoaderListAsTheyAreMeant) {
  const ScreenImage screen = AsScreen(Screen(3));
  TapeBytes tap = TapScreenLoader("loader");
  const TapeBytes file = TapScreenFile("a much longer name", screen);
  tap.insert(tap.end(), file.begin(), file.end());
  TapeBytes tzx = TzxHeader();
  const TapeBytes blocks = TzxBlocksOfTap(tap);
  tzx.insert(tzx.end(), blocks.begin(), blocks.end());

  for (const TapeBytes* bytes : {&tap, &tzx}) {
    EXPECT_TRUE(TapeContainer().Check(*bytes).empty());
    const ContainerListing listing = ListOf(*bytes);
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.entries[0].name, "loader");
    EXPECT_EQ(listing.entries[0].fields.type, 'B');
    EXPECT_EQ(listing.entries[0].fields.start, 10);  // it runs from its only line
    EXPECT_EQ(listing.entries[1].name, "a much lon");
    EXPECT_EQ(listing.entries[1].fields.type, 'C');
    EXPECT_EQ(listing.entries[1].fields.start, 16384);
    EXPECT_EQ(listing.entries[1].fields.length, 6912);
    EXPECT_EQ(ReadEntryScreen(*bytes, listing.entries[1]), screen);
    // 10 LOAD ""SCREEN$: PAUSE 0, as the ROM stores a line.
    const ContainerEntry& loader = listing.entries[0];
    const TapeBytes program(bytes->begin() + long(loader.dataOffset), bytes->begin() + long(loader.dataEnd));
    const TapeBytes line{0, 10, 14, 0, 0xEF, '"', '"', 0xAA, ':', 0xF2, '0', 0x0E, 0, 0, 0, 0, 0, 0x0D};
    EXPECT_EQ(program, line);
  }
}

#ifdef KELMARIN_HAVE_LIBSPECTRUM
// The data blocks libspectrum reads, in order; false when it refuses the tape.
bool LibspectrumDataBlocks(const TapeBytes& bytes, const std::string& name, std::vector<TapeBytes>& blocks) {
  static const bool started = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
  if (!started) return false;
  libspectrum_tape* tape = libspectrum_tape_alloc();
  const bool read = libspectrum_tape_read(tape, bytes.data(), bytes.size(), LIBSPECTRUM_ID_UNKNOWN, name.c_str()) ==
                    LIBSPECTRUM_ERROR_NONE;
  libspectrum_tape_iterator it;
  for (libspectrum_tape_block* block = read ? libspectrum_tape_iterator_init(&it, tape) : nullptr; block != nullptr;
       block = libspectrum_tape_iterator_next(&it)) {
    const libspectrum_tape_type type = libspectrum_tape_block_type(block);
    if (type != LIBSPECTRUM_TAPE_BLOCK_ROM && type != LIBSPECTRUM_TAPE_BLOCK_TURBO &&
        type != LIBSPECTRUM_TAPE_BLOCK_PURE_DATA)
      continue;
    const libspectrum_byte* data = libspectrum_tape_block_data(block);
    const std::size_t length = libspectrum_tape_block_data_length(block);
    if (length > 0) blocks.emplace_back(data, data + length);
  }
  libspectrum_tape_free(tape);
  return read;
}
#endif

// Every tape of the corpus: walked to its end, its entries listed, and each
// entry of a screen's size or more put back with every other byte kept; the
// blocks libspectrum reads are the blocks the walker finds.
TEST(TapeCorpus, EveryTapeWalksListsAndTakesItsScreensBack) {
  namespace fs = std::filesystem;
  const fs::path corpus = KELMARIN_CORPUS_DIR;
  if (!fs::is_directory(corpus / "tap") && !fs::is_directory(corpus / "tzx"))
    GTEST_SKIP() << "no corpus at " << corpus << " (tap/, tzx/)";
  int tapes = 0;
  int checkedByLibspectrum = 0;
  for (const char* folder : {"tap", "tzx"}) {
    if (!fs::is_directory(corpus / folder)) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(corpus / folder)) {
      const std::string extension = file.path().extension().string();
      if (extension != ".tap" && extension != ".tzx") continue;  // compressed ones are read elsewhere
      SCOPED_TRACE(file.path().string());
      std::ifstream in(file.path(), std::ios::binary);
      const TapeBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      ++tapes;
      EXPECT_EQ(RecogniseContainer(bytes, bytes.size()), ContainerKind::Tape);
      TapeWalk walk;
      EXPECT_TRUE(WalkTape(bytes, RecogniseTape(bytes, bytes.size()), walk)) << walk.problem;
      EXPECT_EQ(walk.end, bytes.size());
      const ContainerListing listing = ListOf(bytes);
      for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const ContainerEntry& entry = listing.entries[i];
        if (entry.dataEnd - entry.dataOffset < kScreenSize) continue;
        ScreenImage screen = ReadEntryScreen(bytes, entry);
        std::reverse(screen.begin(), screen.end());
        TapeBytes changed = bytes;
        std::string error;
        ASSERT_TRUE(TapeContainer().PutScreen(changed, i, screen, error)) << error;
        EXPECT_EQ(ReadEntryScreen(changed, entry), screen);
        const TapeBlock& block = walk.blocks[static_cast<std::size_t>(entry.blockNumber)];
        const std::size_t check = block.dataOffset + block.dataLength - 1;
        for (const std::size_t at : Differences(bytes, changed))
          ASSERT_TRUE((at >= entry.dataOffset && at < entry.dataOffset + kScreenSize) || at == check)
              << "entry " << i << ": byte " << at << " changed";
        EXPECT_EQ(block.Parity(changed) == 0, block.Parity(bytes) == 0 || block.id == kTzxStandard);
      }
#ifdef KELMARIN_HAVE_LIBSPECTRUM
      std::vector<TapeBytes> theirs;
      if (LibspectrumDataBlocks(bytes, file.path().filename().string(), theirs)) {
        ++checkedByLibspectrum;
        std::vector<TapeBytes> ours;
        for (const TapeBlock& block : walk.blocks)
          if (block.holdsBytes)
            ours.emplace_back(bytes.begin() + long(block.dataOffset),
                              bytes.begin() + long(block.dataOffset + block.dataLength));
        EXPECT_EQ(ours, theirs);
      }
#endif
    }
  }
  EXPECT_GT(tapes, 0);
#ifdef KELMARIN_HAVE_LIBSPECTRUM
  EXPECT_GT(checkedByLibspectrum, 0);
#endif
}

}  // namespace
}  // namespace kelmarin
