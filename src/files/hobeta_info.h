// Reading the fields of a Hobeta file's 17-byte header, for reports about a
// file; loading itself skips the header.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kelmarin {

struct HobetaHeaderFields {
  std::array<std::uint8_t, 8> name{};
  std::uint8_t type = 0;
  std::uint16_t start = 0;
  std::uint16_t length = 0;
  std::uint8_t sectors = 0;  // byte 14: the length in 256-byte sectors
  std::uint16_t storedChecksum = 0;
  std::uint16_t computedChecksum = 0;  // of bytes 0-14
};

// header must hold at least 17 bytes; otherwise all fields stay zero.
HobetaHeaderFields ReadHobetaHeader(std::span<const std::uint8_t> header);

}  // namespace kelmarin
