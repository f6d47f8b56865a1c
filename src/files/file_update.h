// One writer at a time on a file that is read, changed and written back, and
// nothing written over a file that changed meanwhile.
//
// A FileUpdate holds an open file description lock (F_OFD_SETLK, a write
// lock on the whole file) from before the file is read until its new bytes
// are in place. Every read-change-write of both programs takes it, so a
// second writer waits for the first and then reads what the first wrote.
// The new bytes are a new file renamed over the path, while the lock is on
// the old one; so a writer that gets the lock looks again at what the path
// names, and when that is a newer file it locks that one instead.
//
// Before the write, Check asks whether the path still names the file that
// was locked, with the size and modification time it had then, and whether
// the bytes the change depends on (Depend) are still its bytes. That catches
// a program that writes without taking the lock.
//
// A file system without these locks (one that answers ENOLCK, EINVAL or
// EOPNOTSUPP, as some network file systems do) leaves the update unlocked:
// it goes ahead, guarded by Check alone, which cannot see a writer that
// changes the file between the check and the rename.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "files/write.h"

namespace kelmarin {

// The refusal of a writer that did not get the lock in time; it follows the
// path in a message.
inline constexpr const char* kFileBusy = "is being changed by another program; nothing was written to it";

// How long Begin waits for another writer's lock: a writer holds it for a
// read, a change in memory and a synced write, milliseconds on a sound disk.
inline constexpr std::chrono::milliseconds kUpdateLockWait{5000};
// For tests: another wait (a zero or negative one restores kUpdateLockWait).
void SetUpdateLockWait(std::chrono::milliseconds wait);

class FileUpdate {
 public:
  enum class Start {
    Locked,
    // Nothing to lock, so the caller's own read or write reports what is
    // wrong: no such file, not a regular file, not open for writing, a file
    // system without locks, or a file this process holds the lock of already
    // (named twice in one run, which the caller refuses by its own rule).
    Unlocked,
    // Another writer held the lock for the whole wait: nothing may be read
    // for a change, nor written.
    Busy,
  };

  FileUpdate() = default;
  ~FileUpdate() { End(); }
  FileUpdate(FileUpdate&& other) noexcept;
  FileUpdate& operator=(FileUpdate&& other) noexcept;
  FileUpdate(const FileUpdate&) = delete;
  FileUpdate& operator=(const FileUpdate&) = delete;

  // Locks the file path names (links followed), waiting for another writer.
  Start Begin(const std::string& path);
  bool locked() const { return locked_; }

  // The bytes, read after Begin, that the change depends on: Check then also
  // asks that the file still holds exactly these (by a 64-bit digest, which
  // any change within one 8-byte word alters for certain and any other with
  // a chance of 2^-64 to miss; kept instead of a copy of a whole image).
  void Depend(std::span<const std::uint8_t> bytes);

  // ok while the file is the one Begin found, as it was then (and holding
  // what Depend was given); stage Changed (ESTALE) when it is not. Always ok
  // when Begin found no file to look at.
  WriteResult Check() const;
  // Check, then ReplaceFile(path, parts); nothing is written when Check fails.
  WriteResult Replace(std::initializer_list<ByteSpan> parts) const;

  // Releases the lock; the destructor does it too.
  void End();

 private:
  std::string path_;
  int fd_ = -1;
  bool locked_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  std::int64_t modifiedNs_ = 0;
  bool depends_ = false;
  std::uint64_t readSize_ = 0;
  std::uint64_t readDigest_ = 0;
};

}  // namespace kelmarin
