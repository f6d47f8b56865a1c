// The document record: which file the current screen belongs to, where it
// came from, and the disk-image locations the browser and Save share.
#pragma once

#include <cstdint>
#include <string>

namespace kelmarin {

enum class SourceKind : int { None = -1, PlainFile = 1, TrdEntry = 2, HobetaFile = 4 };

struct TrdEntryLocation {
  std::string imagePath;
  std::int32_t offset = -1;  // first track * 4096 + first sector * 256; -1 for none
  // The entry's length in sectors as its catalogue entry gives it, so that
  // Save can refuse an entry too small to hold a screen; -1 when not known.
  int sectorCount = -1;
};

struct DocumentRecord {
  std::string CurrentFileName;
  SourceKind sourceKind = SourceKind::None;
  std::string TrdImagePath;
  TrdEntryLocation TrdSourceEntry;
};

}  // namespace kelmarin
