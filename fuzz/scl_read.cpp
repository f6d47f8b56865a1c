// The SCL reader: the headers, where each file's data begins, the checksum,
// the archive check, a screen put over an entry or added as a new file, and
// an entry's screen, which must be the bytes of its own data area (zeros past
// the data or the file).
#include <numeric>

#include "support/fuzz.h"
#include "support/seeds.h"
#include "trd/container.h"
#include "trd/scl.h"

namespace kelmarin::fuzz {

// A disk image the size its disk type gives, which a first file named
// "SINCLAIR" does not make an archive.
std::vector<Bytes> Seeds() {
  const Bytes archive = SmallSclArchive(SeedScreen(9));
  // The second seed is the first without its last 300 bytes, which starts the fuzzer on archives
  // that end early.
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

  // The headers as far as they go, also of an archive cut inside them.
  SclArchive present;
  const std::size_t declared = ReadSclHeadersPresent(bytes, present);
  const std::size_t whole = size > 9 ? std::min(count, (size - 9) / 14) : 0;
  FUZZ_CHECK(declared == (signature && size > 8 ? count : 0), "the count is the archive's ninth byte");
  FUZZ_CHECK(present.entries.size() == (signature ? whole : 0) && present.dataOffsets.size() == present.entries.size(),
             "every whole header is read, up to the count");
  FUZZ_CHECK(
      (RecogniseContainer(bytes.first(std::min(size, kContainerProbeBytes)), size) == ContainerKind::SclArchive) ==
          (signature && size > 8 && !TrdContainer().Recognise(bytes.first(std::min(size, kContainerProbeBytes)), size)),
      "an archive is recognised by its signature and count, unless it is a disk image");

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
    const std::uint32_t stored =
        data[offset] | (data[offset + 1] << 8) | (data[offset + 2] << 16) | (std::uint32_t(data[offset + 3]) << 24);
    FUZZ_CHECK(archive.storedChecksum == stored && archive.trailingBytes == size - offset - 4,
               "the stored checksum is four bytes, low first");
  }

  const std::vector<std::string> problems = CheckSclArchive(bytes, archive);
  if (problems.empty()) {
    FUZZ_CHECK(size == offset + 4 && archive.storedChecksum == sum, "a sound archive ends with its right checksum");
    for (const TrdCatalogueEntry& e : archive.entries)
      FUZZ_CHECK((e.length + 255) / 256 <= e.sectors, "every file of a sound archive fits its sectors");
  }

  // A screen put into an entry (the first few, and one past the last): only
  // its bytes and the checksum change, and the sum is then right; a refusal
  // changes nothing.
  const ScreenImage put = SeedScreen(static_cast<std::uint8_t>(size));
  for (std::size_t i = 0; i <= count; i = i + 1 < 4 ? i + 1 : std::max(i + 1, count)) {
    Bytes copy(data, data + size);
    const SclPutResult result = PutScreenIntoScl(copy, i, put);
    if (result.refusal != SclPutRefusal::None) {
      FUZZ_CHECK(!result.error.empty() && std::equal(copy.begin(), copy.end(), data), "a refused put changes nothing");
      continue;
    }
    FUZZ_CHECK(i < count && archive.entries[i].sectors >= 27 && archive.checksumPresent,
               "a put needs room for the screen and the sum");
    FUZZ_CHECK(result.dataOffset == archive.dataOffsets[i] && result.checksumOffset == offset,
               "the put lands on the entry");
    for (std::size_t k = 0; k < size; ++k) {
      const bool inEntry = k >= result.dataOffset && k < result.dataOffset + kScreenSize;
      const bool inSum = k >= offset && k < offset + 4;
      if (!inEntry && !inSum) FUZZ_CHECK(copy[k] == data[k], "a put changes only the entry and the checksum");
      if (inEntry) FUZZ_CHECK(copy[k] == put[k - result.dataOffset], "the entry holds the screen");
    }
    const std::uint32_t newSum = std::accumulate(copy.begin(), copy.begin() + std::ptrdiff_t(offset), std::uint32_t{0});
    const std::uint32_t stored =
        copy[offset] | (copy[offset + 1] << 8) | (copy[offset + 2] << 16) | (std::uint32_t(copy[offset + 3]) << 24);
    FUZZ_CHECK(stored == newSum, "the new checksum sums the bytes before it");
  }

  // A screen added as a new file: refused with nothing changed, or the old
  // headers, data and trailing bytes in their places around the new ones,
  // one more in the count and the sum right.
  {
    Bytes copy(data, data + size);
    std::size_t index = 999;
    std::string why;
    if (!AddScreenToScl(copy, "FUZZ", put, index, why)) {
      FUZZ_CHECK(!why.empty() && index == 999 && std::equal(copy.begin(), copy.end(), data, data + size),
                 "a refused addition changes nothing");
    } else {
      const std::size_t headersEnd = 9 + count * 14;
      const std::size_t added = 14 + std::size_t(kScreenSectors) * 256;
      FUZZ_CHECK(archive.checksumPresent && count < 255 && index == count && copy.size() == size + added,
                 "an addition needs the whole archive and room in its count");
      FUZZ_CHECK(copy[8] == count + 1 && std::equal(data + 9, data + headersEnd, copy.begin() + 9) &&
                     std::equal(data + headersEnd, data + offset, copy.begin() + std::ptrdiff_t(headersEnd + 14)) &&
                     std::equal(put.begin(), put.end(), copy.begin() + std::ptrdiff_t(offset + 14)) &&
                     std::equal(data + offset + 4, data + size, copy.begin() + std::ptrdiff_t(offset + added + 4)),
                 "an addition keeps every old byte in its place around the new header and data");
      SclArchive grown;
      FUZZ_CHECK(ReadSclArchive(copy, grown, why) && grown.entries.size() == count + 1 &&
                     grown.storedChecksum == grown.computedChecksum,
                 "the grown archive reads back with its sum right");
    }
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
