// The writes kelmarin-cli's trd add and trd put make, on images mutated in
// every byte: a refused write changes nothing, an accepted one changes
// exactly the bytes it means to (the screen's sectors, for add also its
// catalogue entry, the end mark after it and the disk info fields), and an
// image that was sound by CheckTrdImage stays sound. A sound image with room
// for the screen and no C file of its name must take it.
#include "support/fuzz.h"
#include "support/seeds.h"
#include "trd/disk.h"

namespace kelmarin::fuzz {
namespace {

// The entry a selector names, or -1 with the reason; true exactly when found.
struct Found {
  int index = -1;
  std::string error;
};
Found FindEntry(std::span<const TrdCatalogueEntry> entries, std::string_view selector) {
  Found found;
  const bool ok = FindTrdEntry(entries, selector, found.index, found.error);
  FUZZ_CHECK(ok == (found.index >= 0) && ok == found.error.empty(), "a search answers found or why, not both");
  return found;
}

struct Range {
  std::size_t from, to;  // [from, to)
};

void CheckOnlyChanged(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                      std::initializer_list<Range> allowed, const std::string& what) {
  FUZZ_CHECK(before.size() == after.size(), what + ": the image keeps its size");
  for (std::size_t i = FirstDifference(before, after); i < before.size(); i = FirstDifference(before, after, i + 1)) {
    const bool inside = std::any_of(allowed.begin(), allowed.end(), [i](Range r) { return i >= r.from && i < r.to; });
    if (!inside)
      Fail(__FILE__, __LINE__, "only the intended bytes change", what + " changed byte " + std::to_string(i));
  }
}

void CheckAdd(const Bytes& before, const Bytes& after, const std::string& nameText, const ScreenImage& screen,
              const Found& result, bool soundBefore) {
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(before);
  TrdDiskInfo info;
  const bool haveInfo = ReadTrdDiskInfo(before, info);
  if (result.index < 0) {
    FUZZ_CHECK(!result.error.empty(), "a refused add says why");
    FUZZ_CHECK(before == after, "a refused add (" + result.error + ") changes nothing");
    std::array<std::uint8_t, 8> name;
    name.fill(' ');
    std::copy_n(nameText.begin(), std::min<std::size_t>(nameText.size(), 8), name.begin());
    const bool nameTaken = std::any_of(entries.begin(), entries.end(), [&](const TrdCatalogueEntry& e) {
      return !IsDeletedTrdEntry(e) && e.type == 'C' && e.name == name;
    });
    const bool nameUsable = name[0] != 0 && name[0] != 1 && nameText.find_last_not_of(' ') != std::string::npos;
    FUZZ_CHECK(!(soundBefore && info.freeSectors >= 27 && entries.size() < 128 && nameUsable && !nameTaken),
               "a sound image with room takes the screen, yet: " + result.error);
    return;
  }
  FUZZ_CHECK(result.error.empty() && haveInfo && std::size_t(result.index) == entries.size(),
             "an added screen is the next catalogue entry");
  const std::size_t offset = std::size_t(info.firstFreeIndex()) * 256;
  const std::size_t slot = entries.size() * 16;
  // Writing an addition in place relies on this: the new data lies past track
  // 0 in sectors no old entry holds, so writing it first leaves the old image.
  FUZZ_CHECK(offset >= 4096, "an added screen lies past track 0");
  for (const TrdCatalogueEntry& e : entries)
    FUZZ_CHECK(std::size_t(e.firstTrack * 16 + e.firstSector + e.sectors) * 256 <= offset,
               "an added screen lies in sectors no old entry holds");
  CheckOnlyChanged(before, after,
                   {{offset, offset + kScreenSize},
                    {slot, std::min<std::size_t>(slot + 17, 2048)},
                    {2048 + 0xE1, 2048 + 0xE3},
                    {2048 + 0xE4, 2048 + 0xE7}},
                   "trd add");
  FUZZ_CHECK(std::equal(screen.begin(), screen.end(), after.begin() + std::ptrdiff_t(offset)),
             "the screen lies at the first free sector");
  const std::uint8_t* e = after.data() + slot;
  for (std::size_t i = 0; i < 8; ++i)
    FUZZ_CHECK(e[i] == (i < nameText.size() ? static_cast<std::uint8_t>(nameText[i]) : ' '),
               "the entry's name is the text's first 8 bytes, blanks after");
  FUZZ_CHECK(e[8] == 'C' && e[9] == 0 && e[10] == 0x40 && e[11] == 0 && e[12] == 0x1B && e[13] == 27 &&
                 e[14] == info.firstFreeSector && e[15] == info.firstFreeTrack,
             "the entry is a 27-sector C file at 16384, 6912 bytes, at the old first free sector: " +
                 Hex(std::span(e, 16)));
  if (slot + 16 < 2048) FUZZ_CHECK(after[slot + 16] == 0, "the catalogue ends after the new entry");
  TrdDiskInfo now;
  ReadTrdDiskInfo(after, now);
  FUZZ_CHECK(now.firstFreeIndex() == info.firstFreeIndex() + 27 && now.firstFreeSector < 16 &&
                 now.fileCount == info.fileCount + 1 && now.freeSectors == info.freeSectors - 27,
             "the disk info moves the free space on by 27 sectors and counts the file");
}

void CheckPut(const Bytes& before, const Bytes& after, int index, const ScreenImage& screen, const std::string& error,
              bool soundBefore) {
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(before);
  const bool known = index >= 0 && std::size_t(index) < entries.size();
  if (!error.empty()) {
    FUZZ_CHECK(before == after, "a refused put (" + error + ") changes nothing");
    if (soundBefore && known) {
      const TrdCatalogueEntry& e = entries[std::size_t(index)];
      FUZZ_CHECK(IsDeletedTrdEntry(e) || e.sectors < 27,
                 "a sound image takes a screen over an entry that holds one, yet: " + error);
    }
    return;
  }
  FUZZ_CHECK(known, "put succeeds only for an entry of the catalogue");
  const TrdCatalogueEntry& e = entries[std::size_t(index)];
  FUZZ_CHECK(!IsDeletedTrdEntry(e) && e.sectors >= 27 && e.firstTrack != 0,
             "put writes only over an entry that holds a screen");
  const std::size_t offset = std::size_t(e.offset());
  CheckOnlyChanged(before, after, {{offset, offset + kScreenSize}}, "trd put");
  FUZZ_CHECK(ReadTrdEntryScreen(after, e) == screen, "the entry's screen is the one put");
}

}  // namespace

std::vector<Bytes> Seeds() {
  const Bytes image = EncodeTrdImage(SmallTrdImage(SeedScreen(11)));
  std::vector<Bytes> seeds;
  // add "title", put over "pic", put over #2 (too small), add "pic" twice.
  for (const Bytes& steps : {Bytes{0, 5, 't', 'i', 't', 'l', 'e', 1}, Bytes{1, 0, 3, 'p', 'i', 'c', 2},
                             Bytes{1, 1, 3, 3}, Bytes{0, 3, 'p', 'i', 'c', 4, 0, 3, 'p', 'i', 'c', 5}}) {
    Bytes seed;
    AppendBlock(seed, steps);
    seed.insert(seed.end(), image.begin(), image.end());
    seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  // The steps come first, as a block of their own, so that mutating them
  // leaves the image where it was.
  const auto stepBytes = input.take(input.u8() % 40);
  Bytes image = DecodeTrdImage(input);
  Input steps(stepBytes.data(), stepBytes.size());
  for (int n = 0; n < 3 && !steps.empty(); ++n) {
    const bool add = steps.pick(2) == 0;
    const Bytes before = image;
    const bool soundBefore = CheckTrdImage(before).empty();
    if (add) {
      const std::string name = steps.text(12);
      const ScreenImage screen = SeedScreen(steps.u8());
      Found result;
      const bool added = AddScreenToTrd(image, name, screen, result.index, result.error);
      FUZZ_CHECK(added == (result.index >= 0) && added == result.error.empty(), "an add answers done or why, not both");
      CheckAdd(before, image, name, screen, result, soundBefore);
    } else {
      int index = -1;
      std::string error;
      if (steps.flag()) {
        index = int(steps.u8()) - 1;
      } else {
        // The command line names the entry; FindTrdEntry picks it.
        const Found match = FindEntry(ReadTrdFileCatalogue(image), steps.text(12));
        index = match.index;
        error = match.error;
      }
      const ScreenImage screen = SeedScreen(steps.u8());
      if (index >= 0 || error.empty()) {
        const bool put = PutScreenIntoTrd(image, index, screen, error);
        FUZZ_CHECK(put == error.empty(), "a put answers done or why, not both");
      }
      CheckPut(before, image, index, screen, error, soundBefore);
    }
    if (soundBefore) {
      const std::vector<std::string> problems = CheckTrdImage(image);
      FUZZ_CHECK(problems.empty(), "a sound image stays sound, yet: " + problems.front());
    }
  }
  return 0;
}
