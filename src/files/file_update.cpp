#include "files/file_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace kelmarin {
namespace {

std::atomic<std::int64_t> lockWaitMs{kUpdateLockWait.count()};

// The files this process holds the lock of. Locks of two open file
// descriptions conflict even within one process, so a second Begin on such
// a file would wait for itself. A forked child starts with none: the locks
// it inherits belong to its parent's updates.
std::mutex heldMutex;

std::set<std::pair<dev_t, ino_t>>& Held() {
  static pid_t owner = -1;
  static std::set<std::pair<dev_t, ino_t>> held;
  if (owner != ::getpid()) {
    owner = ::getpid();
    held.clear();
  }
  return held;
}

std::int64_t ModifiedNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however the file grows
  return lock;
}

enum class LockOutcome { Locked, Unsupported, Busy };

// Tries the lock until the deadline, more slowly as the wait goes on: a
// waiter that polls every few milliseconds takes the lock soon after its
// holder lets it go, and costs nothing meanwhile.
LockOutcome LockUntil(int fd, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return LockOutcome::Locked;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return LockOutcome::Unsupported;
    if (std::chrono::steady_clock::now() >= deadline) return LockOutcome::Busy;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(32));
  }
}

// A digest of bytes fed in pieces whose sizes are multiples of 8 but the
// last. Each step is a bijection of the state for a given word, so a change
// in one word always changes the result.
class Digest {
 public:
  void Add(const std::uint8_t* bytes, std::size_t size) {
    for (; size >= 8; bytes += 8, size -= 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes, 8);
      Step(word);
    }
    if (size > 0) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes, size);
      Step(word ^ (std::uint64_t{size} << 56));
    }
  }
  std::uint64_t value() const { return state_; }

 private:
  void Step(std::uint64_t word) {
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ull;
    state_ ^= state_ >> 29;
  }
  std::uint64_t state_ = 0x243F6A8885A308D3ull;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

WriteResult Stale() {
  WriteResult result;
  result.error = ESTALE;
  result.stage = WriteStage::Changed;
  return result;
}

}  // namespace

void SetUpdateLockWait(std::chrono::milliseconds wait) {
  lockWaitMs = wait.count() > 0 ? wait.count() : kUpdateLockWait.count();
}

FileUpdate::FileUpdate(FileUpdate&& other) noexcept { *this = std::move(other); }

FileUpdate& FileUpdate::operator=(FileUpdate&& other) noexcept {
  if (this == &other) return *this;
  End();
  path_ = std::move(other.path_);
  fd_ = std::exchange(other.fd_, -1);
  locked_ = std::exchange(other.locked_, false);
  device_ = other.device_;
  inode_ = other.inode_;
  size_ = other.size_;
  modifiedNs_ = other.modifiedNs_;
  depends_ = std::exchange(other.depends_, false);
  readSize_ = other.readSize_;
  readDigest_ = other.readDigest_;
  return *this;
}

FileUpdate::Start FileUpdate::Begin(const std::string& path) {
  End();
  path_ = path;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs.load());
  // Each turn ends with the lock of the file the path names, or finds that a
  // writer renamed a newer file over it meanwhile and tries that one.
  for (;;) {
    // O_NONBLOCK: a named pipe must not wait for a writer.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    bool writable = fd >= 0;
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Start::Unlocked;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Start::Unlocked;
    }
    {
      std::lock_guard<std::mutex> guard(heldMutex);
      if (Held().count({st.st_dev, st.st_ino}) != 0) writable = false;
    }
    const LockOutcome outcome = writable ? LockUntil(fd, deadline) : LockOutcome::Unsupported;
    if (outcome == LockOutcome::Busy) {
      ::close(fd);
      return Start::Busy;
    }
    struct stat named {};
    if (outcome == LockOutcome::Locked && ::stat(path.c_str(), &named) == 0 && !SameFile(named, st)) {
      ::close(fd);  // releases the lock of the file that was replaced
      continue;
    }
    // Looked at again now that no writer can be part way through it.
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return Start::Unlocked;
    }
    fd_ = fd;
    locked_ = outcome == LockOutcome::Locked;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    size_ = st.st_size;
    modifiedNs_ = ModifiedNs(st);
    if (locked_) {
      std::lock_guard<std::mutex> guard(heldMutex);
      Held().insert({device_, inode_});
    }
    return locked_ ? Start::Locked : Start::Unlocked;
  }
}

void FileUpdate::Depend(std::span<const std::uint8_t> bytes) {
  Digest digest;
  digest.Add(bytes.data(), bytes.size());
  readSize_ = bytes.size();
  readDigest_ = digest.value();
  depends_ = true;
}

WriteResult FileUpdate::Check() const {
  if (fd_ < 0) return {};
  struct stat named {};
  struct stat now {};
  if (::stat(path_.c_str(), &named) != 0 || ::fstat(fd_, &now) != 0) return Stale();
  if (named.st_dev != device_ || named.st_ino != inode_ || now.st_size != size_ || ModifiedNs(now) != modifiedNs_)
    return Stale();
  if (!depends_) return {};
  if (static_cast<std::uint64_t>(now.st_size) != readSize_) return Stale();
  // The bytes themselves, for a writer that kept the size and the time. Each
  // piece but the last is filled whole, as the digest takes them.
  std::uint8_t buffer[65536];
  Digest digest;
  std::uint64_t at = 0;
  while (at < readSize_) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, readSize_ - at));
    std::size_t filled = 0;
    while (filled < piece) {
      const ssize_t got = ::pread(fd_, buffer + filled, piece - filled, static_cast<off_t>(at + filled));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return Stale();
      filled += static_cast<std::size_t>(got);
    }
    digest.Add(buffer, piece);
    at += piece;
  }
  return digest.value() == readDigest_ ? WriteResult{} : Stale();
}

WriteResult FileUpdate::Replace(std::initializer_list<ByteSpan> parts) const {
  const WriteResult checked = Check();
  if (!checked) return checked;
  return ReplaceFile(path_, parts);
}

void FileUpdate::End() {
  if (fd_ < 0) return;
  if (locked_) {
    std::lock_guard<std::mutex> guard(heldMutex);
    Held().erase({device_, inode_});
  }
  // Closing the last descriptor of the open file description releases its lock.
  ::close(fd_);
  fd_ = -1;
  locked_ = false;
  depends_ = false;
}

}  // namespace kelmarin
