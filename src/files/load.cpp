/*
 * Reads file bytes through one routine, ReadFileBytes, which the two screen readers call with a
 * span over the whole screen or over one part of it.
 */
#include "files/load.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "files/input_file.h"

namespace kelmarin {

std::intmax_t RegularFileSize(const std::string& path) {
  // One stat answers both questions: is it a regular file, and its size.
  NoteReadCall(ReadCall::Stat);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::intmax_t>(status.st_size);
}

// With no line feed, find gives npos and substr then keeps the whole text.
std::string FirstDroppedPath(std::string_view paths) { return std::string(paths.substr(0, paths.find('\n'))); }

bool ReadFileBytes(const std::string& path, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) {
  got = 0;
  NoteReadCall(ReadCall::Open);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // fseek takes a long, so a larger offset is never cast; nothing is read then, got stays 0, and
  // the result is still true because the file did open.
  if (offset <= static_cast<std::uint64_t>(LONG_MAX) && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    while (got < into.size()) {
      const std::size_t n = std::fread(into.data() + got, 1, into.size() - got, file);
      if (n == 0) break;
      got += n;
    }
  }
  std::fclose(file);
  return true;
}

bool ReadScreenFile(const std::string& path, std::uint32_t offset, ScreenImage& screen) {
  // A short file replaces only the start of the screen; the rest stays.
  std::size_t got = 0;
  return ReadFileBytes(path, offset, screen, got);
}

bool ReadScreenFileAs(const std::string& path, const ScreenFormat& format, ScreenImage& screen) {
  std::size_t got = 0;
  // The part must lie inside the screen, since subspan does not check its bounds.
  return ReadFileBytes(path, format.headerSize, std::span(screen).subspan(format.screenStart, format.screenLength),
                       got);
}

}  // namespace kelmarin
