// Writing many result files at once, each still replaced whole or not at
// all, with one flush to disk for the whole batch instead of one per file.
//
// A batch goes through four steps:
//   1. each file's bytes are written to a new temporary file beside its
//      target (the target is not touched);
//   2. the file system of each folder is synchronised once (syncfs), which
//      makes the data of every temporary file durable;
//   3. each temporary file is renamed over its target;
//   4. each folder is synchronised once, which makes the new names durable.
// Why every target is old or new after a crash at any point: until its
// rename, a target still holds all of its old bytes, since nothing but the
// rename touches it. A rename replaces a name atomically, and it can only
// reach the disk after step 2 has made the data it points to durable; so a
// name that survives a crash names either the old file or the complete new
// one. A crash leaves at worst temporary files of the batch behind.
// Why no temporary file remains after a failure the program survives: a
// failed write, close or rename removes that file's temporary file, and a
// failed step 2 removes every temporary file of the batch before any rename
// (the targets all keep their old bytes and each is reported).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kelmarin::cli {

// The system calls a batch makes, replaceable so that a test can make any
// one of them fail, or stop the batch there as a kill would.
struct BatchSystem {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd)> close;
  std::function<int(int fd)> syncfs;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
};

// The real calls.
const BatchSystem& RealBatchSystem();

class BatchWriter {
 public:
  // What is reported for a file that was not written: its own tag and why.
  using FailureReport = std::function<void(std::size_t tag, const std::string& reason)>;

  explicit BatchWriter(const BatchSystem& system = RealBatchSystem()) : system_(system) {}
  // Removes the temporary files of a batch not committed (none normally).
  ~BatchWriter();
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Step 1 for one file: target (a regular file or none, not a link) gets
  // bytes at the commit; mode is the mode bits the new file takes, or -1 for
  // those a new file gets. false, with reason, when the temporary file cannot
  // be made or written (nothing is left of it then); the caller may then try
  // the file on its own.
  bool Add(std::size_t tag, const std::string& target, std::span<const std::uint8_t> bytes, int mode,
           std::string& reason);
  std::size_t pending() const { return pending_.size(); }
  std::size_t pendingBytes() const { return pendingBytes_; }
  // Steps 2 to 4; each file that fails is reported against its tag.
  // Returns how many files were put in place.
  std::size_t Commit(const FailureReport& report);

 private:
  struct Pending {
    std::size_t tag;
    std::string temporary;
    std::string target;
    std::string folder;
  };
  void RemoveTemporary(const std::string& temporary);

  const BatchSystem& system_;
  std::vector<Pending> pending_;
  std::size_t pendingBytes_ = 0;
  std::uint64_t nameState_ = 0;
};

}  // namespace kelmarin::cli
