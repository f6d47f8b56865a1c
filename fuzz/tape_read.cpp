// The tape walker and the tape container: blocks that tile the file from
// its start, entries whose data lies inside their blocks, and a screen put
// into an entry that changes only its payload and its check byte.
#include "support/fuzz.h"
#include "support/seeds.h"
#include "support/tape_fixture.h"
#include "trd/container.h"
#include "trd/tape_blocks.h"
#include "trd/tape_container.h"

namespace kelmarin::fuzz {

std::vector<Bytes> Seeds() {
  const ScreenImage screen = SeedScreen(4);
  Bytes tap;
  test::AppendTapBlock(tap, test::BlockData(0, test::HeaderPayload(3, "pic", kScreenSize, 16384)));
  test::AppendTapBlock(tap, test::BlockData(0xFF, screen));
  Bytes tzx = test::TzxStart();
  test::AppendTzxRaw(tzx, 0x30, {2, 'h', 'i'});
  test::AppendTzxWithLength(tzx, 0x18, 12);
  test::AppendTzxStandard(tzx, test::BlockData(0, test::HeaderPayload(3, "pic", kScreenSize, 16384)));
  test::AppendTzxTurbo(tzx, test::BlockData(0xFF, screen));
  test::AppendTzxPureData(tzx, test::BlockData(0xFF, screen, 3));
  test::AppendTzxScreenInfo(tzx, "x", screen);
  return {tap, tzx, Bytes(tzx.begin(), tzx.end() - 700)};
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  const TapeFormat format = RecogniseTape(bytes, size);
  // Read as either format, whatever it is recognised as.
  for (const TapeFormat as : {TapeFormat::Tap, TapeFormat::Tzx}) {
    TapeWalk walk;
    const bool whole = WalkTape(bytes, as, walk);
    FUZZ_CHECK(whole == walk.complete() && (whole ? walk.end == size : walk.end <= size && !walk.problem.empty()),
               "a walk ends at the file's end or says where it stopped");
    std::size_t at = as == TapeFormat::Tzx ? kTzxHeaderSize : 0;
    for (const TapeBlock& block : walk.blocks) {
      FUZZ_CHECK(block.offset == at && block.size > 0 && block.size <= size - at, "blocks tile the file");
      FUZZ_CHECK(block.dataLength == 0 || (block.dataOffset > block.offset &&
                                           block.dataOffset + block.dataLength <= block.offset + block.size),
                 "a block's data lies inside it");
      at += block.size;
    }
    if (!walk.blocks.empty() || whole) FUZZ_CHECK(at == walk.end, "the walk ends after its last block");
    for (const ContainerEntry& entry : TapeEntries(bytes, walk)) {
      FUZZ_CHECK(entry.dataOffset <= entry.dataEnd && entry.dataEnd <= size, "an entry's data is in the file");
      FUZZ_CHECK(entry.blockNumber >= 0 && static_cast<std::size_t>(entry.blockNumber) < walk.blocks.size(),
                 "an entry names its block");
    }
    TapeProblems(bytes, walk);
  }
  if (format == TapeFormat::None) return 0;

  ContainerListing listing;
  std::string error;
  TapeContainer().List(bytes, ListScope::Catalogue, listing, error);
  const ScreenImage screen = SeedScreen(7);
  for (std::size_t i = 0; i < std::min<std::size_t>(listing.entries.size(), 3); ++i) {
    const ContainerEntry& entry = listing.entries[i];
    Bytes changed(bytes.begin(), bytes.end());
    const bool put = TapeContainer().PutScreen(changed, i, screen, error);
    FUZZ_CHECK(put == (entry.dataEnd - entry.dataOffset >= kScreenSize), "a screen goes into an entry that holds one");
    if (!put) {
      FUZZ_CHECK(std::equal(changed.begin(), changed.end(), bytes.begin()), "a refused put changes nothing");
      continue;
    }
    FUZZ_CHECK(ReadEntryScreen(changed, entry) == screen, "the entry reads back as the screen put");
    std::size_t changedOutside = 0;
    for (std::size_t at = 0; at < size; ++at)
      if (changed[at] != bytes[at] && (at < entry.dataOffset || at >= entry.dataOffset + kScreenSize)) ++changedOutside;
    FUZZ_CHECK(changedOutside <= 1, "only the payload and the check byte change");
    ContainerListing again;
    TapeContainer().List(changed, ListScope::Catalogue, again, error);
    FUZZ_CHECK(again.entries.size() == listing.entries.size(), "a put leaves the tape's entries as they were");
  }
  return 0;
}
