#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kelmarin {
namespace {

ReadCallHook& Hook() {
  static ReadCallHook hook;
  return hook;
}

}  // namespace

void SetReadCallHook(ReadCallHook hook) { Hook() = std::move(hook); }

void NoteReadCall(ReadCall call) {
  if (Hook()) Hook()(call);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = -1;
  if (path.empty()) return false;
  NoteReadCall(ReadCall::Open);
  // Non-blocking, so that opening a pipe with no writer returns at once; the
  // flag changes nothing for the regular file that is then read.
  int fd = -1;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  NoteReadCall(ReadCall::Stat);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::intmax_t>(status.st_size);
  return true;
}

bool InputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) const {
  got = 0;
  if (fd_ < 0) return false;
  while (got < into.size()) {
    const std::uint64_t at = offset + got;
    if (at > static_cast<std::uint64_t>(INTMAX_MAX) - into.size()) break;  // past any file's end
    const ssize_t n = ::pread(fd_, into.data() + got, into.size() - got, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kelmarin
