#include "model/bytes.h"

#include <gtest/gtest.h>

#include <array>

namespace kelmarin {
namespace {

TEST(LittleEndian, FieldsReadBackWhatWasWrittenAndLowByteFirst) {
  std::array<std::uint8_t, 8> bytes{};
  WriteLittleEndian16(bytes, 1, 0xABCD);
  WriteLittleEndian32(bytes, 3, 0x12345678u);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0, 0xCD, 0xAB, 0x78, 0x56, 0x34, 0x12, 0}));
  EXPECT_EQ(ReadLittleEndian16(bytes, 1), 0xABCD);
  EXPECT_EQ(ReadLittleEndian32(bytes, 3), 0x12345678u);
  EXPECT_EQ(ReadLittleEndian16(bytes, 6), 0x0012);
}

TEST(TextHelpers, TrimmingCaseAndHex) {
  EXPECT_EQ(TrimTrailingBlanks("ABC  "), "ABC");
  EXPECT_EQ(TrimTrailingBlanks(" A B "), " A B");
  EXPECT_EQ(TrimTrailingBlanks("   "), "");
  EXPECT_TRUE(EqualsIgnoringAsciiCase(".$C", ".$c"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("TrD", "trd"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("trd", "trdx"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC9", "\xE9"));  // no folding beyond ASCII
  EXPECT_EQ(LowerAscii('@'), '@');
  EXPECT_EQ(LowerAscii('['), '[');
  EXPECT_EQ(HexDigits(0x00), "00");
  EXPECT_EQ(HexDigits(0x9F), "9F");
  EXPECT_EQ(HexDigits(0xFF), "FF");
}

}  // namespace
}  // namespace kelmarin
