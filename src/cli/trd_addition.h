// Writing a TR-DOS disk image back after trd add put new files into it.
#pragma once

#include <string>
#include <vector>

#include "files/file_update.h"
#include "files/write.h"

namespace kelmarin::cli {

// Makes path hold after, an image that is before with new files added at its
// first free sector (as AddScreenToTrd adds them). The image is replaced
// whole through a temporary file. When its folder takes no new file, the
// change is made in place in two steps, each synced before the next: first
// the new files' data, which lands in sectors the old catalogue leaves free,
// then the catalogue's and the disk info's sectors, from the first changed
// one to the last, in one write of whole sectors. After either step the image
// is sound: the old one, the old one with data in its free space, or the new
// one. The catalogue and the disk info go together because the image check
// holds the file count and the first free sector to the catalogue; one write
// of whole sectors inside the first 4096 bytes is never cut part way by a
// kill, and a disk that writes whole sectors keeps none half old. A change of
// any other kind is not made in place.
// What the image holds after a failed write, for an honest message.
enum class TrdAdditionState {
  Old,          // as it was
  OldWithData,  // as it was, with new data in its free sectors only
  New,          // the new catalogue (perhaps not yet on the disk)
};
struct TrdAdditionResult {
  WriteResult write;
  TrdAdditionState state = TrdAdditionState::Old;
};
// The in-place steps of such a change, in order: the new files' data, then
// the catalogue's and the disk info's sectors; false, with none, when after
// is not an addition to before that can be made in place.
bool TrdAdditionPatches(ByteSpan before, ByteSpan after, std::vector<FilePatch>& patches);

// The update holds the image's lock; nothing is written, in either way, when
// its check finds the image changed since it was read.
TrdAdditionResult WriteTrdAddition(const std::string& path, const FileUpdate& update, ByteSpan before, ByteSpan after);

}  // namespace kelmarin::cli
