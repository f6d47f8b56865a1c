#include "trd/container.h"

#include <algorithm>

#include "trd/scl.h"

namespace kelmarin {

bool IsTrdImage(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  TrdDiskInfo info;
  if (!ReadTrdDiskInfo(start, info) || info.idByte != kTrDosIdByte) return false;
  const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
  if (geometry.cylinders == 0) return false;
  if (info.fileCount > kTrdMaxFiles || info.deletedCount > info.fileCount) return false;
  if (info.firstFreeSector >= kTrdSectorsPerTrack || info.firstFreeTrack == 0) return false;
  if (info.freeSectors > geometry.totalSectors()) return false;
  // The catalogue lies inside the probe. The image must reach the end of the
  // files it lists or its first free sector, whichever comes first (a real
  // image's last file may claim sectors past the end of the disk), and may
  // end right there.
  std::uintmax_t lastUsed = kTrdInfoSectorEnd;
  for (const TrdCatalogueEntry& entry : ReadTrdFileCatalogue(start))
    lastUsed = std::max<std::uintmax_t>(lastUsed, std::uintmax_t(entry.offset()) + entry.sectors * kTrdSectorSize);
  const std::uintmax_t firstFree = std::uintmax_t(info.firstFreeIndex()) * kTrdSectorSize;
  const std::uintmax_t shortest = std::max<std::uintmax_t>(std::min(lastUsed, firstFree), kTrdInfoSectorEnd);
  return fileSize >= shortest && fileSize <= std::max<std::uintmax_t>(firstFree, geometry.imageSize());
}

bool IsSclArchive(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  return HasSclSignature(start) && start.size() > kSclSignature.size() && fileSize > kSclSignature.size();
}

ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  if (IsTrdImage(start, fileSize)) return ContainerKind::TrdImage;
  if (IsSclArchive(start, fileSize)) return ContainerKind::SclArchive;
  return ContainerKind::None;
}

}  // namespace kelmarin
