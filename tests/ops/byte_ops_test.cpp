#include "ops/byte_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "support/ops_test_screens.h"

namespace kelmarin {
namespace {

using testing::PatternScreen;

TEST(ParseByteOperand, Texts) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"-1", 255},
      {"256", 0},
      {"$1FF", 255},
      {"-$10", 240},
      {"%101", 5},
      {"  12abc", 12},
      {"0x1F", 0},
      {"$-5", 0},
      {"b1", 0},
      {"b2", 0},
      {"255", 255},
      {"$ff", 255},
      {"$FF", 255},
      {"%111", 7},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"+7", 7},
      {"\t \t9", 9},
      {"--5", 0},
      {"+-5", 0},
      {"%12", 1},
      {"$aG", 10},
      {"7 8", 7},
      {" -%1", 255},
      {"$", 0},
      {"%", 0},
      {"-0", 0},
      {"-256", 0},
      {"1000000000000000000000000000000000000000257", 1},  // 10^k + 257 is 1 modulo 256 for k >= 8
      {"$FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF01", 1},
      {"-99999999999999999999999999999999", 1},  // 10^32 - 1 is 255 modulo 256
  };
  for (const Case& c : cases) EXPECT_EQ(ParseByteOperand(c.text), c.value) << '"' << c.text << '"';
}

std::uint8_t ApplyToOne(int operation, std::uint8_t a, std::uint8_t b1, std::uint8_t b2) {
  ScreenImage screen{};
  screen[kAttributeStart] = a;
  ApplyByteOperation(screen, operation, b1, b2);
  return screen[kAttributeStart];
}

TEST(ApplyByteOperation, SingleBytes) {
  struct Case {
    const char* what;
    int operation;
    std::uint8_t a, b1, b2, result;
  };
  const Case cases[] = {
      // The worked example: bright, paper 1, ink 1 with b1 = 1, b2 = 6.
      {"none", 0, 0x49, 1, 6, 0x49},
      {"replace", 1, 0x49, 1, 6, 0x49},
      {"and", 2, 0x49, 1, 6, 0x00},
      {"or", 3, 0x49, 1, 6, 0x4F},
      {"xor", 4, 0x49, 1, 6, 0x4F},
      {"change ink", 5, 0x49, 1, 6, 0x4E},
      {"change paper", 6, 0x49, 1, 6, 0x71},
      {"change both", 7, 0x49, 1, 6, 0x76},
      {"no selection", -1, 0x49, 1, 6, 0x49},
      {"index past the list", 8, 0x49, 1, 6, 0x49},
      {"replace match", 1, 0x38, 0x38, 0x07, 0x07},
      {"replace needs the whole byte", 1, 0x78, 0x38, 0x07, 0x78},
      // b2 is not masked: its upper bits land in paper, bright and flash.
      {"change ink, b2 9", 5, 0x00, 0, 9, 0x09},
      {"change ink, b2 255", 5, 0x02, 2, 255, 0xFF},
      // 8 * b2 is cut to 8 bits.
      {"change paper, b2 8", 6, 0x09, 1, 8, 0x41},
      {"change paper, b2 15", 6, 0x09, 1, 15, 0x79},
      {"change paper, b2 32", 6, 0x09, 1, 32, 0x01},
      // The paper test sees the bits the ink step ORed in.
      {"change both, b2 9", 7, 0x01, 1, 9, 0x49},
      {"change both, only ink matches", 7, 0x11, 1, 6, 0x16},
      {"change both, only paper matches", 7, 0x0A, 1, 6, 0x32},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyToOne(c.operation, c.a, c.b1, c.b2), c.result) << c.what;
}

// Every attribute value three times over, behind a patterned bitmap.
ScreenImage AllAttributes() {
  ScreenImage screen = PatternScreen(13);
  for (std::size_t i = 0; i < kAttributeSize; ++i) screen[kAttributeStart + i] = static_cast<std::uint8_t>(i);
  return screen;
}

TEST(ApplyByteOperation, WholeAttributeArea) {
  struct Case {
    const char* what;
    int operation;
    std::uint8_t b1, b2;
    std::uint8_t (*expected)(std::uint8_t a);
  };
  const Case cases[] = {
      {"xor 128 toggles flash", 4, 0, 128, [](std::uint8_t a) { return std::uint8_t(a ^ 0x80); }},
      {"xor 0", 4, 0, 0, [](std::uint8_t a) { return a; }},
      {"replace b1 = b2", 1, 0x45, 0x45, [](std::uint8_t a) { return a; }},
      {"change ink, b1 8", 5, 8, 3, [](std::uint8_t a) { return a; }},
      {"change ink, b1 255", 5, 255, 3, [](std::uint8_t a) { return a; }},
      {"change paper, b1 8", 6, 8, 3, [](std::uint8_t a) { return a; }},
      {"change paper, b1 32", 6, 32, 3, [](std::uint8_t a) { return a; }},
      {"change both, b1 9", 7, 9, 3, [](std::uint8_t a) { return a; }},
      {"none", 0, 1, 2, [](std::uint8_t a) { return a; }},
      // With b2 <= 7 every ink and every paper equal to b1 becomes b2.
      {"change both, b1 2, b2 5", 7, 2, 5,
       [](std::uint8_t a) {
         const int ink = (a & 7) == 2 ? 5 : a & 7;
         const int paper = ((a >> 3) & 7) == 2 ? 5 : (a >> 3) & 7;
         return std::uint8_t((a & 0xC0) | (paper << 3) | ink);
       }},
  };
  const ScreenImage original = AllAttributes();
  for (const Case& c : cases) {
    ScreenImage screen = original;
    ApplyByteOperation(screen, c.operation, c.b1, c.b2);
    EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + kBitmapSize, original.begin())) << c.what;
    for (std::size_t i = kAttributeStart; i < kScreenSize; ++i)
      ASSERT_EQ(screen[i], c.expected(original[i])) << c.what << ", attribute " << int(original[i]);
  }
}

TEST(ApplyByteOperation, NeverTouchesTheBitmapOfRealScreens) {
  const auto screens = testing::CorpusScreens();
  KELMARIN_REQUIRE_CORPUS(screens);
  for (const auto& [name, original] : screens)
    for (int operation = -1; operation <= 8; ++operation) {
      ScreenImage screen = original;
      ApplyByteOperation(screen, operation, 0x47, 0xFF);
      EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + kBitmapSize, original.begin()))
          << name << ", operation " << operation;
    }
}

}  // namespace
}  // namespace kelmarin
