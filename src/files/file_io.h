// Whole files in and out for both programs: reading with a clear reason when
// a path is missing, a folder, too large or unreadable, and writing through
// the temporary-file-and-rename of files/write.h, with a reason when that
// fails.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "files/write.h"

namespace kelmarin {

// The largest file of each kind of input that is read whole, and the words
// that end the refusal of a larger one. Both programs read through these, so
// a file one of them takes the other takes too.
struct InputLimit {
  std::uintmax_t bytes;
  const char* refusal;  // follows "is N bytes"
};
// Screen files, disk images and archives: far above any TRD image or SCL
// archive, which TR-DOS's 16-bit sector counts keep under 16 MiB.
inline constexpr InputLimit kScreenFileLimit{std::uintmax_t{64} << 20,
                                             ", larger than any screen, disk image or archive"};
// Pictures to import: a 40-million-pixel picture, the largest the reader
// decodes, takes 160 MB as an uncompressed 32-bit BMP.
inline constexpr InputLimit kPictureFileLimit{std::uintmax_t{256} << 20, "; picture files of up to 256 MiB are read"};

// The name that stands for standard input (as an input) and standard output
// (as -o).
inline constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& path) { return path == kStandardStream; }

// false, with error saying why, when the path is not a readable regular file
// of at most limit.bytes. "-" reads standard input to its end; it is read
// once, and a second reading gives the same bytes.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   const InputLimit& limit = kScreenFileLimit);

// Replaces (or creates) path with the parts; the file is never left half
// written. false, with error saying why, when it cannot be written.
bool WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                    std::string& error);

// Writes the parts to standard output; false, with error saying why, when
// it does not take them all.
bool WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts, std::string& error);

// The one-line reason for a failed write of path, starting "cannot be
// written: " when the file was left as it was. A path that could not be
// made is told by its part that is wrong: a missing folder, a file where a
// folder belongs, a read-only file system, a folder without permission.
std::string DescribeWriteFailure(const std::string& path, const WriteResult& result);

// Why the folder (and the levels above it that are missing) could not be
// made, from the errno of the attempt: a file in the way, or the level that
// stands being read-only, without permission or making no folders.
std::string DescribeFolderFailure(const std::string& folder, int error);

}  // namespace kelmarin
