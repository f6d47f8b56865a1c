#include "trd/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/test_files.h"
#include "support/trd_fixture.h"

namespace kelmarin {
namespace {

using testing::Bytes;

TEST(Container, RecognisedByTheSignatureOrTheDiskInfoSector) {
  const Bytes scl = testing::SclArchiveBytes({{"pic", 'C', 16384, 6912, testing::FilledBytes(6912, 5)}});
  Bytes sclCut = scl;
  sclCut.resize(9 + 5);  // inside the one header: still an archive, listed as far as it goes
  Bytes trd = testing::BlankTrdImage();
  Bytes trdWrongId = trd;
  trdWrongId[2048 + 0xE7] = 0x11;
  Bytes trdInfoCut(trd.begin(), trd.begin() + 2048 + 0xE7);  // ends just before the id byte
  Bytes trdOnlyInfo(trd.begin(), trd.begin() + 2304);
  // A disk whose first file is named "SINCLAIR" begins with the signature;
  // its info sector tells it from an archive, also when the image is cut short.
  Bytes trdNamedSinclair = trd;
  std::copy_n("SINCLAIR", 8, trdNamedSinclair.begin());
  trdNamedSinclair[8] = 'C';
  Bytes trdNamedSinclairCut(trdNamedSinclair.begin(), trdNamedSinclair.begin() + 65536);
  // An archive whose bytes at the id byte's place happen to be 0x10.
  Bytes sclWithIdByte = testing::SclArchiveBytes({{"pic", 'C', 16384, 6912, Bytes(6912, 0x10)}});
  // One field of the info sector that no real disk has, each on its own.
  const auto withInfo = [&trd](std::size_t field, std::uint8_t value) {
    Bytes image = trd;
    image[2048 + field] = value;
    return image;
  };
  // A disk with two files on tracks 1-4, cut short after the last of them,
  // after its first sector, and one with more tracks than its type has.
  Bytes used = trd;
  testing::AppendTrdFile(used, "one", 'C', 16384, 6912, 27, Bytes(6912, 1));
  testing::AppendTrdFile(used, "two", 'C', 16384, 6912, 27, Bytes(6912, 2));
  const std::size_t usedEnd = (16 + 54) * 256;
  Bytes usedCut(used.begin(), used.begin() + usedEnd);
  Bytes usedCutEarly(used.begin(), used.begin() + usedEnd - 256);
  Bytes longer = trd;
  longer[2048 + 0xE1] = 0;
  longer[2048 + 0xE2] = 163;  // first free sector past the 160 tracks of type 0x16
  longer.resize(163 * 4096, 0);
  Bytes longerStill = longer;
  longerStill.resize(164 * 4096, 0);
  // The one byte that used to make a disk: 10,000 bytes, 0x10 at 2279.
  Bytes idByteOnly(10000, 0);
  idByteOnly[2048 + 0xE7] = 0x10;

  struct Case {
    const char* what;
    Bytes start;
    ContainerKind kind;
  };
  const Case cases[] = {
      {"SCL archive", scl, ContainerKind::SclArchive},
      {"SCL archive cut inside its header", sclCut, ContainerKind::SclArchive},
      {"signature without an entry count", Bytes(scl.begin(), scl.begin() + 8), ContainerKind::None},
      {"signature misspelt", Bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'r', 1}, ContainerKind::None},
      {"blank disk image", trd, ContainerKind::TrdImage},
      {"its first 2304 bytes", trdOnlyInfo, ContainerKind::TrdImage},
      {"id byte 0x11", trdWrongId, ContainerKind::None},
      {"disk type 0x15", withInfo(0xE3, 0x15), ContainerKind::None},
      {"disk type 0x1A", withInfo(0xE3, 0x1A), ContainerKind::None},
      {"129 files", withInfo(0xE4, 129), ContainerKind::None},
      {"more deleted files than files", withInfo(0xF4, 1), ContainerKind::None},
      {"first free sector 16", withInfo(0xE1, 16), ContainerKind::None},
      {"first free sector on track 0", withInfo(0xE2, 0), ContainerKind::None},
      {"more free sectors than the disk has", withInfo(0xE6, 0x0B), ContainerKind::None},
      {"files cut short after the last", usedCut, ContainerKind::TrdImage},
      {"files cut short inside the last", usedCutEarly, ContainerKind::None},
      {"163 tracks, the first free sector after them", longer, ContainerKind::TrdImage},
      {"a track more than that", longerStill, ContainerKind::None},
      {"only the id byte", idByteOnly, ContainerKind::None},
      {"ends inside the info sector", trdInfoCut, ContainerKind::None},
      {"a blank screen", Bytes(6912, 0), ContainerKind::None},
      {"6912 bytes of 0x10", Bytes(6912, 0x10), ContainerKind::None},
      {"empty", Bytes{}, ContainerKind::None},
      {"disk whose first file is SINCLAIR", trdNamedSinclair, ContainerKind::TrdImage},
      {"that disk cut short", trdNamedSinclairCut, ContainerKind::TrdImage},
      {"SCL archive holding 0x10 where the id byte would be", sclWithIdByte, ContainerKind::SclArchive},
  };
  for (const Case& c : cases) {
    const std::uintmax_t size = c.start.size();
    Bytes start = c.start;
    if (start.size() > kContainerProbeBytes) start.resize(kContainerProbeBytes);
    EXPECT_EQ(RecogniseContainer(start, size), c.kind) << c.what;
  }
}

TEST(ContainerCorpus, EveryRealArchiveAndImageIsRecognised) {
  for (const auto& [folder, kind] : {std::pair{"scl", ContainerKind::SclArchive}, {"trd", ContainerKind::TrdImage}}) {
    const auto files = testing::CorpusFiles(folder);
    KELMARIN_REQUIRE_CORPUS(files);
    for (const auto& file : files) {
      Bytes bytes = testing::ReadBytes(file.string());
      const std::uintmax_t size = bytes.size();
      if (bytes.size() > kContainerProbeBytes) bytes.resize(kContainerProbeBytes);
      EXPECT_EQ(RecogniseContainer(bytes, size), kind) << file;
    }
  }
  for (const auto& folder : {"scr", "hobeta"}) {
    for (const auto& file : testing::CorpusFiles(folder)) {
      const Bytes bytes = testing::ReadBytes(file.string());
      EXPECT_EQ(RecogniseContainer(bytes, bytes.size()), ContainerKind::None) << file;
    }
  }
}

// Both containers through the one interface: the same two entries listed,
// read, written over and checked, each with its own bytes.
TEST(Container, BothKindsListReadPutAndCheckThroughTheInterface) {
  const Bytes screen = testing::FilledBytes(6912, 5);
  Bytes trd = testing::BlankTrdImage();
  testing::AppendTrdFile(trd, "boot", 'B', 10, 300, 2, testing::FilledBytes(300, 4));
  testing::AppendTrdFile(trd, "pic", 'C', 16384, 6912, 27, screen);
  const Bytes scl = testing::SclArchiveBytes(
      {{"boot", 'B', 10, 300, testing::FilledBytes(300, 4)}, {"pic", 'C', 16384, 6912, screen}});
  ScreenImage other{};
  other.fill(0x42);

  for (const auto& [container, original] : {std::pair{&TrdContainer(), trd}, {&SclContainer(), scl}}) {
    SCOPED_TRACE(std::string(container->noun()));
    const std::size_t probe = std::min(original.size(), kContainerProbeBytes);
    EXPECT_EQ(RecogniseContainerOf(std::span(original).first(probe), original.size()), container);

    ContainerListing listing;
    std::string error;
    ASSERT_TRUE(container->List(original, ListScope::Catalogue, listing, error)) << error;
    ASSERT_EQ(listing.entries.size(), 2u);
    EXPECT_EQ(listing.announced, 2u);
    EXPECT_EQ(TrdEntryNameBytes(listing.entries[1].fields), "pic     ");
    EXPECT_EQ(listing.entries[1].fields.length, 6912);
    EXPECT_FALSE(IsScreenEntry(listing.entries[0].fields));
    EXPECT_TRUE(IsScreenEntry(listing.entries[1].fields));
    const ScreenImage read = ReadEntryScreen(original, listing.entries[1]);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), screen.begin()));
    EXPECT_TRUE(container->Check(original).empty());

    // The 2-sector boot file cannot take a screen; pic can, and the file
    // stays sound (an archive's checksum follows the new bytes).
    Bytes bytes = original;
    EXPECT_FALSE(container->PutScreen(bytes, 0, other, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bytes, original);
    ASSERT_TRUE(container->PutScreen(bytes, 1, other, error)) << error;
    EXPECT_EQ(ReadEntryScreen(bytes, listing.entries[1]), other);
    EXPECT_TRUE(container->Check(bytes).empty());
    EXPECT_EQ(bytes.size(), original.size());

    // A new file: listed after the others with the screen as its data, the
    // file still sound; a second of the same name is refused.
    std::size_t index = 0;
    ASSERT_TRUE(container->AddScreen(bytes, "NEW", other, index, error)) << error;
    EXPECT_EQ(index, 2u);
    ASSERT_TRUE(container->List(bytes, ListScope::Catalogue, listing, error)) << error;
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(TrdEntryLabel(listing.entries[2].fields), "NEW.C");
    EXPECT_TRUE(IsScreenEntry(listing.entries[2].fields));
    EXPECT_EQ(ReadEntryScreen(bytes, listing.entries[2]), other);
    EXPECT_EQ(ReadEntryScreen(bytes, listing.entries[1]), other);
    EXPECT_TRUE(container->Check(bytes).empty());
    const Bytes added = bytes;
    EXPECT_FALSE(container->AddScreen(bytes, "NEW", other, index, error));
    EXPECT_NE(error.find("exists already"), std::string::npos) << error;
    EXPECT_EQ(bytes, added);
  }
}

// An entry whose data the file lacks reads as zeros there: for a disk image
// past the file's end, for an archive past its data area (the checksum is
// not the entry's).
TEST(Container, AnEntryCutShortReadsAsZerosWhereItsDataEnds) {
  const Bytes screen = testing::FilledBytes(6912, 9);
  Bytes trd = testing::BlankTrdImage();
  testing::AppendTrdFile(trd, "pic", 'C', 16384, 6912, 27, screen);
  trd.resize(4096 + 1000);
  Bytes scl = testing::SclArchiveBytes({{"pic", 'C', 16384, 1000, Bytes(screen.begin(), screen.begin() + 1000)}});
  for (const auto& [container, bytes] : {std::pair{&TrdContainer(), trd}, {&SclContainer(), scl}}) {
    SCOPED_TRACE(std::string(container->noun()));
    ContainerListing listing;
    std::string error;
    container->List(bytes, ListScope::Catalogue, listing, error);
    ASSERT_EQ(listing.entries.size(), 1u);
    const ScreenImage read = ReadEntryScreen(bytes, listing.entries[0]);
    const std::size_t present = container == &TrdContainer() ? 1000 : 1024;  // the archive pads to a sector
    EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + 1000, read.begin()));
    EXPECT_TRUE(std::all_of(read.begin() + present, read.end(), [](std::uint8_t b) { return b == 0; }));
  }
  // An archive cut inside its headers lists the whole ones and says so.
  ContainerListing listing;
  std::string error;
  EXPECT_FALSE(SclContainer().List(std::span(scl).first(9 + 5), ListScope::Catalogue, listing, error));
  EXPECT_EQ(error, "it ends inside its 1 file headers");
  EXPECT_EQ(listing.announced, 1u);
  EXPECT_TRUE(listing.entries.empty());
}

// The browser's walk goes over every slot of track 0; the catalogue stops at
// its 128 files.
TEST(Container, AllSlotsWalksTrackZeroWhereTheCatalogueStopsAt128) {
  Bytes trd = testing::BlankTrdImage();
  // No slot's first byte is 0: in the info sector those are bytes no field uses.
  for (std::size_t slot = 0; slot < 256; ++slot) trd[slot * 16] = 'a';
  ContainerListing catalogue;
  ContainerListing slots;
  std::string error;
  TrdContainer().List(trd, ListScope::Catalogue, catalogue, error);
  TrdContainer().List(trd, ListScope::AllSlots, slots, error);
  EXPECT_EQ(catalogue.entries.size(), 128u);
  EXPECT_EQ(slots.entries.size(), 256u);
}

// Random bytes of random sizes, some with the TR-DOS id byte or the SCL
// signature planted, are none of the two: no single byte, nor a signature
// without its entry count, makes a container.
TEST(Container, RandomFilesAreNotRecognised) {
  std::mt19937 random(20);
  std::uniform_int_distribution<std::size_t> size(0, 700000);
  Bytes start;
  int recognised = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::size_t fileSize = size(random);
    start.resize(std::min(fileSize, kContainerProbeBytes));
    // Eight bytes a draw of a xorshift seeded from the sizes' generator: the
    // probe is long enough for the drawing itself to cost.
    std::uint64_t state = (static_cast<std::uint64_t>(random()) << 32) | random() | 1;
    for (std::size_t b = 0; b < start.size(); b += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      for (std::size_t k = 0; k < 8 && b + k < start.size(); ++k)
        start[b + k] = static_cast<std::uint8_t>(state >> (8 * k));
    }
    if (i % 2 == 0 && start.size() == kContainerProbeBytes) start[2048 + 0xE7] = 0x10;
    if (i % 3 == 0 && start.size() >= 8) std::copy_n("SINCLAIR", 8, start.begin());
    if (i % 3 == 0 && start.size() == 8) continue;  // a signature alone is refused above
    const ContainerKind kind = RecogniseContainer(start, fileSize);
    // An SCL signature with a count after it is an archive by design.
    const bool signed_ = i % 3 == 0 && start.size() > 8;
    if (kind != (signed_ ? ContainerKind::SclArchive : ContainerKind::None)) ++recognised;
  }
  EXPECT_EQ(recognised, 0);
}

}  // namespace
}  // namespace kelmarin
