#include "files/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/write.h"

namespace kelmarin {
namespace {

// The first level of folder, from the root down, that is missing or is not
// a folder, as a phrase ("the folder a/b does not exist", "a is a file, not
// a folder"); empty when every level is a folder.
std::string MissingLevel(const std::string& folder) {
  std::filesystem::path level;
  for (const std::filesystem::path& part : std::filesystem::path(folder)) {
    level /= part;
    if (part.empty() || part == level.root_path()) continue;
    struct stat status {};
    if (::stat(level.c_str(), &status) != 0) {
      if (errno == ENOENT) return "the folder " + level.string() + " does not exist";
      if (errno == ENOTDIR) break;  // a level above is no folder; found there already
      return "the folder " + level.string() + " cannot be looked into: " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode))
      return level.string() + (S_ISREG(status.st_mode) ? " is a file, not a folder" : " is not a folder");
  }
  return {};
}

// Why a write that was refused before anything was written failed, from
// the state of the target and its folder.
std::string RefusalReason(const std::string& path, const WriteResult& result) {
  WriteTarget target;
  const bool resolved = ResolveWriteTarget(path, target).ok();
  std::string folder = resolved ? target.folder : std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  switch (result.error) {
    case EISDIR: return "is a folder";
    case EINVAL: return "is not a regular file";
    case ELOOP: return "is a loop of symbolic links";
    case EROFS:
      if (result.stage == WriteStage::Target) return "is on a read-only file system";
      return "its folder " + folder + " is on a read-only file system";
    case EACCES:
    case EPERM:
      if (result.stage == WriteStage::Target) return "is write-protected";
      return "its folder " + folder + " takes no new files: no permission to write there";
    case ENOENT:
    case ENOTDIR: {
      // The errno alone does not tell a missing level from a file in the
      // way, nor from a folder whose file system makes no files (/proc).
      std::string missing = MissingLevel(folder);
      if (!missing.empty()) return missing;
      return "its folder " + folder + " takes no new files";
    }
    default:
      if (result.stage == WriteStage::Temporary)
        return "its folder " + folder + " takes no new file: " + std::strerror(result.error);
      return std::strerror(result.error);
  }
}

// Gives bytes room for size bytes and has the kernel map its pages in one
// call. A disk image is 160 pages: taking each on its first touch costs more
// than everything else a short call does, on a virtual machine above all.
void ReserveMapped(std::vector<std::uint8_t>& bytes, std::size_t size) {
  bytes.reserve(size);
  constexpr std::uintptr_t kPage = 4096;
  // The whole pages inside the buffer, as offsets from its start, so the
  // advice's address is the buffer's pointer moved on rather than a number
  // made back into a pointer.
  const auto base = reinterpret_cast<std::uintptr_t>(bytes.data());
  const std::uintptr_t first = ((base + kPage - 1) & ~(kPage - 1)) - base;
  const std::uintptr_t end = ((base + size) & ~(kPage - 1)) - base;
#ifdef MADV_POPULATE_WRITE
  // Advice only: a kernel without it (before Linux 5.14) takes the pages one by one.
  if (end > first && end <= size) ::madvise(bytes.data() + first, end - first, MADV_POPULATE_WRITE);
#else
  (void)first;
  (void)end;
#endif
}

// Standard input read to its end, once; a second reading gives the same bytes.
bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& error, const InputLimit& limit) {
  static bool read = false;
  static std::vector<std::uint8_t> kept;
  static std::string failure;
  if (!read) {
    read = true;
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = std::string("standard input cannot be read: ") + std::strerror(errno);
        break;
      }
      if (got == 0) break;
      if (kept.size() + static_cast<std::size_t>(got) > limit.bytes) {
        failure = "standard input is more than " + std::to_string(limit.bytes) + " bytes" + limit.refusal;
        break;
      }
      kept.insert(kept.end(), buffer, buffer + got);
    }
    if (!failure.empty()) kept.clear();
  }
  error = failure;
  bytes = kept;
  return failure.empty();
}

}  // namespace

std::string DescribeFolderFailure(const std::string& folder, int error) {
  // The level to blame is the first that is missing or no folder; below a
  // level that stands, the deepest one that does.
  std::string missing = MissingLevel(folder);
  std::filesystem::path standing = std::filesystem::path(folder).lexically_normal();
  std::error_code code;
  while (!standing.empty() && standing.has_relative_path() && !std::filesystem::is_directory(standing, code))
    standing = standing.parent_path();
  const std::string parent = standing.empty() ? std::string(".") : standing.string();
  switch (error) {
    case ENOTDIR:
    case EEXIST:
      if (!missing.empty() && missing.find(" does not exist") == std::string::npos) return missing;
      return folder + " is not a folder";
    case EROFS: return parent + " is on a read-only file system";
    case EACCES:
    case EPERM: return parent + " takes no new folders: no permission to write there";
    case ENOENT: return parent + " takes no new folders";
    default: return parent + " takes no new folder: " + std::strerror(error);
  }
}

std::string DescribeWriteFailure(const std::string& path, const WriteResult& result) {
  switch (result.stage) {
    case WriteStage::Target:
    case WriteStage::Temporary: return "cannot be written: " + RefusalReason(path, result);
    case WriteStage::Changed: return "cannot be written: it was changed by another program since it was read";
    case WriteStage::Folder:
      return std::string("was written, but its folder could not be synced to disk: ") + std::strerror(result.error);
    case WriteStage::Data:
    case WriteStage::Rename:
    case WriteStage::None: break;
  }
  return std::string("cannot be written: ") + std::strerror(result.error);
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   const InputLimit& limit) {
  if (IsStandardStream(path)) return ReadStandardInput(bytes, error, limit);
  bytes.clear();
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat status {};
  if (fd < 0) {
    const int opened = errno;
    if (::stat(path.c_str(), &status) != 0) {
      error =
          errno == ENOENT || errno == ENOTDIR ? "no such file" : std::string("cannot be read: ") + std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
      error = "is a folder";
    } else if (!S_ISREG(status.st_mode)) {
      error = "is not a regular file";
    } else {
      error = std::string("cannot be read: ") + std::strerror(opened);
    }
    return false;
  }
  bool ok = false;
  if (::fstat(fd, &status) != 0) {
    error = std::string("cannot be read: ") + std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    error = "is a folder";
  } else if (!S_ISREG(status.st_mode)) {
    error = "is not a regular file";
  } else if (static_cast<std::uintmax_t>(status.st_size) > limit.bytes) {
    error = "is " + std::to_string(status.st_size) + " bytes" + limit.refusal;
  } else {
    ReserveMapped(bytes, static_cast<std::size_t>(status.st_size));
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t got = 0;
    int failure = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (failure != 0) {
      error = std::string("cannot be read: ") + std::strerror(failure);
    } else if (got != bytes.size()) {
      // A file changing meanwhile: taking the part read could later write a
      // shortened disk image back.
      error = "cannot be read whole (" + std::to_string(got) + " of " + std::to_string(bytes.size()) + " bytes)";
    } else {
      ok = true;
    }
    if (!ok) bytes.clear();
  }
  ::close(fd);
  return ok;
}

bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                    std::string& error) {
  const WriteResult result = ReplaceFile(path, parts);
  if (result) return true;
  error = DescribeWriteFailure(path, result);
  return false;
}

bool WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts, std::string& error) {
  for (std::span<const std::uint8_t> part : parts) {
    while (!part.empty()) {
      const ssize_t put = ::write(STDOUT_FILENO, part.data(), part.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error = std::string("standard output cannot be written: ") + std::strerror(put < 0 ? errno : EIO);
        return false;
      }
      part = part.subspan(static_cast<std::size_t>(put));
    }
  }
  return true;
}

}  // namespace kelmarin
