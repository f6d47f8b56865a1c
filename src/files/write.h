// Writing files so that a failure or a kill never leaves one half written.
//
// A whole file is replaced through a temporary file beside it: the new bytes
// are written and synced there, the temporary file takes the old file's mode
// and is renamed over it, and the folder is synced so that the new name
// survives a power cut. Until the rename the old file stands untouched; after
// it the new one does. A failure before the rename removes the temporary
// file; a kill leaves at most that temporary file and never a mixed target.
// A temporary file's name holds its maker's process id and start time
// (".kelmarin-PID-START-XXXXXXXX.tmp"), and the first write of a process into
// a folder removes those there whose maker has ended.
//
// Bytes inside an existing file are changed in place only by PatchFileInPlace,
// for changes that are sound after every step (a new file added to a disk
// image: its data in free space first, then the catalogue). Nothing here
// rewrites a whole file where it stands: when the folder takes no new file,
// ReplaceFile fails and says so.
//
// Symbolic links are followed, also a last link whose target does not exist
// yet: the file written is the one the link names, its temporary file goes in
// that file's folder, and the link itself stays as it was.
//
// Every system call that changes the file system goes through
// files/write_calls.h, where tests inject faults. A writer that replaces many
// files and syncs each folder once uses the four steps below in its own order:
// BeginReplacement and FinishReplacement for each file (FinishReplacement
// syncs its data), then CommitReplacement for each, then SyncFolder once per
// folder; AbandonReplacement on the way out of any failure. A file's data must
// be synced before its rename, or a crash can leave the new name on an empty
// file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace kelmarin {

using ByteSpan = std::span<const std::uint8_t>;

// Where a write stopped.
enum class WriteStage {
  None,
  Target,     // the path names nothing that may be written: a folder, a device,
              // a write-protected file, a missing folder, a loop of links
  Changed,    // the file is no longer as the caller read it (in-place patches)
  Temporary,  // the folder took no new file: no permission, no free inode or block
  Data,       // writing, syncing or closing the new bytes
  Rename,     // renaming the temporary file over the target
  Folder,     // syncing the folder after the rename: the target holds the new bytes
};

struct WriteResult {
  int error = 0;  // errno of the failure; 0 when everything went through
  WriteStage stage = WriteStage::None;
  // Whether the target's bytes changed although the write failed (a folder
  // that could not be synced, a patch that stopped part way).
  bool targetChanged = false;
  // For PatchFileInPlace: the patch that failed, and whether any of its
  // bytes reached the file (its sync failed, or it was written in part).
  int failedPatch = -1;
  bool failedPatchWritten = false;
  bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
};

// The file a write to path lands on, symbolic links followed.
struct WriteTarget {
  std::string path;
  std::string folder;  // "." for a bare name
  bool exists = false;
  mode_t mode = 0;  // permission bits of an existing file
};

// Follows path's links (at most 40) to the file a write would change; fails
// (stage Target) for a folder, a device or other non-regular file, a file this
// process may not write to, and a loop of links.
WriteResult ResolveWriteTarget(const std::string& path, WriteTarget& target);

// A replacement under way.
struct PendingReplacement {
  WriteTarget target;
  std::string temporary;  // empty once renamed or removed
  int fd = -1;            // open until FinishReplacement
};

// Resolves the target, creates a temporary file in its folder, writes the
// parts into it and gives it the old file's mode. On failure nothing is left.
WriteResult BeginReplacement(const std::string& path, std::span<const ByteSpan> parts, PendingReplacement& pending);
// Syncs and closes the temporary file.
WriteResult FinishReplacement(PendingReplacement& pending);
// Renames the finished temporary file over the target.
WriteResult CommitReplacement(PendingReplacement& pending);
// Syncs a folder's entries, so that names renamed into it stay.
WriteResult SyncFolder(const std::string& folder);
// Closes and removes a temporary file that was not renamed; safe to call twice.
void AbandonReplacement(PendingReplacement& pending);

// Makes path hold exactly the parts, one after another: the four steps in
// order, with one sync of the file and one of its folder. On failure before
// the rename, path is untouched and no temporary file is left.
WriteResult ReplaceFile(const std::string& path, std::initializer_list<ByteSpan> parts);

struct FilePatch {
  std::uint64_t offset = 0;
  ByteSpan bytes;
};

// Writes each patch over bytes of the existing file, syncing after each before
// the next begins, so a failure or a kill leaves a prefix of the patches done.
// The file must be a regular file of exactly expectedSize bytes (as the caller
// read it), and every patch must lie inside it: the file never grows, and so
// never runs out of space half way. Only for changes whose every prefix is a
// sound file.
WriteResult PatchFileInPlace(const std::string& path, std::uint64_t expectedSize, std::span<const FilePatch> patches);

}  // namespace kelmarin
