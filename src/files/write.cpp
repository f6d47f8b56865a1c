#include "files/write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define KELMARIN_HAVE_POSIX 1
#endif

namespace kelmarin {
namespace {

namespace fs = std::filesystem;

bool WriteAll(std::FILE* file, ByteSpan bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Pushes the buffered bytes to the file and the file to the disk. A device
// that cannot be synchronised (EINVAL) has still taken the bytes.
bool FlushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef KELMARIN_HAVE_POSIX
  if (::fsync(::fileno(file)) != 0 && errno != EINVAL) return false;
#endif
  return true;
}

// Closes the file in every case; false when the close itself or anything
// before it failed. The stream's error mark is checked as well: a write
// that failed inside fwrite is not always seen in its return value.
bool Finish(std::FILE* file, bool ok) {
  ok = ok && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}

// Creates a new, empty temporary file in folder, never reusing a name that
// exists; returns nullptr when the folder takes no new file.
std::FILE* CreateTemporary(const fs::path& folder, fs::path& created) {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 32; ++attempt) {
    std::string name = ".kelmarin-";
    for (unsigned value = random(), k = 0; k < 8; ++k, value >>= 4) name += kHex[value & 15];
    name += ".tmp";
    created = folder / name;
    errno = 0;
    if (std::FILE* file = std::fopen(created.c_str(), "wbx")) return file;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Writes the parts over the file from its start and cuts it to their length,
// without emptying it first, so a failure leaves the old bytes past the point
// reached rather than an empty file.
bool RewriteInPlace(const fs::path& target, std::initializer_list<ByteSpan> parts) {
  std::FILE* file = std::fopen(target.c_str(), "r+b");
  if (file == nullptr) return false;
  bool ok = true;
  std::uintmax_t length = 0;
  for (ByteSpan part : parts) {
    ok = ok && WriteAll(file, part);
    length += part.size();
  }
  ok = ok && std::fflush(file) == 0;
#ifdef KELMARIN_HAVE_POSIX
  ok = ok && ::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0;
#endif
  return Finish(file, ok && FlushToDisk(file));
}

}  // namespace

bool ReplaceFile(const std::string& path, std::initializer_list<ByteSpan> parts) {
  if (path.empty()) return false;
  std::error_code error;
  fs::path target = fs::weakly_canonical(fs::path(path), error);
  if (error) target = fs::path(path);

  const fs::file_status status = fs::status(target, error);
  const bool existing = status.type() != fs::file_type::not_found;
  if (existing && (error || status.type() != fs::file_type::regular)) return false;
#ifdef KELMARIN_HAVE_POSIX
  // A file we may not write to is not replaced behind its back, though the
  // folder would let the rename through.
  if (existing && ::access(target.c_str(), W_OK) != 0) return false;
#endif

  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  fs::path temporary;
  std::FILE* file = CreateTemporary(folder, temporary);
  if (file == nullptr) {
    // A folder that takes no new file can still hold a file we may write:
    // that file is then rewritten where it is, as the only way left to save.
    return existing && RewriteInPlace(target, parts);
  }

  bool ok = true;
  for (ByteSpan part : parts) ok = ok && WriteAll(file, part);
  ok = Finish(file, ok && FlushToDisk(file));
  if (ok && existing) {
    fs::permissions(temporary, status.permissions() & fs::perms::mask, fs::perm_options::replace, error);
    ok = !error;
  }
  if (ok) {
    fs::rename(temporary, target, error);
    ok = !error;
  }
  if (!ok) fs::remove(temporary, error);
  return ok;
}

bool OverwriteFileBytes(const std::string& path, std::uint64_t offset, ByteSpan bytes,
                        WhenMissing missing) {
  if (path.empty() || offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr && missing == WhenMissing::CreateEmpty) {
    // Only a path that names nothing is created; exclusive creation makes
    // sure no file that appeared meanwhile is emptied.
    std::error_code error;
    if (fs::symlink_status(fs::path(path), error).type() == fs::file_type::not_found)
      file = std::fopen(path.c_str(), "wbx");
  }
  if (file == nullptr) return false;
  bool ok = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
  ok = ok && WriteAll(file, bytes);
  return Finish(file, ok && FlushToDisk(file));
}

}  // namespace kelmarin
