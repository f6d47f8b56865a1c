#include "cli/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "files/load.h"
#include "files/write.h"

namespace kelmarin::cli {
namespace {

namespace fs = std::filesystem;

// Why a write that was refused before anything was written failed, from
// the state of the target and its folder.
std::string RefusalReason(const std::string& path, const WriteResult& result) {
  WriteTarget target;
  const bool resolved = ResolveWriteTarget(path, target).ok();
  const std::string folder = resolved ? target.folder : std::string(".");
  switch (result.error) {
    case EISDIR:
      return "is a folder";
    case EINVAL:
      return "is not a regular file";
    case ELOOP:
      return "is a loop of symbolic links";
    case ENOENT:
    case ENOTDIR:
      return resolved ? "its folder " + folder + " does not exist" : "its folder does not exist";
    case EACCES:
    case EPERM:
      if (result.stage == WriteStage::Target) return "is write-protected";
      return "its folder " + folder + " takes no new files";
    default:
      if (result.stage == WriteStage::Temporary)
        return "its folder " + folder + " takes no new file: " + std::strerror(result.error);
      return std::strerror(result.error);
  }
}

}  // namespace

std::string DescribeWriteFailure(const std::string& path, const WriteResult& result) {
  switch (result.stage) {
    case WriteStage::Target:
    case WriteStage::Temporary:
      return "cannot be written: " + RefusalReason(path, result);
    case WriteStage::Changed:
      return "cannot be written: it has changed since it was read";
    case WriteStage::Folder:
      return std::string("was written, but its folder could not be synced to disk: ") + std::strerror(result.error);
    case WriteStage::Data:
    case WriteStage::Rename:
    case WriteStage::None:
      break;
  }
  return std::string("cannot be written: ") + std::strerror(result.error);
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::error_code code;
  const fs::file_status status = fs::status(fs::path(path), code);
  if (status.type() == fs::file_type::not_found) {
    error = "no such file";
    return false;
  }
  if (status.type() == fs::file_type::directory) {
    error = "is a folder";
    return false;
  }
  if (code || status.type() != fs::file_type::regular) {
    error = "is not a regular file";
    return false;
  }
  const std::uintmax_t size = fs::file_size(fs::path(path), code);
  if (code) {
    error = "cannot be read: " + code.message();
    return false;
  }
  if (size > kMaxInputBytes) {
    error = "is " + std::to_string(size) + " bytes, larger than any screen, disk image or archive";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  errno = 0;
  if (!ReadFileBytes(path, 0, bytes, got)) {
    error = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EACCES);
    bytes.clear();
    return false;
  }
  if (got != bytes.size()) {
    // A read error or a file changing meanwhile: taking the part read could
    // later write a shortened disk image back.
    error = "cannot be read whole (" + std::to_string(got) + " of " + std::to_string(bytes.size()) + " bytes)";
    bytes.clear();
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                    std::string& error) {
  const WriteResult result = ReplaceFile(path, parts);
  if (result) return true;
  error = DescribeWriteFailure(path, result);
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(fs::path(a), fs::path(b), error) && !error;
}

}  // namespace kelmarin::cli
