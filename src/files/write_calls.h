// The system calls by which the program changes files, behind one narrow
// seam. Every call that creates, writes, syncs, closes, re-modes or renames a
// file on the way to replacing or patching one goes through these wrappers,
// and each wrapper first asks the fault hook. A test sets the hook to make the
// Nth call fail with an errno of its choice (ENOSPC, EDQUOT, EFBIG, EIO, ...)
// or to end the process right there, as a kill would (the hook calls _exit in
// a forked child, so no clean-up runs). Without a hook the wrappers are the
// bare system calls.
//
// A writer that orders the steps its own way, such as one that replaces a
// batch of files and syncs each folder once, builds on the steps of
// files/write.h (BeginReplacement, FinishReplacement, CommitReplacement,
// SyncFolder) or, at the lowest level, on these wrappers; either way the
// fault tests reach every one of its calls. The hook is process-wide and not
// guarded for threads: tests set it while nothing else writes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kelmarin::writecalls {

enum class WriteCall {
  Create,         // a new file, exclusively (O_CREAT | O_EXCL)
  OpenForUpdate,  // an existing file for writing, never emptied
  OpenFolder,     // a folder, to sync its entries
  Write,
  Sync,  // fsync of a file or a folder, or syncfs of a whole file system
  Close,
  ChangeMode,  // fchmod of a new file to its predecessor's mode
  Rename,
};

std::string_view WriteCallName(WriteCall call);

// Returns 0 to let the call go ahead, or an errno value for it to fail with
// (the call is then not made). An empty hook lets every call through.
using WriteFaultHook = std::function<int(WriteCall)>;
void SetWriteFaultHook(WriteFaultHook hook);

// Each returns what its system call returns (-1 with errno on failure).
// Interrupted calls (EINTR) are retried inside.
int CreateExclusive(const char* path, mode_t mode);
int OpenForUpdate(const char* path);
int OpenFolder(const char* path);
int Sync(int fd);
// syncfs: every file of the file system holding fd, written to the disk.
int SyncFileSystem(int fd);
int Close(int fd);
int ChangeMode(int fd, mode_t mode);
int Rename(const char* from, const char* to);

// Writes all of size bytes at offset, one pwrite call after another until
// done; each call is one point for the hook. On failure errno says why and
// written (when given) holds the bytes that did reach the file.
bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset, std::size_t* written = nullptr);

}  // namespace kelmarin::writecalls
