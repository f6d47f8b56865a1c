#include "cli/batch_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace kelmarin::cli {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

const BatchSystem& RealBatchSystem() {
  static const BatchSystem real{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
      [](int fd) { return ::close(fd); },
      [](int fd) { return ::syncfs(fd); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](const char* path) { return ::unlink(path); },
  };
  return real;
}

BatchWriter::~BatchWriter() {
  for (const Pending& p : pending_) RemoveTemporary(p.temporary);
}

void BatchWriter::RemoveTemporary(const std::string& temporary) { system_.unlink(temporary.c_str()); }

bool BatchWriter::Add(std::size_t tag, const std::string& target, std::span<const std::uint8_t> bytes, int mode,
                      std::string& reason) {
  if (nameState_ == 0) {
    std::random_device random;
    nameState_ = (std::uint64_t{random()} << 32 | random()) | 1;
  }
  const std::string folder = FolderOf(target);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
    // xorshift: a new name for each file without asking the system each time.
    nameState_ ^= nameState_ << 13;
    nameState_ ^= nameState_ >> 7;
    nameState_ ^= nameState_ << 17;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = ".kelmarin-";
    for (std::uint64_t value = nameState_, k = 0; k < 8; ++k, value >>= 4) name += kHex[value & 15];
    name += ".tmp";
    temporary = folder + "/" + name;
    fd = system_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      reason = Reason("its folder takes no new file", errno);
      return false;
    }
  }
  if (fd < 0) {
    reason = "no free temporary name in its folder";
    return false;
  }
  bool ok = true;
  int error = 0;
  std::span<const std::uint8_t> rest = bytes;
  while (ok && !rest.empty()) {
    const ssize_t put = system_.write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      error = put < 0 ? errno : ENOSPC;
    } else {
      rest = rest.subspan(static_cast<std::size_t>(put));
    }
  }
  if (ok && mode >= 0 && system_.fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    ok = false;
    error = errno;
  }
  if (system_.close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    RemoveTemporary(temporary);
    reason = Reason("cannot be written", error);
    return false;
  }
  pending_.push_back(Pending{tag, temporary, target, folder});
  pendingBytes_ += bytes.size();
  return true;
}

std::size_t BatchWriter::Commit(const FailureReport& report) {
  std::vector<Pending> batch;
  batch.swap(pending_);
  pendingBytes_ = 0;
  if (batch.empty()) return 0;

  // Step 2: the data of every temporary file to the disk, once per file system.
  std::map<std::string, int> folders;  // folder -> open descriptor
  std::set<dev_t> synced;
  std::map<std::string, std::string> folderFailure;
  for (const Pending& p : batch) {
    if (folders.count(p.folder) != 0) continue;
    const int fd = system_.open(p.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    folders[p.folder] = fd;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
      folderFailure[p.folder] = Reason("its folder cannot be opened to flush it to disk", errno);
      continue;
    }
    if (synced.count(status.st_dev) != 0) continue;
    // A file system that cannot be synchronised (EINVAL, EROFS) has still taken the bytes.
    if (system_.syncfs(fd) != 0 && errno != EINVAL && errno != EROFS) {
      folderFailure[p.folder] = Reason("cannot be flushed to disk", errno);
      continue;
    }
    synced.insert(status.st_dev);
  }

  // Step 3: each file into place, unless its data could not be made durable.
  std::size_t done = 0;
  std::set<std::string> renamedIn;
  std::vector<bool> renamed(batch.size(), false);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const Pending& p = batch[i];
    const auto failed = folderFailure.find(p.folder);
    if (failed != folderFailure.end()) {
      RemoveTemporary(p.temporary);
      report(p.tag, failed->second);
      continue;
    }
    if (system_.rename(p.temporary.c_str(), p.target.c_str()) != 0) {
      const int error = errno;
      RemoveTemporary(p.temporary);
      report(p.tag, Reason("cannot be put in place", error));
      continue;
    }
    renamedIn.insert(p.folder);
    renamed[i] = true;
    ++done;
  }

  // Step 4: the new names to the disk, once per folder.
  std::map<std::string, std::string> nameFailure;
  for (const auto& [folder, fd] : folders) {
    if (fd < 0) continue;
    if (renamedIn.count(folder) != 0 && system_.fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
      nameFailure[folder] = Reason("was written, but its folder cannot be flushed to disk", errno);
    system_.close(fd);
  }
  if (!nameFailure.empty()) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const auto failed = nameFailure.find(batch[i].folder);
      if (failed == nameFailure.end() || !renamed[i]) continue;
      report(batch[i].tag, failed->second);
      --done;
    }
  }
  return done;
}

}  // namespace kelmarin::cli
