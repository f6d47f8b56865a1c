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

// Why a write through a temporary file in the target's folder failed.
std::string WriteFailureReason(const std::string& path) {
  std::error_code error;
  const fs::path target = fs::weakly_canonical(fs::path(path), error);
  const fs::path checked = error ? fs::path(path) : target;
  fs::path folder = checked.parent_path();
  if (folder.empty()) folder = ".";
  const fs::file_status status = fs::status(checked, error);
  if (status.type() == fs::file_type::directory) return "is a folder";
  if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular)
    return "is not a regular file";
  if (!fs::is_directory(folder, error)) return "its folder " + folder.string() + " does not exist";
  if (status.type() == fs::file_type::regular && ::access(checked.c_str(), W_OK) != 0) return "is write-protected";
  if (::access(folder.c_str(), W_OK) != 0) return "its folder " + folder.string() + " takes no new files";
  return "could not be written";
}

bool ReadStandardInput(std::vector<std::uint8_t>& bytes, std::string& error) {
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
      if (kept.size() + static_cast<std::size_t>(got) > kMaxInputBytes) {
        failure = "standard input holds more than " + std::to_string(kMaxInputBytes) +
                  " bytes, more than any screen, disk image or archive";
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

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  if (IsStandardStream(path)) return ReadStandardInput(bytes, error);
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
  if (ReplaceFile(path, parts)) return true;
  error = "cannot be written: " + WriteFailureReason(path);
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

}  // namespace kelmarin::cli
