// The 17-byte Hobeta header written in front of a screen: an 8-byte name,
// type "C", start 16384, length 6912, 27 sectors, and the checksum over the
// first 15 bytes. Multi-byte fields are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelmarin {

// The header's fields: name bytes 0-7 (blank-padded), type 8, start address
// 9-10, length 11-12, 0 in 13, length in 256-byte sectors 14, checksum 15-16
// over bytes 0-14.
inline constexpr std::size_t kHobetaHeaderSize = 17;
inline constexpr std::size_t kHobetaNameSize = 8;
inline constexpr std::size_t kHobetaType = 8;
inline constexpr std::size_t kHobetaStart = 9;
inline constexpr std::size_t kHobetaLength = 11;
inline constexpr std::size_t kHobetaSectors = 14;
inline constexpr std::size_t kHobetaChecksum = 15;

using HobetaHeader = std::array<std::uint8_t, kHobetaHeaderSize>;

// Sum of byte[i] * 257 + i over i = 0..14, kept to 16 bits.
std::uint16_t HobetaChecksum(std::span<const std::uint8_t, kHobetaChecksum> bytes);

// The name the header carries for a path: the text after the last slash or
// backslash, without a final ".$c" in any letter case (a name that is nothing
// but ".$c" is kept whole). Returned as the path's bytes, not yet cut to 8.
std::string HobetaHeaderName(std::string_view path);

// The header for the file being written at path.
HobetaHeader BuildHobetaHeader(std::string_view path);

}  // namespace kelmarin
