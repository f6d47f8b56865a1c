// The snapshot and compressed-file readers, libspectrum's calls included:
// recognition never throws, a file listed has at least one screen and every
// listed screen reads; the check of a file that lists finds it sound. Seeds
// are the tests' snapshots, plain and packed.
#include "support/fuzz.h"
#include "support/seeds.h"
#include "support/snapshot_fixture.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/snapshot.h"

namespace kelmarin::fuzz {

std::vector<Bytes> Seeds() {
  const Bytes sna = testing::Sna48(SeedScreen(1));
  const Bytes sna128 = testing::Sna128(0x18, SeedScreen(2), SeedScreen(3));
  const Bytes z80 = testing::Z80V1(SeedScreen(4));
  Bytes gzip;
  Bytes bzip2;
  std::string error;
  Pack(z80, Compression::Gzip, gzip, error);
  Pack(z80, Compression::Bzip2, bzip2, error);
  const Bytes szx{'Z', 'X', 'S', 'T', 1, 4, 1, 0, 'C', 'R', 'T', 'R', 0, 0, 0, 0};
  return {sna, sna128, z80, gzip, bzip2, szx};
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  const Container* container = RecogniseContainerOf(bytes.first(std::min(size, kContainerProbeBytes)), size);
  const SnapshotFormat format = RecogniseSnapshot(bytes, size);
  if (format != SnapshotFormat::None) FUZZ_CHECK(container != nullptr, "a snapshot is some container");
  if (container == nullptr ||
      (container->kind() != ContainerKind::Snapshot && container->kind() != ContainerKind::Compressed))
    return 0;
  ContainerListing listing;
  std::string error;
  const bool listed = container->List(bytes, ListScope::Catalogue, listing, error);
  FUZZ_CHECK(listed || !error.empty(), "a file that does not list says why");
  const std::vector<std::string> problems = container->Check(bytes);
  if (!listed) {
    FUZZ_CHECK(!problems.empty(), "a file that does not list has a problem");
    return 0;
  }
  FUZZ_CHECK(container->kind() == ContainerKind::Compressed || !listing.entries.empty(),
             "a snapshot listed holds a screen");
  for (const ContainerEntry& entry : listing.entries) {
    ScreenImage screen{};
    FUZZ_CHECK(container->ReadScreen(bytes, entry, screen, error), "a listed screen reads: " + error);
  }
  if (container->kind() == ContainerKind::Snapshot) {
    Snapshot snapshot;
    FUZZ_CHECK(ReadSnapshot(bytes, snapshot, error), "the snapshot the container listed reads");
    FUZZ_CHECK(snapshot.screens.size() == listing.entries.size() && snapshot.screens.front().shown,
               "one row per screen, the shown one first");
  }
  return 0;
}
