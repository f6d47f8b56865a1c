// Writing files so that a failure never leaves one half written: a whole file
// is replaced through a temporary file and a rename; bytes inside an existing
// file are changed in place, keeping everything around them. Every failure,
// of the open, a write, the flush or the close, is returned as false.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace kelmarin {

using ByteSpan = std::span<const std::uint8_t>;

// Makes path hold exactly the parts, one after another. They are written to a
// new file in the same folder, flushed to disk, given the mode bits of the
// file they replace, and then renamed over path; through a symbolic link the
// file it names is replaced. On failure path is untouched and the temporary
// file is removed. A path naming a folder or another non-regular file, or a
// file this process may not write to, fails. When the folder takes no new
// file, an existing writable file is rewritten in place instead.
bool ReplaceFile(const std::string& path, std::initializer_list<ByteSpan> parts);

enum class WhenMissing { CreateEmpty, Fail };

// Opens path for update (never truncating it) and writes bytes at offset;
// every byte outside that range keeps its value. A missing file fails, or
// with CreateEmpty is made new (bytes before offset then read as zero).
bool OverwriteFileBytes(const std::string& path, std::uint64_t offset, ByteSpan bytes,
                        WhenMissing missing);

}  // namespace kelmarin
