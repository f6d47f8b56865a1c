// Putting a screen into a snapshot, packed or not: a put either refuses,
// saying why, or gives bytes that list the same screens with the new one in
// its place and, read back by libspectrum, the same machine.
#include "support/fuzz.h"
#include "support/seeds.h"
#include "support/snapshot_fixture.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/snapshot.h"

namespace kelmarin::fuzz {

std::vector<Bytes> Seeds() {
  const Bytes z80 = testing::Z80V1(SeedScreen(4));
  Bytes bzip2;
  std::string error;
  Pack(z80, Compression::Bzip2, bzip2, error);
  return {testing::Sna48(SeedScreen(1)), testing::Sna128(0x07, SeedScreen(2), SeedScreen(3)), z80, bzip2};
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  const Container* container = RecogniseContainerOf(bytes.first(std::min(size, kContainerProbeBytes)), size);
  if (container == nullptr ||
      (container->kind() != ContainerKind::Snapshot && container->kind() != ContainerKind::Compressed))
    return 0;
  ContainerListing before;
  std::string error;
  if (!container->List(bytes, ListScope::Catalogue, before, error)) return 0;
  const ScreenImage screen = SeedScreen(static_cast<std::uint8_t>(size));
  for (std::size_t i = 0; i < before.entries.size(); ++i) {
    Bytes out;
    error.clear();
    if (!container->PutScreenResizing(bytes, i, screen, out, error)) {
      FUZZ_CHECK(!error.empty() && out.empty(), "a refused put says why and gives nothing");
      continue;
    }
    const Container* again = RecogniseContainerOf(out, out.size());
    FUZZ_CHECK(again == container, "the result is the same kind of file");
    ContainerListing after;
    FUZZ_CHECK(again->List(out, ListScope::Catalogue, after, error), "the result lists: " + error);
    FUZZ_CHECK(after.entries.size() == before.entries.size(), "the result holds as many screens");
    ScreenImage read{};
    FUZZ_CHECK(again->ReadScreen(out, after.entries[i], read, error) && read == screen,
               "the screen put is the screen read back");
    if (container->kind() == ContainerKind::Snapshot)
      FUZZ_CHECK(SameSnapshotBesideScreen(bytes, out, before.entries[i].fields.firstSector, screen, error),
                 "the machine is the same: " + error);
  }
  return 0;
}
