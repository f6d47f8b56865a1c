// The document record: which file the current screen belongs to, where it
// came from, and the disk-image locations the browser and Save share.
#pragma once

#include <cstdint>
#include <string>

#include "files/formats.h"

namespace kelmarin {

// An entry of a TRD image, an SCL archive or a tape.
struct TrdEntryLocation {
  std::string imagePath;
  // The byte position of the entry's data in the file: for a TRD image first
  // track * 4096 + first sector * 256; -1 for none.
  std::int32_t offset = -1;
  // The entry's length in sectors as its catalogue entry gives it, so that
  // Save can refuse an entry too small to hold a screen; -1 when not known.
  int sectorCount = -1;
  // For an entry of an SCL archive: its index among the archive's headers and
  // the archive's size when it was listed, so that Save can tell an archive
  // that has changed since; both -1 for an entry of a TRD image.
  int sclIndex = -1;
  std::int64_t sclSize = -1;
  // For an entry of a tape: its index among the tape's entries and the
  // tape's size when it was listed; both -1 otherwise.
  int tapeIndex = -1;
  std::int64_t tapeSize = -1;

  // For an entry of a container that is not sectors of a disk (a snapshot,
  // a compressed file): its index in the container's listing, the file's
  // size when it was listed, and the kind Save writes it back as; -1 and
  // None for the others.
  int containerIndex = -1;
  std::int64_t containerSize = -1;
  SourceKind containerKind = SourceKind::None;

  bool inScl() const { return sclIndex >= 0; }
  bool inTape() const { return tapeIndex >= 0; }
  bool inContainer() const { return containerIndex >= 0; }
};

struct DocumentRecord {
  std::string CurrentFileName;
  SourceKind sourceKind = SourceKind::None;
  std::string TrdImagePath;
  TrdEntryLocation TrdSourceEntry;
};

}  // namespace kelmarin
