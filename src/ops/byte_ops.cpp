#include "ops/byte_ops.h"

namespace kelmarin {
namespace {

// The value of c as a digit of base, or -1 when it is not one.
int DigitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

std::uint8_t ChangeInk(std::uint8_t a, std::uint8_t b1, std::uint8_t b2) {
  if ((a & 0x07) != b1) return a;
  return static_cast<std::uint8_t>((a & 0xF8) | b2);
}

// 8 * b1 keeps all its bits, so a b1 above 7 never matches; 8 * b2 loses its
// top three.
std::uint8_t ChangePaper(std::uint8_t a, std::uint8_t b1, std::uint8_t b2) {
  if (static_cast<unsigned>(a & 0x38) != 8u * b1) return a;
  return static_cast<std::uint8_t>(((a & 0xC7) | (8u * b2)) & 0xFF);
}

std::uint8_t ApplyToByte(ByteOperation operation, std::uint8_t a, std::uint8_t b1, std::uint8_t b2) {
  switch (operation) {
    case ByteOperation::None: return a;
    case ByteOperation::Replace: return a == b1 ? b2 : a;
    case ByteOperation::And: return static_cast<std::uint8_t>(a & b2);
    case ByteOperation::Or: return static_cast<std::uint8_t>(a | b2);
    case ByteOperation::Xor: return static_cast<std::uint8_t>(a ^ b2);
    case ByteOperation::ChangeInk: return ChangeInk(a, b1, b2);
    case ByteOperation::ChangePaper: return ChangePaper(a, b1, b2);
    case ByteOperation::ChangeBoth: return ChangePaper(ChangeInk(a, b1, b2), b1, b2);
  }
  return a;
}

}  // namespace

// Blanks and tabs, one optional sign, then "$" hex, "%" binary or decimal
// digits up to the first character that is not one. The number is kept modulo
// 256 as it is read, so any run of digits is safe.
std::uint8_t ParseByteOperand(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  }
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) break;
    value = (value * base + static_cast<unsigned>(digit)) & 0xFF;
  }
  if (negative) value = (256 - value) & 0xFF;
  return static_cast<std::uint8_t>(value);
}

void ApplyByteOperation(ScreenImage& screen, int operation, std::uint8_t b1, std::uint8_t b2) {
  if (operation < 1 || operation > 7) return;
  const auto op = static_cast<ByteOperation>(operation);
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) screen[i] = ApplyToByte(op, screen[i], b1, b2);
}

}  // namespace kelmarin
