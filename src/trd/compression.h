// gzip and bzip2 around a tape or a snapshot (.tap.gz, .z80.bz2, ...): the
// one layer both kinds of container are read and written through. A
// compressed file is unpacked whole in memory, the container inside it works
// on the plain bytes, and Save packs the changed bytes again in the same
// compression, so the file keeps its kind and its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelmarin {

enum class Compression { None, Gzip, Bzip2 };

// The most a compressed file may unpack to: far above any tape or snapshot,
// so that a small hostile file cannot fill the memory.
inline constexpr std::size_t kUnpackedLimit = 64u * 1024 * 1024;

// The compression the first bytes announce: gzip's magic and deflate method
// with no reserved flag set, or bzip2's "BZh", a block size and its first
// block's (or its end's) magic. None for anything else.
Compression CompressionOf(std::span<const std::uint8_t> start);

// "gzip", "bzip2" for messages and info.
const char* CompressionName(Compression compression);

// The plain bytes of one compressed stream. False, saying why, when the
// stream is damaged, cut short, larger than kUnpackedLimit, or followed by
// bytes of its own (a second gzip member would be lost on Save).
bool Unpack(std::span<const std::uint8_t> packed, Compression compression, std::vector<std::uint8_t>& plain,
            std::string& error);

// The plain bytes packed as one stream of the compression; false, saying why.
bool Pack(std::span<const std::uint8_t> plain, Compression compression, std::vector<std::uint8_t>& packed,
          std::string& error);

}  // namespace kelmarin
