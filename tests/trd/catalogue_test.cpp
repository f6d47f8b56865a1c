#include "trd/catalogue.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmarin {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TrdCatalogue, ParsesEveryFieldLittleEndian) {
  const Bytes raw{'n', 'a', 'm', 'e', 0, 'x', 'y', 'z', 'C', 0x20, 0x80, 0x00, 0x1B, 27, 255, 255};
  const TrdCatalogueEntry e = ParseTrdEntry(raw);
  EXPECT_EQ(TrdEntryNameBytes(e), "name");
  EXPECT_EQ(e.type, 'C');
  EXPECT_EQ(e.start, 0x8020);
  EXPECT_EQ(e.length, 6912);
  EXPECT_EQ(e.sectors, 27);
  EXPECT_EQ(e.firstSector, 255);
  EXPECT_EQ(e.firstTrack, 255);
  EXPECT_EQ(e.offset(), 255 * 4096 + 255 * 256);

  // Fewer than 16 bytes give an empty entry rather than a read past them.
  EXPECT_EQ(ParseTrdEntry(std::span(raw).first(15)).length, 0);
}

TEST(TrdCatalogue, WritesTheBytesItParses) {
  // Every field distinct, both bytes of the 16-bit ones distinct, so a field
  // written to the wrong offset or in the wrong byte order shows.
  const Bytes raw{'L', 'O', 'A', 'D', 'I', 'N', 'G', ' ', 'C', 0x34, 0x12, 0x78, 0x56, 0x1B, 0x0A, 0x9C};
  Bytes written(18, 0xEE);
  WriteTrdEntry(ParseTrdEntry(raw), written);
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 16), raw);
  EXPECT_EQ(written[16], 0xEE);  // nothing past the entry
  EXPECT_EQ(written[17], 0xEE);
}

TEST(TrdCatalogue, WalksWholeEntriesUpToTheEndMark) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t entries;
  };
  Bytes ended(64, 'a');
  ended[32] = 0;  // third entry ends the catalogue; the fourth is never read
  Bytes unended(4096, 'a');
  const Case cases[] = {
      {"empty", {}, 0},
      {"first byte zero", Bytes(64, 0), 0},
      {"end mark after two", ended, 2},
      {"a partial entry is not walked", Bytes(16 * 2 + 15, 'a'), 2},
      {"no end mark in 4096 bytes", unended, 256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountTrdEntries(c.bytes), c.entries) << c.what;
    EXPECT_EQ(ReadTrdCatalogue(c.bytes).size(), c.entries) << c.what;
  }
}

}  // namespace
}  // namespace kelmarin
