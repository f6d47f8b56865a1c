#include "trd/container.h"

#include "trd/scl.h"

namespace kelmarin {

ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize) {
  TrdDiskInfo info;
  const bool trdId = ReadTrdDiskInfo(start, info) && info.idByte == kTrDosIdByte;
  const TrdDiskGeometry geometry = TrdGeometryForType(info.diskType);
  if (trdId && geometry.cylinders != 0 && geometry.imageSize() == fileSize) return ContainerKind::TrdImage;
  if (HasSclSignature(start) && start.size() > kSclSignature.size()) return ContainerKind::SclArchive;
  return trdId ? ContainerKind::TrdImage : ContainerKind::None;
}

}  // namespace kelmarin
