// The byte operations' operand parser and the operations themselves. The
// parser is checked against a reference that works another way: a number
// kept modulo 256 depends only on its last digits (two hex, eight binary,
// eight decimal, as 10^8 is a multiple of 256). Numbers written the ways
// the fields show them read back as themselves.
#include <charconv>

#include "ops/byte_ops.h"
#include "support/fuzz.h"
#include "support/seeds.h"

namespace kelmarin::fuzz {
namespace {

bool IsDigitOf(char c, int base) {
  if (base == 2) return c == '0' || c == '1';
  if (base == 10) return c >= '0' && c <= '9';
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::uint8_t ReferenceOperand(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') base = 16, ++i;
  else if (i < text.size() && text[i] == '%') base = 2, ++i;
  std::size_t end = i;
  while (end < text.size() && IsDigitOf(text[end], base)) ++end;
  const std::size_t keep = base == 16 ? 2 : 8;
  const std::size_t from = end - i > keep ? end - keep : i;
  unsigned long value = 0;
  std::from_chars(text.data() + from, text.data() + end, value, base);
  value %= 256;
  return static_cast<std::uint8_t>(negative ? (256 - value) % 256 : value);
}

std::string Binary(unsigned v) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += (v >> bit) & 1 ? '1' : '0';
  return text;
}

}  // namespace

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  struct SeedCase {
    int op;
    std::string_view b1, b2;
  };
  for (const auto& [op, b1, b2] : {SeedCase{1, "$38", "$07"}, SeedCase{4, "%10000000", "128"}, SeedCase{5, "7", " -1"},
                                   SeedCase{7, "\t+2", "$FF"}}) {
    Bytes seed{static_cast<std::uint8_t>(op), 0x2A};
    for (std::string_view text : {b1, b2}) AppendBlock(seed, text);
    const ScreenImage screen = SeedScreen(static_cast<std::uint8_t>(op));
    seed.insert(seed.end(), screen.begin() + kAttributeStart, screen.end());
    seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  const int operation = int(input.u8()) - 1;  // -1..254: the drop-down's index and beyond
  const std::uint8_t value = input.u8();
  const std::string t1 = input.text();
  const std::string t2 = input.text();

  const std::uint8_t b1 = ParseByteOperand(t1);
  const std::uint8_t b2 = ParseByteOperand(t2);
  FUZZ_CHECK(b1 == ReferenceOperand(t1),
             "b1 \"" + t1 + "\" reads as " + std::to_string(b1) + ", not " + std::to_string(ReferenceOperand(t1)));
  FUZZ_CHECK(b2 == ReferenceOperand(t2), "b2 \"" + t2 + "\" reads as " + std::to_string(b2));

  // The written forms of a byte read back as that byte, with or without text after them.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%X", value);
  const std::string suffix = t1.empty() || IsDigitOf(t1[0], 16) ? std::string(" ") : t1;
  for (const std::string& form :
       {std::to_string(value), "$" + std::string(hex), "%" + Binary(value), " \t+" + std::to_string(value),
        "-" + std::to_string(256 - value), "0000000000" + std::to_string(value)}) {
    FUZZ_CHECK(ParseByteOperand(form) == value, "\"" + form + "\" reads as " + std::to_string(value));
    FUZZ_CHECK(ParseByteOperand(form + suffix) == value, "\"" + form + suffix + "\" stops at the suffix");
  }

  ScreenImage screen{};
  for (std::size_t i = 0; i < kScreenSize; ++i) screen[i] = FillerByte(i);
  const auto attributes = input.take(kAttributeSize);
  std::copy(attributes.begin(), attributes.end(), screen.begin() + kAttributeStart);
  const ScreenImage before = screen;
  ApplyByteOperation(screen, operation, b1, b2);
  FUZZ_CHECK(std::equal(screen.begin(), screen.begin() + kBitmapSize, before.begin()),
             "byte operations leave the bitmap");
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) {
    const unsigned a = before[i];
    const unsigned ink = a & 7, paper = (a >> 3) & 7;
    int expected = -1;  // -1: only checked for colours 0-7
    switch (operation) {
      case 1: expected = int(a == b1 ? b2 : a); break;
      case 2: expected = int(a & b2); break;
      case 3: expected = int(a | b2); break;
      case 4: expected = int(a ^ b2); break;
      case 5:
        if (b1 > 7) expected = int(a);
        else if (b2 <= 7) expected = int(ink == b1 ? (a & 0xF8) | b2 : a);
        break;
      case 6:
        if (b1 > 7) expected = int(a);
        else if (b2 <= 7) expected = int(paper == b1 ? (a & 0xC7) | (b2 << 3) : a);
        break;
      case 7:
        if (b1 <= 7 && b2 <= 7) {
          unsigned r = ink == b1 ? (a & 0xF8) | b2 : a;
          r = ((r >> 3) & 7) == b1 ? (r & 0xC7) | (b2 << 3) : r;
          expected = int(r);
        }
        break;
      default: expected = int(a); break;
    }
    if (expected >= 0)
      FUZZ_CHECK(screen[i] == expected, "operation " + std::to_string(operation) + " b1 " + std::to_string(b1) +
                                            " b2 " + std::to_string(b2) + " on attribute " + std::to_string(a) +
                                            " gives " + std::to_string(screen[i]));
  }
  return 0;
}
