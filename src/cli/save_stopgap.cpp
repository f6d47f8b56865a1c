#include "cli/save_stopgap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace kelmarin {

std::uint16_t HobetaChecksum(std::span<const std::uint8_t, 15> bytes) {
  unsigned sum = 0;
  for (unsigned i = 0; i < 15; ++i) sum += bytes[i] * 257u + i;
  return static_cast<std::uint16_t>(sum);
}

HobetaHeader BuildHobetaHeader(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name.size() > 3) {
    std::string tail = name.substr(name.size() - 3);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == ".$c") name.resize(name.size() - 3);
  }
  HobetaHeader h{};
  for (std::size_t i = 0; i < 8; ++i) h[i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
  const std::uint8_t rest[] = {'C', 0, 64, 0, 27, 0, 27};
  std::copy(std::begin(rest), std::end(rest), h.begin() + 8);
  const std::uint16_t sum = HobetaChecksum(std::span<const std::uint8_t, 15>(h.data(), 15));
  h[15] = sum & 0xFF;
  h[16] = sum >> 8;
  return h;
}

std::string EnsureExtension(std::string_view name, std::string_view ext) {
  const std::string wanted = "." + std::string(ext);
  std::string tail(name.size() > wanted.size() ? name.substr(name.size() - wanted.size()) : name);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == wanted ? std::string(name) : std::string(name) + wanted;
}

std::optional<std::string> ExtensionPart(std::string_view name) {
  for (std::size_t i = name.size(); i-- > 1;) {
    const char c = name[i];
    if (c == ' ' || c == '/' || c == '\\') return std::nullopt;
    if (c == '.') {
      if (name[i - 1] == '/' || name[i - 1] == '\\') return std::nullopt;
      return std::string(name.substr(i + 1));
    }
  }
  return std::nullopt;
}

std::string WithoutExtension(std::string_view name) {
  const std::optional<std::string> ext = ExtensionPart(name);
  return std::string(ext ? name.substr(0, name.size() - ext->size() - 1) : name);
}

bool ReplaceFile(const std::string& path, std::initializer_list<ByteSpan> parts) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path target = fs::weakly_canonical(path, error);
  if (error) target = path;
  struct stat old {};
  const bool existing = ::stat(target.c_str(), &old) == 0;
  if (existing && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) return false;
  std::string temporary = (target.parent_path().empty() ? fs::path(".") : target.parent_path()) / ".kelmarin-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = true;
  for (ByteSpan part : parts) {
    std::size_t done = 0;
    while (ok && done < part.size()) {
      const ssize_t n = ::write(fd, part.data() + done, part.size() - done);
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ok = ok && ::fchmod(fd, existing ? (old.st_mode & 07777) : (0666 & ~mask)) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace kelmarin
