// Snapshots and compressed files through the container interface: every
// screen listed and read, a screen put back keeping the machine, and the
// damaged files refused with a reason. libspectrum, called here directly,
// is the independent reader of what was written.
#include "trd/snapshot.h"

#include <gtest/gtest.h>
#include <libspectrum.h>

#include <algorithm>
#include <memory>

#include "support/snapshot_fixture.h"
#include "support/test_files.h"
#include "trd/compression.h"
#include "trd/container.h"

namespace kelmarin {
namespace {

using testing::Bytes;
using testing::kPage;
using testing::Sna128;
using testing::Sna48;
using testing::WithoutEd;
using testing::Z80V1;

ScreenImage ScreenOf(const Bytes& bytes, std::size_t at) {
  ScreenImage screen{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kScreenSize, screen.begin());
  return screen;
}

struct SnapFree {
  void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};
using Snap = std::unique_ptr<libspectrum_snap, SnapFree>;

Snap LibspectrumRead(const Bytes& bytes) {
  libspectrum_init();
  Snap snap(libspectrum_snap_alloc());
  // The file is unpacked first where it is compressed, as a user's tool would.
  Bytes plain;
  std::string error;
  const Compression compression = CompressionOf(bytes);
  if (!Unpack(bytes, compression, plain, error)) return nullptr;
  const libspectrum_id_t type =
      RecogniseSnapshot(plain, plain.size()) == SnapshotFormat::Sna   ? LIBSPECTRUM_ID_SNAPSHOT_SNA
      : RecogniseSnapshot(plain, plain.size()) == SnapshotFormat::Z80 ? LIBSPECTRUM_ID_SNAPSHOT_Z80
                                                                      : LIBSPECTRUM_ID_SNAPSHOT_SZX;
  if (libspectrum_snap_read(snap.get(), plain.data(), plain.size(), type, nullptr) != LIBSPECTRUM_ERROR_NONE)
    return nullptr;
  return snap;
}

// The machine state a snapshot tool shows: before and after must agree on
// all of it, and on every memory byte but bank's screen, which must be screen.
void ExpectSameMachine(const Bytes& before, const Bytes& after, int bank, const ScreenImage& screen,
                       const std::string& what) {
  const Snap a = LibspectrumRead(before);
  const Snap b = LibspectrumRead(after);
  ASSERT_TRUE(a && b) << what;
  EXPECT_EQ(libspectrum_snap_machine(a.get()), libspectrum_snap_machine(b.get())) << what;
  const auto registers = [](libspectrum_snap* s) {
    return std::vector<long>{libspectrum_snap_a(s),
                             libspectrum_snap_f(s),
                             libspectrum_snap_bc(s),
                             libspectrum_snap_de(s),
                             libspectrum_snap_hl(s),
                             libspectrum_snap_bc_(s),
                             libspectrum_snap_de_(s),
                             libspectrum_snap_hl_(s),
                             libspectrum_snap_ix(s),
                             libspectrum_snap_iy(s),
                             libspectrum_snap_i(s),
                             libspectrum_snap_r(s),
                             libspectrum_snap_sp(s),
                             libspectrum_snap_pc(s),
                             libspectrum_snap_iff1(s),
                             libspectrum_snap_im(s),
                             libspectrum_snap_out_ula(s),
                             libspectrum_snap_out_128_memoryport(s),
                             libspectrum_snap_out_plus3_memoryport(s),
                             static_cast<long>(libspectrum_snap_tstates(s))};
  };
  EXPECT_EQ(registers(a.get()), registers(b.get())) << what;
  for (int p = 0; p < 64; ++p) {
    const libspectrum_byte* x = libspectrum_snap_pages(a.get(), p);
    const libspectrum_byte* y = libspectrum_snap_pages(b.get(), p);
    ASSERT_EQ(x == nullptr, y == nullptr) << what << " page " << p;
    if (x == nullptr) continue;
    const std::size_t from = p == bank ? kScreenSize : 0;
    EXPECT_TRUE(std::equal(x + from, x + kPage, y + from)) << what << " page " << p;
    if (p == bank) {
      EXPECT_TRUE(std::equal(screen.begin(), screen.end(), y)) << what << " screen";
    }
  }
}

TEST(Snapshot, FixturesListTheirScreensShownFirst) {
  const ScreenImage five = testing::PatternScreen(1);
  const ScreenImage seven = testing::PatternScreen(2);
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
    std::vector<ScreenImage> screens;
  };
  const std::vector<Case> cases{
      {"48K .sna", Sna48(five), {"screen"}, {five}},
      {"128K .sna showing bank 5", Sna128(0x10, five, seven), {"bank5*", "bank7"}, {five, seven}},
      {"128K .sna showing bank 7", Sna128(0x18, five, seven), {"bank7*", "bank5"}, {seven, five}},
      {"version 1 .z80", Z80V1(five), {"screen"}, {WithoutEd(five)}},
  };
  for (const Case& c : cases) {
    const Container* container = RecogniseContainerOf(c.bytes, c.bytes.size());
    ASSERT_EQ(container, &SnapshotContainer()) << c.what;
    ContainerListing listing;
    std::string error;
    ASSERT_TRUE(container->List(c.bytes, ListScope::Catalogue, listing, error)) << c.what << ": " << error;
    ASSERT_EQ(listing.entries.size(), c.names.size()) << c.what;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(TrdEntryNameBytes(listing.entries[i].fields).substr(0, c.names[i].size()), c.names[i]) << c.what;
      EXPECT_TRUE(IsScreenEntry(listing.entries[i].fields)) << c.what;
      ScreenImage read{};
      ASSERT_TRUE(container->ReadScreen(c.bytes, listing.entries[i], read, error)) << c.what << ": " << error;
      EXPECT_EQ(read, c.screens[i]) << c.what << " #" << i;
    }
  }
}

// Each screen of each fixture put back: the machine is the same, and an
// .sna changes in the screen's bytes only; a version 1 .z80 stays version 1.
TEST(Snapshot, PutKeepsEverythingButTheScreen) {
  const ScreenImage five = testing::PatternScreen(1);
  const ScreenImage seven = testing::PatternScreen(2);
  const ScreenImage edited = testing::RandomScreen(7);
  for (const Bytes& original : {Sna48(five), Sna128(0x18, five, seven), Sna128(0x07, five, seven), Z80V1(five)}) {
    Snapshot snapshot;
    std::string error;
    ASSERT_TRUE(ReadSnapshot(original, snapshot, error)) << error;
    for (std::size_t i = 0; i < snapshot.screens.size(); ++i) {
      Bytes after;
      ASSERT_TRUE(SnapshotContainer().PutScreenResizing(original, i, edited, after, error)) << error;
      const int bank = snapshot.screens[i].bank;
      ExpectSameMachine(original, after, bank, edited, "bank " + std::to_string(bank));
      if (snapshot.format == SnapshotFormat::Sna) {
        ASSERT_EQ(after.size(), original.size());
        std::size_t changed = 0;
        for (std::size_t b = 0; b < after.size(); ++b) changed += after[b] != original[b] ? 1 : 0;
        EXPECT_LE(changed, kScreenSize);
      } else {
        EXPECT_NE(after[6] | after[7], 0) << "a version 1 .z80 keeps its program counter in the header";
      }
    }
  }
}

// A 128K .sna with bank 5 paged in at 0xC000 holds bank 5 twice (147487
// bytes): both copies take the screen, or the machine would read back with
// the old one.
TEST(Snapshot, ABankStoredTwiceTakesTheScreenInBothPlaces) {
  Bytes bytes = Sna48(testing::PatternScreen(1));
  std::copy_n(bytes.begin() + 27, kPage, bytes.begin() + 27 + 2 * kPage);
  bytes.insert(bytes.end(), {0x34, 0x12, 0x05, 0});
  const Bytes banks = testing::SnapshotMemory(6 * kPage, 8);  // banks 0, 1, 3, 4, 6, 7
  bytes.insert(bytes.end(), banks.begin(), banks.end());
  ASSERT_EQ(bytes.size(), 147487u);
  const ScreenImage edited = testing::RandomScreen(5);
  Bytes after;
  std::string error;
  ASSERT_TRUE(SnapshotContainer().PutScreenResizing(bytes, 0, edited, after, error)) << error;
  EXPECT_EQ(ScreenOf(after, 27), edited);
  EXPECT_EQ(ScreenOf(after, 27 + 2 * kPage), edited);
  ExpectSameMachine(bytes, after, 5, edited, "bank 5 twice");
}

TEST(Snapshot, DamagedFilesAreRefusedWithAReason) {
  const ScreenImage screen = testing::PatternScreen(4);
  Bytes stackInScreen = Sna48(screen, 0x4100);
  const Bytes z80 = Z80V1(screen);
  const Bytes z80Cut(z80.begin(), z80.end() - 2);  // its end marker cut
  Bytes szxCut{'Z', 'X', 'S', 'T', 1, 4, 1, 0, 'R', 'A', 'M', 'P', 0xFF, 0x40, 0, 0, 1, 0, 5};
  std::string error;
  Bytes out;
  EXPECT_FALSE(SnapshotContainer().PutScreenResizing(stackInScreen, 0, screen, out, error));
  EXPECT_NE(error.find("program counter"), std::string::npos) << error;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(RecogniseSnapshot(z80Cut, z80Cut.size()), SnapshotFormat::None);
  ContainerListing listing;
  error.clear();
  EXPECT_FALSE(SnapshotContainer().List(szxCut, ListScope::Catalogue, listing, error));
  EXPECT_NE(error.find("libspectrum"), std::string::npos) << error;
  EXPECT_FALSE(SnapshotContainer().Check(szxCut).empty());
  EXPECT_FALSE(SnapshotContainer().PutScreenResizing(szxCut, 0, screen, out, error));
  EXPECT_TRUE(out.empty());
}

// Both compressions round the same snapshot: listed, read and put back in
// the same compression; a damaged or extended stream is refused.
TEST(Snapshot, CompressedSnapshotsAreReadAndPackedAgain) {
  const ScreenImage screen = testing::PatternScreen(5);
  const ScreenImage edited = testing::RandomScreen(11);
  const Bytes sna = Sna48(screen);
  for (const Compression compression : {Compression::Gzip, Compression::Bzip2}) {
    Bytes packed;
    std::string error;
    ASSERT_TRUE(Pack(sna, compression, packed, error)) << error;
    const Container* container = RecogniseContainerOf(packed, packed.size());
    ASSERT_EQ(container, &CompressedContainer()) << CompressionName(compression);
    EXPECT_EQ(InnerContainerOf(*container, packed), &SnapshotContainer());
    ContainerListing listing;
    ASSERT_TRUE(container->List(packed, ListScope::Catalogue, listing, error)) << error;
    ASSERT_EQ(listing.entries.size(), 1u);
    ScreenImage read{};
    ASSERT_TRUE(container->ReadScreen(packed, listing.entries[0], read, error)) << error;
    EXPECT_EQ(read, screen);
    Bytes after;
    ASSERT_TRUE(container->PutScreenResizing(packed, 0, edited, after, error)) << error;
    EXPECT_EQ(CompressionOf(after), compression);
    Bytes plain;
    ASSERT_TRUE(Unpack(after, compression, plain, error)) << error;
    EXPECT_EQ(ScreenOf(plain, 27), edited);
    ExpectSameMachine(sna, plain, 5, edited, CompressionName(compression));
    EXPECT_TRUE(container->Check(packed).empty());

    Bytes damaged = packed;
    damaged[damaged.size() / 2] ^= 0x55;
    Bytes extended = packed;
    extended.push_back(0);
    for (const Bytes& bad : {damaged, extended}) {
      error.clear();
      EXPECT_FALSE(container->List(bad, ListScope::Catalogue, listing, error));
      EXPECT_FALSE(error.empty());
      EXPECT_FALSE(container->PutScreenResizing(bad, 0, edited, after, error));
    }
    Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    EXPECT_FALSE(container->List(cut, ListScope::Catalogue, listing, error));
  }
}

// Every real snapshot: listed, each screen read, put back through the
// container and read back by libspectrum as the same machine.
TEST(SnapshotCorpus, EverySnapshotIsListedReadAndPutBack) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"sna", "z80", "szx"})
    for (const auto& file : testing::CorpusFiles(folder)) files.push_back(file);
  KELMARIN_REQUIRE_CORPUS(files);
  const ScreenImage edited = testing::RandomScreen(3);
  for (const auto& file : files) {
    const Bytes bytes = testing::ReadBytes(file.string());
    const Container* container =
        RecogniseContainerOf(std::span(bytes).first(std::min(bytes.size(), kContainerProbeBytes)), bytes.size());
    ASSERT_NE(container, nullptr) << file;
    ContainerListing listing;
    std::string error;
    const bool listed = container->List(bytes, ListScope::Catalogue, listing, error);
    if (file.filename() == "libspectrum_sp-2000.sna.gz") {
      // Its stack pointer is inside the ROM: libspectrum refuses it.
      EXPECT_FALSE(listed) << file;
      EXPECT_NE(error.find("libspectrum"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(listed) << file << ": " << error;
    ASSERT_FALSE(listing.entries.empty()) << file;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
      ScreenImage read{};
      ASSERT_TRUE(container->ReadScreen(bytes, listing.entries[i], read, error)) << file << ": " << error;
      Bytes after;
      ASSERT_TRUE(container->PutScreenResizing(bytes, i, edited, after, error)) << file << " #" << i << ": " << error;
      ExpectSameMachine(bytes, after, listing.entries[i].fields.firstSector, edited, file.string());
      EXPECT_EQ(CompressionOf(after), CompressionOf(bytes)) << file;
    }
  }
}

}  // namespace
}  // namespace kelmarin
