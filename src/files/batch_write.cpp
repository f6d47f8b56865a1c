#include "files/batch_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

#include "files/write_calls.h"

namespace kelmarin {
namespace {

namespace calls = writecalls;

WriteResult Failed(WriteStage stage, int error) {
  WriteResult result;
  result.error = error != 0 ? error : EIO;
  result.stage = stage;
  result.targetChanged = stage == WriteStage::Folder;
  return result;
}

}  // namespace

BatchWriter::~BatchWriter() {
  for (Entry& entry : pending_) AbandonReplacement(entry.replacement);
}

WriteResult BatchWriter::Add(std::size_t tag, const std::string& path, std::span<const ByteSpan> parts,
                             FileUpdate update) {
  Entry entry{tag, {}, std::move(update)};
  WriteResult result = BeginReplacement(path, parts, entry.replacement);
  if (!result) return result;
  // Closed now, not synced: the batch is synced as a whole at the commit, and
  // thousands of files must not stay open meanwhile.
  const int fd = entry.replacement.fd;
  entry.replacement.fd = -1;
  if (calls::Close(fd) != 0) {
    result = Failed(WriteStage::Data, errno);
    AbandonReplacement(entry.replacement);
    return result;
  }
  for (ByteSpan part : parts) pendingBytes_ += part.size();
  if (entry.update.locked()) ++pendingUpdates_;
  pending_.push_back(std::move(entry));
  return {};
}

void BatchWriter::Commit(const FailureReport& report) {
  std::vector<Entry> batch;
  batch.swap(pending_);
  pendingBytes_ = 0;
  pendingUpdates_ = 0;
  if (batch.empty()) return;

  // Step 2: the data of every temporary file to the disk, once per file
  // system; a folder whose file system could not be synced keeps its failure.
  std::map<std::string, WriteResult> unsynced;
  std::set<dev_t> synced;
  std::set<std::string> seen;
  for (const Entry& entry : batch) {
    const std::string& folder = entry.replacement.target.folder;
    if (!seen.insert(folder).second) continue;
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0 && synced.count(status.st_dev) != 0) continue;
    const int fd = calls::OpenFolder(folder.c_str());
    if (fd < 0) {
      unsynced[folder] = Failed(WriteStage::Data, errno);
      continue;
    }
    // A file system that cannot be synced (EINVAL) has still taken the bytes.
    const bool ok = calls::SyncFileSystem(fd) == 0 || errno == EINVAL;
    int error = errno;
    const bool closed = calls::Close(fd) == 0;
    if (ok && !closed) error = errno;
    if (ok && closed) synced.insert(status.st_dev);
    else unsynced[folder] = Failed(WriteStage::Data, error);
  }
  // Every temporary file of a failed sync goes before anything is renamed.
  for (Entry& entry : batch) {
    const auto failed = unsynced.find(entry.replacement.target.folder);
    if (failed == unsynced.end()) continue;
    AbandonReplacement(entry.replacement);
    report(entry.tag, failed->second);
  }

  // Step 3: each file into place.
  std::map<std::string, std::vector<std::size_t>> renamed;  // folder -> tags
  for (Entry& entry : batch) {
    if (entry.replacement.temporary.empty()) continue;  // abandoned above
    WriteResult result = entry.update.Check();
    if (!result) {
      AbandonReplacement(entry.replacement);
      report(entry.tag, result);
      continue;
    }
    result = CommitReplacement(entry.replacement);
    entry.update.End();
    if (!result) {
      report(entry.tag, result);
      continue;
    }
    renamed[entry.replacement.target.folder].push_back(entry.tag);
  }

  // Step 4: the new names to the disk, once per folder.
  for (const auto& [folder, tags] : renamed) {
    const WriteResult result = SyncFolder(folder);
    if (result) continue;
    for (const std::size_t tag : tags) report(tag, result);
  }
}

}  // namespace kelmarin
