#include "files/hobeta.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmarin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes NameBytes(const HobetaHeader& header) { return Bytes(header.begin(), header.begin() + 8); }

TEST(HobetaHeader, PicHeaderIsByteExact) {
  const HobetaHeader header = BuildHobetaHeader("/tmp/some.folder/pic.$c");
  const HobetaHeader expected{112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151};
  EXPECT_EQ(header, expected);
}

TEST(HobetaHeader, ChecksumIsTheWeightedSumKeptToSixteenBits) {
  std::array<std::uint8_t, 15> zeros{};
  EXPECT_EQ(HobetaChecksum(zeros), 105);  // 0 + 1 + ... + 14
  std::array<std::uint8_t, 15> full;
  full.fill(255);
  // 257 * 255 * 15 + 105 = 983130, which wraps to 983130 - 15 * 65536.
  EXPECT_EQ(HobetaChecksum(full), 983130 - 15 * 65536);
  // Matches the published form (257 * sum + 105) mod 65536 on a real header.
  const HobetaHeader header = BuildHobetaHeader("longername.$c");
  unsigned sum = 0;
  for (int i = 0; i < 15; ++i) sum += header[i];
  EXPECT_EQ(header[15] | (header[16] << 8), (257 * sum + 105) % 65536);
}

TEST(HobetaHeader, NameIsTheLastComponentWithoutDollarCCutOrPadded) {
  struct Case {
    const char* path;
    const char* name;  // exactly 8 bytes
  };
  const Case cases[] = {
      {"longername.$c", "longerna"}, {"/x/pic.scr.$c", "pic.scr "},
      {"/x/PIC.$C", "PIC     "},     {"C:\\games\\dir.v2\\title.$c", "title   "},
      {"/a\\b/c.$c", "c       "},    {"/x/.$c", ".$c     "},  // nothing but the extension: kept whole
      {"/x/.$C", ".$C     "},        {"/x/my pic.$c", "my pic  "},
      {"/x/pic.$c.$c", "pic.$c  "},  // only the final one goes
      {"/x/pic", "pic     "},        // no extension to take off
      {"/x/", "        "},
  };
  for (const Case& c : cases) {
    const HobetaHeader header = BuildHobetaHeader(c.path);
    EXPECT_EQ(NameBytes(header), Bytes(c.name, c.name + 8)) << c.path;
    EXPECT_EQ(header[8], 'C');
    EXPECT_EQ(Bytes(header.begin() + 9, header.begin() + 15), (Bytes{0, 64, 0, 27, 0, 27}));
    const std::uint16_t sum = HobetaChecksum(std::span<const std::uint8_t, 15>(header.data(), 15));
    EXPECT_EQ(header[15], sum & 0xFF);
    EXPECT_EQ(header[16], sum >> 8);
  }
}

TEST(HobetaHeader, NonAsciiCharactersBecomeOneByteEach) {
  struct Case {
    const char* path;
    Bytes name;
  };
  const Case cases[] = {
      // U+00E9 and U+00FC have Latin-1 values; each counts as one character.
      {"/x/\xC3\xA9t\xC3\xA9.$c", {0xE9, 't', 0xE9, 32, 32, 32, 32, 32}},
      {"/x/\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC.$c",
       {0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC, 0xFC}},
      // Cyrillic, a euro sign and an emoji have none: '?'.
      {"/x/\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80z.$c", {'?', '?', '?', 'z', 32, 32, 32, 32}},
      // Bytes that are not UTF-8 (a lone Latin-1 byte, a cut sequence, an overlong form).
      {"/x/a\xE9z\xC3.$c", {'a', '?', 'z', '?', 32, 32, 32, 32}},
      {"/x/\xC0\xAF"
       "b.$c",
       {'?', '?', 'b', 32, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) EXPECT_EQ(NameBytes(BuildHobetaHeader(c.path)), c.name) << c.path;
}

}  // namespace
}  // namespace kelmarin
