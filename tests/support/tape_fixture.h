// Small tapes built byte by byte for the tests and the fuzz seeds, without
// the code under test: TAP blocks, TZX blocks of any id, standard headers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace kelmarin::test {

using TapeBytes = std::vector<std::uint8_t>;

inline void AppendLittle(TapeBytes& out, std::size_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// The bytes a block sends: flag, payload, and the XOR of both (plus
// checkDelta, to make a wrong check byte).
inline TapeBytes BlockData(std::uint8_t flag, std::span<const std::uint8_t> payload, std::uint8_t checkDelta = 0) {
  TapeBytes data{flag};
  data.insert(data.end(), payload.begin(), payload.end());
  std::uint8_t check = 0;
  for (const std::uint8_t b : data) check ^= b;
  data.push_back(static_cast<std::uint8_t>(check ^ checkDelta));
  return data;
}

// A standard header's payload: type, name (blank-padded to 10), length,
// two parameters.
inline TapeBytes HeaderPayload(std::uint8_t type, std::string_view name, std::size_t length, std::size_t first,
                               std::size_t second = 0x8000) {
  TapeBytes p{type};
  for (std::size_t i = 0; i < 10; ++i) p.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
  AppendLittle(p, length, 2);
  AppendLittle(p, first, 2);
  AppendLittle(p, second, 2);
  return p;
}

inline void AppendTapBlock(TapeBytes& tap, const TapeBytes& data) {
  AppendLittle(tap, data.size(), 2);
  tap.insert(tap.end(), data.begin(), data.end());
}

inline TapeBytes TzxStart() {
  TapeBytes t{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20};
  return t;
}

// A TZX 0x10 block: pause, length, data.
inline void AppendTzxStandard(TapeBytes& tzx, const TapeBytes& data, std::size_t pause = 1000) {
  tzx.push_back(0x10);
  AppendLittle(tzx, pause, 2);
  AppendLittle(tzx, data.size(), 2);
  tzx.insert(tzx.end(), data.begin(), data.end());
}

// A TZX 0x11 turbo block with made-up timings.
inline void AppendTzxTurbo(TapeBytes& tzx, const TapeBytes& data) {
  tzx.push_back(0x11);
  for (int i = 0; i < 6; ++i) AppendLittle(tzx, 2000 + i, 2);
  tzx.push_back(8);
  AppendLittle(tzx, 500, 2);
  AppendLittle(tzx, data.size(), 3);
  tzx.insert(tzx.end(), data.begin(), data.end());
}

// A TZX 0x14 pure data block with made-up timings.
inline void AppendTzxPureData(TapeBytes& tzx, const TapeBytes& data) {
  tzx.push_back(0x14);
  AppendLittle(tzx, 855, 2);
  AppendLittle(tzx, 1710, 2);
  tzx.push_back(8);
  AppendLittle(tzx, 0, 2);
  AppendLittle(tzx, data.size(), 3);
  tzx.insert(tzx.end(), data.begin(), data.end());
}

// Any block as raw bytes after its id.
inline void AppendTzxRaw(TapeBytes& tzx, std::uint8_t id, std::initializer_list<std::uint8_t> body) {
  tzx.push_back(id);
  tzx.insert(tzx.end(), body.begin(), body.end());
}

// A block of an id given with a 32-bit length and that many bytes, as the
// blocks added since version 1.10 are.
inline void AppendTzxWithLength(TapeBytes& tzx, std::uint8_t id, std::size_t length, std::uint8_t fill = 0x5A) {
  tzx.push_back(id);
  AppendLittle(tzx, length, 4);
  tzx.insert(tzx.end(), length, fill);
}

// A custom information block "Spectrum Screen " holding a screen.
inline void AppendTzxScreenInfo(TapeBytes& tzx, std::string_view description, std::span<const std::uint8_t> screen) {
  tzx.push_back(0x35);
  const std::string_view id = "Spectrum Screen ";
  tzx.insert(tzx.end(), id.begin(), id.end());
  AppendLittle(tzx, 1 + description.size() + screen.size(), 4);
  tzx.push_back(static_cast<std::uint8_t>(description.size()));
  tzx.insert(tzx.end(), description.begin(), description.end());
  tzx.insert(tzx.end(), screen.begin(), screen.end());
}

}  // namespace kelmarin::test
