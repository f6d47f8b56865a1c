#include "trd/container.h"

#include "trd/scl.h"

namespace kelmarin {

ContainerKind RecogniseContainer(std::span<const std::uint8_t> start) {
  if (HasSclSignature(start) && start.size() > kSclSignature.size()) return ContainerKind::SclArchive;
  TrdDiskInfo info;
  if (ReadTrdDiskInfo(start, info) && info.idByte == kTrDosIdByte) return ContainerKind::TrdImage;
  return ContainerKind::None;
}

}  // namespace kelmarin
