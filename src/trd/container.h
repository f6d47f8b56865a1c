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
// kContainerProbeBytes; fileSize is the whole file's size. Each answer is a
// firm yes or no from several fields and the size, never from one byte.
//
// A TRD image is asked first (IsTrdImage): a disk whose first file is named
// "SINCLAIR" also begins with an archive's signature, and its disk info
// sector tells it apart. An SCL archive (IsSclArchive) begins with
// "SINCLAIR" and its entry count. Whether all the headers the count
// announces follow is not asked: an archive cut short inside them is still
// an archive, listed as far as it goes (read as a disk catalogue it would
// show only nonsense rows).
ContainerKind RecogniseContainer(std::span<const std::uint8_t> start, std::uintmax_t fileSize);

// The disk info sector (track 0, sector 8) holds the TR-DOS id byte 0x10, a
// known disk type (0x16-0x19), at most 128 files of which no more are
// deleted, a first free sector 0-15 on track 1 or later and a free-sector
// count the disk type can hold; and the file ends neither before the end of
// the files its catalogue lists or its first free sector, whichever comes
// first (an image cut short after its last used sector still counts) nor past the larger of the disk's size and its
// first free sector (an image written with more tracks than its type has
// still counts).
bool IsTrdImage(std::span<const std::uint8_t> start, std::uintmax_t fileSize);
bool IsSclArchive(std::span<const std::uint8_t> start, std::uintmax_t fileSize);


}  // namespace kelmarin
