// Writing many result files at once, each still replaced whole or not at
// all, with one flush to disk for the whole batch instead of one per file.
//
// A batch goes through four steps, built on the steps of files/write.h and
// so on the system-call seam of files/write_calls.h:
//   1. each file's bytes are written to a new temporary file beside its
//      target and the temporary file is closed (the target is not touched);
//   2. the file system of each folder is synchronised once (syncfs), which
//      makes the data of every temporary file of the batch durable;
//   3. each temporary file is renamed over its target, unless the target
//      was read for the change and another program has changed it since;
//   4. each folder is synchronised once, which makes the new names durable.
//
// Why every target is old or new after a crash or a kill at any point: until
// its rename, a target holds all of its old bytes, since nothing but the
// rename touches it. A rename replaces a name atomically, and no rename is
// made before step 2 has made the data of every temporary file durable; so a
// name that survives a crash names either the old file or the complete new
// one. A crash leaves at worst temporary files of the batch behind.
//
// Why no temporary file remains after a failure the program survives: a
// failed write, mode change, close or rename removes that file's temporary
// file; a failed step 2 removes every temporary file on that file system
// before any of them is renamed (those targets keep their old bytes and each
// is reported). A failed step 4 is reported for each file of the folder as
// written but not known to be on the disk.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/file_update.h"
#include "files/write.h"

namespace kelmarin {

class BatchWriter {
 public:
  // A file that was not put in place, or whose folder could not be synced:
  // its tag and what happened.
  using FailureReport = std::function<void(std::size_t tag, const WriteResult& result)>;

  BatchWriter() = default;
  // Removes the temporary files of a batch not committed.
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Step 1 for one file: path gets the parts at the commit. On failure nothing
  // is left of it and the result says why (the caller reports it). A file
  // read and changed comes with its update, which keeps its lock until the
  // commit and is checked right before the rename: a file changed meanwhile
  // keeps the other program's bytes and is reported (stage Changed).
  WriteResult Add(std::size_t tag, const std::string& path, std::span<const ByteSpan> parts, FileUpdate update = {});
  std::size_t pending() const { return pending_.size(); }
  // How many of the pending files hold a lock, each an open descriptor.
  std::size_t pendingUpdates() const { return pendingUpdates_; }
  std::size_t pendingBytes() const { return pendingBytes_; }
  // Steps 2 to 4; each file that fails is reported against its tag.
  void Commit(const FailureReport& report);

 private:
  struct Entry {
    std::size_t tag;
    PendingReplacement replacement;
    FileUpdate update;
  };
  std::vector<Entry> pending_;
  std::size_t pendingBytes_ = 0;
  std::size_t pendingUpdates_ = 0;
};

}  // namespace kelmarin
