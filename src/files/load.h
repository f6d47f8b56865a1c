// Reading screens from files: the reads of a file's bytes that Open, drops
// and the command line share. Which sizes make a file a screen is the table
// of files/formats.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/formats.h"
#include "model/screen.h"

namespace kelmarin {

// The size of a regular file; -1 for a missing path, a folder or anything
// whose size cannot be taken.
std::intmax_t RegularFileSize(const std::string& path);

// The first path of a drop: the text before the first line feed.
std::string FirstDroppedPath(std::string_view paths);

// Reads up to into.size() bytes of the file from the offset into the start of
// into, setting got to the number read (fewer at the end of the file, none
// when the offset lies past it). False, with nothing read, when the file
// cannot be opened.
bool ReadFileBytes(const std::string& path, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got);

// Reads up to 6912 bytes from the offset into the screen; false, with the
// screen unchanged, when the file cannot be opened.
bool ReadScreenFile(const std::string& path, std::uint32_t offset, ScreenImage& screen);

// Reads the file as one of the format: up to the format's screen bytes from
// behind its header into their place in the screen; fewer when the file ends
// early, the rest of the screen unchanged. False, with the screen unchanged,
// when the file cannot be opened.
bool ReadScreenFileAs(const std::string& path, const ScreenFormat& format, ScreenImage& screen);

}  // namespace kelmarin
