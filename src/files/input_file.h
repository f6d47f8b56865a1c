// A regular file opened once for reading: its size taken from the open
// descriptor and reads at any offset, so a reader that asks several
// questions of one file (is it a container, is it a picture, its bytes)
// opens and stats it once, and every answer is about the same file.
//
// Opens and stats of the readers here (InputFile, RegularFileSize,
// ReadFileBytes) are reported to a process-wide hook, so tests can count
// what a command costs. Without a hook nothing is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kelmarin {

enum class ReadCall { Open, Stat };
using ReadCallHook = std::function<void(ReadCall)>;
void SetReadCallHook(ReadCallHook hook);
// Reports one call to the hook; the readers call it before each open or stat.
void NoteReadCall(ReadCall call);

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // false, with nothing open, for a missing path, one that cannot be opened
  // and anything but a regular file (a folder or a pipe is never read: it
  // would read nothing or wait for ever).
  bool Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }
  // The size when opened; -1 while nothing is open.
  std::intmax_t Size() const { return size_; }

  // Reads up to into.size() bytes from the offset into the start of into,
  // setting got to the number read (fewer at the end of the file, none past
  // it). false when nothing is open or the read fails.
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) const;

 private:
  int fd_ = -1;
  std::intmax_t size_ = -1;
};

}  // namespace kelmarin
