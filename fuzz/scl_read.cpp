// The SCL reader: the headers, where each file's data begins, the checksum,
// the archive check, and an entry's screen, which must be the bytes of its
// own data area (zeros past the data or the file).
#include <numeric>

#include "support/fuzz.h"
#include "support/seeds.h"
#include "trd/scl.h"

namespace kelmarin::fuzz {

std::vector<Bytes> Seeds() {
  const Bytes archive = SmallSclArchive(SeedScreen(9));
  Bytes shortened(archive.begin(), archive.end() - 300);
  return {archive, shortened};
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  const std::span<const std::uint8_t> bytes(data, size);
  SclArchive archive;
  std::string error;
  const bool read = ReadSclArchive(bytes, archive, error);
  const bool signature = size >= 8 && std::equal(bytes.begin(), bytes.begin() + 8, "SINCLAIR");
  const std::size_t count = size > 8 ? bytes[8] : 0;
  const bool headersPresent = size >= 9 + count * 14;
  FUZZ_CHECK(read == (signature && size >= 9 && headersPresent), "an archive is read when its headers are there");
  if (!read) {
    FUZZ_CHECK(!error.empty() && archive.entries.empty(), "a refused archive says why and holds nothing");
    return 0;
  }
  FUZZ_CHECK(archive.entries.size() == count && archive.dataOffsets.size() == count, "one entry per header");
  std::size_t offset = 9 + count * 14;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* h = data + 9 + i * 14;
    const TrdCatalogueEntry& e = archive.entries[i];
    FUZZ_CHECK(std::equal(e.name.begin(), e.name.end(), h) && e.type == h[8] && e.start == h[9] + 256 * h[10] &&
                   e.length == h[11] + 256 * h[12] && e.sectors == h[13] && e.firstSector == 0 && e.firstTrack == 0,
               "entry #" + std::to_string(i) + " is its 14-byte header: " + Hex(std::span(h, 14)));
    FUZZ_CHECK(archive.dataOffsets[i] == offset, "each file's data follows the one before");
    offset += std::size_t(h[13]) * 256;
  }
  FUZZ_CHECK(archive.dataEnd == offset, "the checksum follows the last file's data");
  const std::uint32_t sum = std::accumulate(data, data + std::min(offset, size), std::uint32_t{0});
  FUZZ_CHECK(archive.computedChecksum == sum, "the checksum sums the bytes before it");
  FUZZ_CHECK(archive.checksumPresent == (size >= offset + 4), "the checksum is read when it is there");
  if (archive.checksumPresent) {
    const std::uint32_t stored = data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) |
                                 (std::uint32_t(data[offset + 3]) << 24);
    FUZZ_CHECK(archive.storedChecksum == stored && archive.trailingBytes == size - offset - 4,
               "the stored checksum is four bytes, low first");
  }

  const std::vector<std::string> problems = CheckSclArchive(bytes, archive);
  if (problems.empty()) {
    FUZZ_CHECK(size == offset + 4 && archive.storedChecksum == sum, "a sound archive ends with its right checksum");
    for (const TrdCatalogueEntry& e : archive.entries)
      FUZZ_CHECK((e.length + 255) / 256 <= e.sectors, "every file of a sound archive fits its sectors");
  }

  for (std::size_t i = 0; i <= count; ++i) {
    const ScreenImage screen = ReadSclEntryScreen(bytes, archive, i);
    // The entry's data, cut at the end of the data area or of the file.
    ScreenImage expected{};
    const std::size_t from = i < count ? archive.dataOffsets[i] : offset;
    const std::size_t end = std::min(offset, size);
    if (i < count && from < end) std::copy_n(data + from, std::min(kScreenSize, end - from), expected.begin());
    FUZZ_CHECK(screen == expected, "entry #" + std::to_string(i) + " screen byte " +
                                       std::to_string(FirstDifference(screen, expected)) + " is not the archive's");
  }
  return 0;
}
