// Whole files in and out for the command-line tool: reading with a clear
// reason when a path is missing, a folder, too large or unreadable, and
// writing through the saving code's temporary-file-and-rename, with a reason
// when that fails.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "files/write.h"

namespace kelmarin::cli {

// Larger than any TRD image or SCL archive; nothing this tool reads is bigger.
inline constexpr std::uintmax_t kMaxInputBytes = std::uintmax_t{64} << 20;

// The name that stands for standard input (as an input) and standard output
// (as -o).
inline constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& path) { return path == kStandardStream; }

// false, with error saying why, when the path is not a readable regular file
// of at most kMaxInputBytes. "-" reads standard input to its end; it is read
// once, and a second reading gives the same bytes.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// Replaces (or creates) path with the parts; the file is never left half
// written. false, with error saying why, when it cannot be written.
bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                    std::string& error);

// Writes the parts to standard output; false, with error saying why, when
// it does not take them all.
bool WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts, std::string& error);

// The one-line reason for a failed write of path, starting "cannot be
// written: " when the file was left as it was.
std::string DescribeWriteFailure(const std::string& path, const WriteResult& result);

}  // namespace kelmarin::cli
