// Telling the two containers of TR-DOS files apart from the first bytes of a
// file and its size: an SCL archive and a TRD disk image. Open, the command
// line and the list of the "TRD" tab ask this before they list a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "trd/disk.h"

namespace kelmarin {

enum class ContainerKind { None, TrdImage, SclArchive };

// How many of a file's first bytes RecogniseContainer looks at: up to the end
// of a disk image's info sector.
inline constexpr std::size_t kContainerProbeBytes = kTrdInfoSectorEnd;

// start holds the file's first bytes, as many as it has up to
// kContainerProbeBytes; fileSize is the whole file's size.
//
// An SCL archive begins with "SINCLAIR" and its entry count. Whether all the
// headers the count announces follow is not asked: an archive cut short
// inside them is still an archive, listed as far as it goes (read as a disk
// catalogue it would show only nonsense rows).
// A TRD image holds a disk info sector (track 0, sector 8) whose TR-DOS id
// byte is 0x10. A disk whose first file is named "SINCLAIR" also begins with
// the signature; it is taken as a disk when its info sector also gives a
// known disk type whose size is the file's size, which an archive's bytes at
// those places almost never are.
ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize);

}  // namespace kelmarin
