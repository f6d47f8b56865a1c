#include "files/write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "files/write_calls.h"

namespace kelmarin {
namespace {

namespace fs = std::filesystem;
namespace calls = writecalls;

constexpr int kMaxLinkHops = 40;  // as the kernel allows in one path

WriteResult Failure(WriteStage stage, int error, bool changed = false) {
  WriteResult result;
  // An errno of 0 becomes EIO, so that a failure does not carry "no error".
  result.error = error != 0 ? error : EIO;
  result.stage = stage;
  result.targetChanged = changed;
  return result;
}

// The text of a symbolic link; false with errno when it cannot be read.
bool ReadLink(const std::string& path, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (got < 0) return false;
    // readlink cuts a long text without saying so, so a result that fills the buffer may be
    // incomplete: a 256-byte text is read again with 512.
    if (static_cast<std::size_t>(got) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(got));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// A process's start time in clock ticks after boot, field 22 of
// /proc/PID/stat; -1 when there is no such process or no /proc. With the
// process id it names one process: an id used again later starts later.
long long StartTimeOf(const std::string& pid) {
  const int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buffer[1024];
  const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (got <= 0) return -1;
  const std::string text(buffer, static_cast<std::size_t>(got));
  // The command name in parentheses may hold blanks and parentheses itself.
  std::size_t at = text.rfind(')');
  if (at == std::string::npos) return -1;
  for (int field = 2; field < 22 && at != std::string::npos; ++field) at = text.find(' ', at + 1);
  if (at == std::string::npos) return -1;
  return std::strtoll(text.c_str() + at + 1, nullptr, 10);
}

// What this process has to know about its temporary files: "PID-START-",
// who made them, so that a later run can tell whether their maker still
// lives (empty without /proc), and the folders swept already. Made again in
// a forked child, which is another process with files of its own.
struct TemporaryOwner {
  pid_t pid = -1;
  std::string tag;
  std::set<std::string> swept;
};

std::mutex ownerMutex;

TemporaryOwner& Owner() {
  static TemporaryOwner owner;
  if (owner.pid != ::getpid()) {
    owner = {};
    owner.pid = ::getpid();
    const std::string pid = std::to_string(owner.pid);
    const long long start = StartTimeOf(pid);
    if (start >= 0) owner.tag = pid + "-" + std::to_string(start) + "-";
  }
  return owner;
}

constexpr std::string_view kTemporaryPrefix = ".kelmarin-";
constexpr std::string_view kTemporarySuffix = ".tmp";

bool AllOf(std::string_view text, const char* alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == std::string_view::npos;
}

// Whether name is a temporary file of ours whose maker has ended (killed
// before it could remove it): ".kelmarin-PID-START-XXXXXXXX.tmp".
bool IsOrphanedTemporary(std::string_view name) {
  if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() || !name.starts_with(kTemporaryPrefix) ||
      !name.ends_with(kTemporarySuffix))
    return false;
  name = name.substr(kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
  const std::size_t first = name.find('-');
  const std::size_t second = first == std::string_view::npos ? first : name.find('-', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view pid = name.substr(0, first);
  const std::string_view start = name.substr(first + 1, second - first - 1);
  if (!AllOf(pid, "0123456789") || !AllOf(start, "0123456789") || pid.size() > 10 || start.size() > 20 ||
      !AllOf(name.substr(second + 1), "0123456789abcdef") || name.size() - second - 1 != 8)
    return false;
  return std::to_string(StartTimeOf(std::string(pid))) != start;
}

// Removes the temporary files a killed run of either program left in the
// folder: only names of ours, only regular files of this user, only when
// their maker is gone. Once per folder and process, before its first write
// there. Without /proc nobody's liveness can be told, and nothing is removed.
void RemoveOrphanedTemporaries(const std::string& folder) {
  {
    std::lock_guard<std::mutex> guard(ownerMutex);
    TemporaryOwner& owner = Owner();
    if (owner.tag.empty() || !owner.swept.insert(folder).second) return;
  }
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsOrphanedTemporary(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    ::unlinkat(folderFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

// A fresh name beside the target; the creation is exclusive, so no file that
// exists is ever reused.
int CreateTemporary(const std::string& folder, std::string& created) {
  RemoveOrphanedTemporaries(folder);
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 32; ++attempt) {
    std::string name(kTemporaryPrefix);
    {
      std::lock_guard<std::mutex> guard(ownerMutex);
      name += Owner().tag;
    }
    for (unsigned value = random(), k = 0; k < 8; ++k, value >>= 4) name += kHex[value & 15];
    name += kTemporarySuffix;
    created = (fs::path(folder) / name).string();
    const int fd = calls::CreateExclusive(created.c_str(), 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A device that cannot be synced (EINVAL) has still taken the bytes.
bool Synced(int fd) { return calls::Sync(fd) == 0 || errno == EINVAL; }

}  // namespace

WriteResult ResolveWriteTarget(const std::string& path, WriteTarget& target) {
  if (path.empty()) return Failure(WriteStage::Target, ENOENT);
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno != ENOENT) return Failure(WriteStage::Target, errno);
      // Nothing there yet: the file is made under this name; a missing
      // folder shows when the temporary file cannot be made.
      target = {current, FolderOf(current), false, 0};
      return {};
    }
    if (S_ISLNK(st.st_mode)) {
      // Forty links are followed and a forty-first is refused, which also ends a loop of links.
      if (hops == kMaxLinkHops) return Failure(WriteStage::Target, ELOOP);
      std::string link;
      if (!ReadLink(current, link)) return Failure(WriteStage::Target, errno);
      const fs::path next(link);
      // A relative link counts from the folder that holds it: /a/l with the text b/x leads to
      // /a/b/x.
      current = next.is_absolute() ? link : (fs::path(FolderOf(current)) / next).string();
      continue;
    }
    if (S_ISDIR(st.st_mode)) return Failure(WriteStage::Target, EISDIR);
    if (!S_ISREG(st.st_mode)) return Failure(WriteStage::Target, EINVAL);
    // A file we may not write to is not replaced behind its back, though the
    // folder would let the rename through.
    if (::access(current.c_str(), W_OK) != 0) return Failure(WriteStage::Target, errno);
    target = {current, FolderOf(current), true, static_cast<mode_t>(st.st_mode & 07777)};
    return {};
  }
}

WriteResult BeginReplacement(const std::string& path, std::span<const ByteSpan> parts, PendingReplacement& pending) {
  pending = {};
  WriteResult result = ResolveWriteTarget(path, pending.target);
  if (!result) return result;
  pending.fd = CreateTemporary(pending.target.folder, pending.temporary);
  if (pending.fd < 0) {
    const int error = errno;
    // No file was made under this name, so it must not stay for AbandonReplacement to unlink.
    pending.temporary.clear();
    return Failure(WriteStage::Temporary, error);
  }
  // The parts are laid end to end: a 17-byte header goes to 0 and the screen after it to 17.
  std::uint64_t offset = 0;
  for (ByteSpan part : parts) {
    if (!calls::WriteAllAt(pending.fd, part.data(), part.size(), offset)) {
      // errno is taken before the cleanup, whose close and unlink may overwrite it.
      result = Failure(WriteStage::Data, errno);
      AbandonReplacement(pending);
      return result;
    }
    offset += part.size();
  }
  if (pending.target.exists && calls::ChangeMode(pending.fd, pending.target.mode) != 0) {
    result = Failure(WriteStage::Data, errno);
    AbandonReplacement(pending);
    return result;
  }
  return {};
}

WriteResult FinishReplacement(PendingReplacement& pending) {
  if (pending.fd < 0) return Failure(WriteStage::Data, EBADF);
  const bool synced = Synced(pending.fd);
  int error = errno;
  const int fd = pending.fd;
  // Cleared whatever the close returns, so that AbandonReplacement does not close the descriptor a
  // second time.
  pending.fd = -1;
  const bool closed = calls::Close(fd) == 0;
  if (synced && !closed) error = errno;
  if (synced && closed) return {};
  WriteResult result = Failure(WriteStage::Data, error);
  AbandonReplacement(pending);
  return result;
}

WriteResult CommitReplacement(PendingReplacement& pending) {
  // An open descriptor means FinishReplacement has not run; the rename must wait until the data is
  // synced.
  if (pending.temporary.empty() || pending.fd >= 0) return Failure(WriteStage::Rename, EBADF);
  if (calls::Rename(pending.temporary.c_str(), pending.target.path.c_str()) != 0) {
    WriteResult result = Failure(WriteStage::Rename, errno);
    AbandonReplacement(pending);
    return result;
  }
  pending.temporary.clear();
  return {};
}

WriteResult SyncFolder(const std::string& folder) {
  const int fd = calls::OpenFolder(folder.c_str());
  // The rename is already done when ReplaceFile gets here, so these failures say the target
  // changed.
  if (fd < 0) return Failure(WriteStage::Folder, errno, true);
  const bool synced = Synced(fd);
  int error = errno;
  const bool closed = calls::Close(fd) == 0;
  if (synced && !closed) error = errno;
  if (synced && closed) return {};
  return Failure(WriteStage::Folder, error, true);
}

void AbandonReplacement(PendingReplacement& pending) {
  if (pending.fd >= 0) {
    ::close(pending.fd);
    pending.fd = -1;
  }
  if (!pending.temporary.empty()) {
    ::unlink(pending.temporary.c_str());
    pending.temporary.clear();
  }
}

WriteResult ReplaceFile(const std::string& path, std::initializer_list<ByteSpan> parts) {
  PendingReplacement pending;
  WriteResult result = BeginReplacement(path, std::span<const ByteSpan>(parts.begin(), parts.size()), pending);
  // A failed step has already dropped the temporary file, so the later steps are simply skipped.
  if (result) result = FinishReplacement(pending);
  if (result) result = CommitReplacement(pending);
  if (result) result = SyncFolder(pending.target.folder);
  return result;
}

WriteResult PatchFileInPlace(const std::string& path, std::uint64_t expectedSize, std::span<const FilePatch> patches) {
  for (const FilePatch& patch : patches) {
    // Subtracting avoids the overflow that offset + size could have: with 6912 expected, 12 bytes
    // at 6900 fit and 13 do not.
    if (patch.offset > expectedSize || patch.bytes.size() > expectedSize - patch.offset)
      return Failure(WriteStage::Target, EINVAL);
  }
  WriteTarget target;
  WriteResult result = ResolveWriteTarget(path, target);
  if (!result) return result;
  if (!target.exists) return Failure(WriteStage::Changed, ENOENT);
  const int fd = calls::OpenForUpdate(target.path.c_str());
  if (fd < 0) return Failure(WriteStage::Target, errno);
  struct stat st {};
  // The check is made on the open descriptor, so it judges the very file the patches will go to.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != expectedSize) {
    ::close(fd);
    return Failure(WriteStage::Changed, ESTALE);
  }
  bool changed = false;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const FilePatch& patch = patches[i];
    std::size_t written = 0;
    const bool ok = calls::WriteAllAt(fd, patch.bytes.data(), patch.bytes.size(), patch.offset, &written);
    // Stays true once set: if patch 1 fails with nothing written after patch 0 went in, the file
    // still counts as changed.
    changed = changed || written > 0;
    // Each patch is synced before the next is written, so a later one is not begun while an
    // earlier one has failed.
    if (!ok || !Synced(fd)) {
      result = Failure(WriteStage::Data, errno, changed);
      result.failedPatch = static_cast<int>(i);
      result.failedPatchWritten = written > 0;
      ::close(fd);
      return result;
    }
  }
  if (calls::Close(fd) != 0) {
    // Every patch was synced: the close's failure leaves them in the file.
    result = Failure(WriteStage::Data, errno, changed);
    // An index one past the last patch: none of the patches failed, only the close.
    result.failedPatch = static_cast<int>(patches.size());
    return result;
  }
  return {};
}

}  // namespace kelmarin
