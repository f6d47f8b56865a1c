#include "cli/trd_addition.h"

#include <algorithm>
#include <cstddef>

#include "trd/disk.h"

namespace kelmarin::cli {
namespace {

// The span of bytes from the first to the last that differ in [from, to);
// empty when none do.
struct Range {
  std::size_t first = 0;
  std::size_t end = 0;
  bool empty() const { return first == end; }
};

Range Differing(ByteSpan before, ByteSpan after, std::size_t from, std::size_t to) {
  Range range;
  std::size_t i = from;
  while (i < to && before[i] == after[i]) ++i;
  if (i == to) return range;
  std::size_t last = to;
  while (before[last - 1] == after[last - 1]) --last;
  range.first = i;
  range.end = last;
  return range;
}

}  // namespace

bool TrdAdditionPatches(ByteSpan before, ByteSpan after, std::vector<FilePatch>& patches) {
  patches.clear();
  // In place only when the change is an addition as described: the same
  // size, track 0 and the old free space changed, nothing a file of the old
  // catalogue holds.
  TrdDiskInfo info;
  if (before.size() != after.size() || before.size() < kTrdTrackSize || !ReadTrdDiskInfo(before, info)) return false;
  const std::size_t freeStart = static_cast<std::size_t>(info.firstFreeIndex()) * kTrdSectorSize;
  Range catalogue = Differing(before, after, 0, kTrdTrackSize);
  catalogue.first = catalogue.first / kTrdSectorSize * kTrdSectorSize;
  catalogue.end = (catalogue.end + kTrdSectorSize - 1) / kTrdSectorSize * kTrdSectorSize;
  const Range data = Differing(before, after, kTrdTrackSize, after.size());
  if (!data.empty() && data.first < freeStart) return false;
  if (!data.empty()) patches.push_back({data.first, after.subspan(data.first, data.end - data.first)});
  if (!catalogue.empty())
    patches.push_back({catalogue.first, after.subspan(catalogue.first, catalogue.end - catalogue.first)});
  return true;
}

TrdAdditionResult WriteTrdAddition(const std::string& path, const FileUpdate& update, ByteSpan before, ByteSpan after) {
  const WriteResult replaced = update.Replace({after});
  if (replaced.ok() || replaced.stage != WriteStage::Temporary) {
    // After the rename only the folder's sync can fail: the new image stands.
    return {replaced, replaced.stage == WriteStage::Folder ? TrdAdditionState::New : TrdAdditionState::Old};
  }
  std::vector<FilePatch> patches;
  if (!TrdAdditionPatches(before, after, patches)) return {replaced, TrdAdditionState::Old};
  TrdAdditionResult result;
  // Checked again: the failed replacement took a moment.
  result.write = update.Check();
  if (!result.write) return result;
  result.write = PatchFileInPlace(path, before.size(), patches);
  if (result.write.ok() || !result.write.targetChanged) return result;
  const int cataloguePatch = static_cast<int>(patches.size()) - 1;
  const bool catalogueTouched = result.write.failedPatch > cataloguePatch ||
                                (result.write.failedPatch == cataloguePatch && result.write.failedPatchWritten);
  result.state = catalogueTouched ? TrdAdditionState::New : TrdAdditionState::OldWithData;
  return result;
}

}  // namespace kelmarin::cli
