// What every fuzz target shares: reading structured values out of the fuzz
// bytes, the property check that stops the run with a message, and the
// seeds each target supplies for its starting corpus.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace kelmarin::fuzz {

using Bytes = std::vector<std::uint8_t>;

// Each target defines its seeds: small valid inputs the mutations start
// from. scripts/fuzz.sh has the target write them (KELMARIN_FUZZ_SEEDS=DIR).
std::vector<Bytes> Seeds();

[[noreturn]] inline void Fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, condition, detail.c_str());
  std::abort();
}

// Checks a property of the code under test; libFuzzer keeps the input that
// broke it as a crash artifact.
#define FUZZ_CHECK(condition, detail)                                                   \
  do {                                                                                  \
    if (!(condition)) ::kelmarin::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

// Takes values from the front of the fuzz bytes; past the end every value is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  bool empty() const { return at_ >= bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - at_; }

  std::uint8_t u8() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::uint32_t u32() { return std::uint32_t(u16()) | (std::uint32_t(u16()) << 16); }
  bool flag() { return (u8() & 1) != 0; }
  // A value in 0..count-1.
  int pick(int count) { return count <= 0 ? 0 : static_cast<int>(u8() % static_cast<unsigned>(count)); }

  // Up to n bytes (fewer at the end).
  std::span<const std::uint8_t> take(std::size_t n) {
    n = std::min(n, remaining());
    const auto part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  // A length byte, then that many bytes, as text.
  std::string text(std::size_t maxLength = 255) {
    const std::size_t n = std::min<std::size_t>(u8(), maxLength);
    const auto part = take(n);
    return std::string(part.begin(), part.end());
  }
  std::span<const std::uint8_t> rest() { return take(remaining()); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// A byte that differs from its neighbours at every offset, for the parts of
// a buffer the fuzz bytes do not reach.
constexpr std::uint8_t FillerByte(std::size_t offset) {
  return static_cast<std::uint8_t>((offset * 7 + offset / 251 + 0x5A) & 0xFF);
}

// FillerByte at every offset from 0, for copying from; 4 MiB, made once.
std::span<const std::uint8_t> FillerBytes();

// The offset of the first byte where a and b differ (equal sizes), or size.
inline std::size_t FirstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                   std::size_t from = 0) {
  return std::size_t(std::mismatch(a.begin() + std::ptrdiff_t(from), a.end(), b.begin() + std::ptrdiff_t(from)).first -
                     a.begin());
}

std::string Hex(std::span<const std::uint8_t> bytes, std::size_t limit = 32);

}  // namespace kelmarin::fuzz
