// The TRD readers: the disk info sector, the catalogue (the 128-file one and
// the browser's whole track 0), the image check, finding entries, and taking
// an entry's screen out, both in memory and through the editor's browser.
// Every entry read must be the 16 bytes at its place, and every screen taken
// out must be the image's bytes from the entry's track and sector, zeros past
// the end of the image.

#include "editor/browser.h"
#include "support/fresh_editor.h"
#include "support/fuzz.h"
#include "support/seeds.h"
#include "support/temp_dir.h"
#include "trd/container.h"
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

// The number of whole 16-byte entries before the first that starts with 0,
// counted over at most limit bytes.
std::size_t ReferenceCount(std::span<const std::uint8_t> image, std::size_t limit) {
  std::size_t n = 0;
  while ((n + 1) * 16 <= std::min(image.size(), limit) && image[n * 16] != 0) ++n;
  return n;
}

void CheckEntryBytes(const TrdCatalogueEntry& e, std::span<const std::uint8_t> b, std::size_t index) {
  const std::string where = "entry #" + std::to_string(index) + ": " + Hex(b.subspan(0, 16));
  FUZZ_CHECK(std::equal(e.name.begin(), e.name.end(), b.begin()), where);
  FUZZ_CHECK(e.type == b[8] && e.start == b[9] + 256 * b[10] && e.length == b[11] + 256 * b[12], where);
  FUZZ_CHECK(e.sectors == b[13] && e.firstSector == b[14] && e.firstTrack == b[15], where);
}

void CheckScreenAt(const ScreenImage& screen, std::span<const std::uint8_t> image, std::size_t offset,
                   const std::string& what) {
  ScreenImage expected{};
  if (offset < image.size())
    std::copy_n(image.begin() + std::ptrdiff_t(offset), std::min(kScreenSize, image.size() - offset), expected.begin());
  if (screen == expected) return;
  const std::size_t i = FirstDifference(screen, expected);
  Fail(__FILE__, __LINE__, "screen byte matches the image",
       what + ": byte " + std::to_string(i) + " is " + std::to_string(screen[i]) + ", the image's byte " +
           std::to_string(offset + i) + " gives " + std::to_string(expected[i]) + " (image of " +
           std::to_string(image.size()) + " bytes)");
}

}  // namespace

std::vector<Bytes> Seeds() {
  const Bytes image = SmallTrdImage(SeedScreen(7));
  Bytes raw{0};
  raw.insert(raw.end(), image.begin(), image.begin() + 4096 + 7000);  // cut inside the screen
  Bytes browse = EncodeTrdImage(image);
  return {browse, raw};
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  const bool screensOnly = input.flag();
  const int row = input.u8();
  const Bytes image = DecodeTrdImage(input);

  TrdDiskInfo info;
  info.label[0] = 0xEE;
  const bool haveInfo = ReadTrdDiskInfo(image, info);
  FUZZ_CHECK(haveInfo == (image.size() >= 2304), "the disk info sector is read when the image holds it");
  if (haveInfo) {
    const std::uint8_t* s = image.data() + 2048;
    FUZZ_CHECK(info.firstFreeSector == s[0xE1] && info.firstFreeTrack == s[0xE2] && info.diskType == s[0xE3] &&
                   info.fileCount == s[0xE4] && info.freeSectors == s[0xE5] + 256 * s[0xE6] && info.idByte == s[0xE7] &&
                   info.deletedCount == s[0xF4] && std::equal(info.label.begin(), info.label.end(), s + 0xF5),
               "the disk info fields are the sector's bytes");
  } else {
    FUZZ_CHECK(info.label[0] == 0xEE, "a short image leaves the disk info untouched");
  }

  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(image);
  FUZZ_CHECK(entries.size() == ReferenceCount(image, 2048), "the catalogue ends at the first zero entry");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    CheckEntryBytes(entries[i], std::span(image).subspan(i * 16, 16), i);
    CheckScreenAt(ReadTrdEntryScreen(image, entries[i]), image, std::size_t(entries[i].offset()),
                  "entry #" + std::to_string(i));
  }
  const std::vector<TrdCatalogueEntry> track0 =
      ReadTrdCatalogue(std::span(image).first(std::min<std::size_t>(image.size(), 4096)));
  FUZZ_CHECK(track0.size() == ReferenceCount(image, 4096), "track 0 holds up to 256 entries");

  // The container's listings are those two walks, and its screens the same bytes.
  ContainerListing catalogue;
  ContainerListing slots;
  std::string listError;
  FUZZ_CHECK(TrdContainer().List(image, ListScope::Catalogue, catalogue, listError) && listError.empty(),
             "a disk image always lists");
  TrdContainer().List(image, ListScope::AllSlots, slots, listError);
  FUZZ_CHECK(catalogue.entries.size() == entries.size() && slots.entries.size() == track0.size(),
             "the container lists the catalogue, or every slot of track 0");
  for (std::size_t i = 0; i < catalogue.entries.size(); ++i)
    CheckScreenAt(ReadEntryScreen(image, catalogue.entries[i]), image, std::size_t(entries[i].offset()),
                  "listed entry #" + std::to_string(i));

  // Recognised only with every disk info field one a disk can have, and a size that fits.
  const std::size_t probe = std::min(image.size(), kContainerProbeBytes);
  if (RecogniseContainer(std::span(image).first(probe), image.size()) == ContainerKind::TrdImage) {
    const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
    FUZZ_CHECK(haveInfo && info.idByte == 0x10 && geometry.cylinders != 0 && info.fileCount <= 128 &&
                   info.deletedCount <= info.fileCount && info.firstFreeSector < 16 && info.firstFreeTrack != 0 &&
                   info.freeSectors <= geometry.totalSectors(),
               "a recognised disk image has a sound disk info sector");
    FUZZ_CHECK(image.size() <= std::max<std::size_t>(geometry.imageSize(), std::size_t(info.firstFreeIndex()) * 256),
               "a recognised disk image is no longer than its disk or its used sectors");
  }

  // A sound image has every entry inside it, off track 0, and counted.
  const std::vector<std::string> problems = CheckTrdImage(image);
  if (problems.empty()) {
    const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
    FUZZ_CHECK(haveInfo && info.idByte == 0x10 && geometry.cylinders != 0 && image.size() == geometry.imageSize(),
               "a sound image is a TR-DOS disk of its type's size");
    FUZZ_CHECK(info.fileCount == entries.size(), "a sound image counts its files");
    FUZZ_CHECK(info.firstFreeTrack != 0 && info.firstFreeSector < 16 &&
                   info.firstFreeIndex() + info.freeSectors == geometry.totalSectors(),
               "a sound image's free space runs from its first free sector to the end");
    for (const TrdCatalogueEntry& e : entries)
      FUZZ_CHECK(e.firstTrack != 0 && e.firstSector < 16 &&
                     std::size_t(e.offset()) + std::size_t(e.sectors) * 256 <= image.size() &&
                     e.firstTrack * 16 + e.firstSector + e.sectors <= info.firstFreeIndex() &&
                     (e.length + 255) / 256 <= e.sectors,
                 "every entry of a sound image lies inside it, before the free space");
  }
  for (const std::string& problem : problems) FUZZ_CHECK(!problem.empty(), "a problem is a sentence");

  // Finding: by index always; by name and type, an entry of that name and type.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(FindEntry(entries, "#" + std::to_string(i)).index == int(i), "#N finds entry N");
    const TrdCatalogueEntry& e = entries[i];
    if (IsDeletedTrdEntry(e) || e.type == 0) continue;
    std::string name = TrdEntryNameBytes(e);
    const Found match = FindEntry(entries, name + "." + static_cast<char>(e.type));
    if (match.index >= 0) {
      const TrdCatalogueEntry& found = entries[std::size_t(match.index)];
      while (!name.empty() && name.back() == ' ') name.pop_back();
      std::string foundName = TrdEntryNameBytes(found);
      while (!foundName.empty() && foundName.back() == ' ') foundName.pop_back();
      FUZZ_CHECK(!IsDeletedTrdEntry(found) && (foundName == name || foundName == name + "." + char(e.type)),
                 "a name finds an entry of that name");
    } else {
      FUZZ_CHECK(!match.error.empty(), "a failed search says why");
    }
  }
  FUZZ_CHECK(FindEntry(entries, "#" + std::to_string(entries.size())).index == -1, "#N past the end finds nothing");

  // The browser: drop the image on the list, preview a row, take it.
  const std::string path = TempPath("read.trd");
  PutFile(path, image);
  Editor& editor = FreshEditor();
  kelmarin::testing::FakeToolkit toolkit;
  toolkit.checked[ControlId::ScreensOnlyCheck] = screensOnly;
  DropTrdImage(editor, toolkit, path);
  std::vector<std::size_t> listed;
  for (std::size_t i = 0; i < track0.size(); ++i)
    if (!screensOnly || track0[i].length == 6912) listed.push_back(i);
  FUZZ_CHECK(toolkit.rows.size() == listed.size() && std::size_t(editor.trdListEntryCount) == listed.size(),
             "the list shows every entry of track 0, or those of 6912 bytes");
  for (std::size_t r = 0; r < listed.size(); ++r)
    FUZZ_CHECK(toolkit.rows[r][4] == std::to_string(track0[listed[r]].firstTrack) &&
                   toolkit.rows[r][5] == std::to_string(track0[listed[r]].firstSector),
               "a row shows its entry's track and sector");
  PreviewTrdEntry(editor, toolkit, row);
  TakeTrdEntry(editor, toolkit);
  if (std::size_t(row) < listed.size()) {
    const TrdCatalogueEntry& e = track0[listed[std::size_t(row)]];
    CheckScreenAt(editor.screens.current(), image, std::size_t(e.offset()), "row " + std::to_string(row));
    FUZZ_CHECK(editor.document.sourceKind == SourceKind::TrdEntry &&
                   editor.document.TrdSourceEntry.offset == e.offset() &&
                   editor.document.TrdSourceEntry.sectorCount == e.sectors &&
                   editor.document.TrdSourceEntry.imagePath == path,
               "a taken entry is the document's source");
  } else {
    FUZZ_CHECK(editor.document.sourceKind == SourceKind::None && editor.screens.current() == ScreenImage{},
               "a row past the list takes nothing");
  }
  return 0;
}
