// A TR-DOS disk image as a container: the catalogue of track 0, entries
// placed by their first track and sector, and the disk info sector that
// tells an image from any other file.
#include <algorithm>

#include "trd/container.h"
#include "trd/disk.h"

namespace kelmarin {
namespace {

class TrdImageContainer final : public Container {
 public:
  ContainerKind kind() const override { return ContainerKind::TrdImage; }
  std::string_view noun() const override { return "TRD image"; }
  std::string_view shortNoun() const override { return "image"; }
  bool hasTracks() const override { return true; }

  // The disk info sector (track 0, sector 8) holds the TR-DOS id byte 0x10,
  // a known disk type (0x16-0x19), at most 128 files of which no more are
  // deleted, a first free sector 0-15 on track 1 or later and a free-sector
  // count the disk type can hold. The file ends neither before the end of
  // the files its catalogue lists or its first free sector, whichever comes
  // first (an image cut short after its last used sector still counts; a
  // real image's last file may claim sectors past the end of the disk), nor
  // past the larger of the disk's size and its first free sector (an image
  // written with more tracks than its type has still counts).
  bool Recognise(std::span<const std::uint8_t> start, std::uintmax_t fileSize) const override {
    TrdDiskInfo info;
    if (!ReadTrdDiskInfo(start, info) || info.idByte != kTrDosIdByte) return false;
    const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
    if (geometry.cylinders == 0) return false;
    if (info.fileCount > kTrdMaxFiles || info.deletedCount > info.fileCount) return false;
    if (info.firstFreeSector >= kTrdSectorsPerTrack || info.firstFreeTrack == 0) return false;
    if (info.freeSectors > geometry.totalSectors()) return false;
    // The catalogue lies inside the probe.
    const std::span<const std::uint8_t> catalogue = start.first(kTrdFileCatalogueBytes);
    std::uintmax_t lastUsed = kTrdInfoSectorEnd;
    for (std::size_t i = 0, count = CountTrdEntries(catalogue); i < count; ++i) {
      const TrdCatalogueEntry entry = ParseTrdEntry(catalogue.subspan(i * kTrdEntrySize, kTrdEntrySize));
      lastUsed = std::max<std::uintmax_t>(lastUsed, std::uintmax_t(entry.offset()) + entry.sectors * kTrdSectorSize);
    }
    const std::uintmax_t firstFree = std::uintmax_t(info.firstFreeIndex()) * kTrdSectorSize;
    const std::uintmax_t shortest = std::max<std::uintmax_t>(std::min(lastUsed, firstFree), kTrdInfoSectorEnd);
    return fileSize >= shortest && fileSize <= std::max<std::uintmax_t>(firstFree, geometry.imageSize());
  }

  bool List(std::span<const std::uint8_t> bytes, ListScope scope, ContainerListing& listing,
            std::string& /*error*/) const override {
    const std::size_t walked = scope == ListScope::Catalogue ? kTrdFileCatalogueBytes : kTrdCatalogueBytes;
    const std::span<const std::uint8_t> slots = bytes.first(std::min(bytes.size(), walked));
    const std::size_t count = CountTrdEntries(slots);
    listing.entries.clear();
    listing.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const TrdCatalogueEntry entry = ParseTrdEntry(slots.subspan(i * kTrdEntrySize, kTrdEntrySize));
      listing.entries.push_back({entry, static_cast<std::size_t>(entry.offset()), bytes.size(), {}, -1});
    }
    listing.announced = listing.entries.size();
    return true;
  }

  bool PutScreen(std::span<std::uint8_t> bytes, std::size_t index, const ScreenImage& screen,
                 std::string& error) const override {
    return PutScreenIntoTrd(bytes, static_cast<int>(index), screen, error);
  }

  bool AddScreen(std::vector<std::uint8_t>& bytes, std::string_view name, const ScreenImage& screen, std::size_t& index,
                 std::string& error) const override {
    int added = -1;
    if (!AddScreenToTrd(bytes, name, screen, added, error)) return false;
    index = static_cast<std::size_t>(added);
    return true;
  }

  std::vector<std::string> Check(std::span<const std::uint8_t> bytes) const override { return CheckTrdImage(bytes); }
};

}  // namespace

const Container& TrdContainer() {
  static const TrdImageContainer container;
  return container;
}

}  // namespace kelmarin
