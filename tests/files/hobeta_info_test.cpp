#include "files/hobeta_info.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace kelmarin {
namespace {

TEST(HobetaHeaderRead, FieldsAndChecksumOfAScreenHeader) {
  const std::uint8_t header[17] = {112, 105, 99, 32, 32, 32, 32, 32, 67, 0, 64, 0, 27, 0, 27, 254, 151};
  const HobetaHeaderFields f = ReadHobetaHeader(header);
  EXPECT_EQ(std::string(f.name.begin(), f.name.end()), "pic     ");
  EXPECT_EQ(f.type, 'C');
  EXPECT_EQ(f.start, 16384);
  EXPECT_EQ(f.length, 6912);
  EXPECT_EQ(f.sectors, 27);
  EXPECT_EQ(f.storedChecksum, 151 * 256 + 254);
  EXPECT_EQ(f.computedChecksum, 151 * 256 + 254);

  const HobetaHeaderFields none = ReadHobetaHeader(std::span(header).first(16));
  EXPECT_EQ(none.type, 0);
  EXPECT_EQ(none.computedChecksum, 0);
}

TEST(HobetaHeaderRead, CorpusChecksumsMatchExceptTheKnownOddOne) {
  const auto files = testing::CorpusFiles("hobeta");
  KELMARIN_REQUIRE_CORPUS(files);
  for (const auto& path : files) {
    const testing::Bytes bytes = testing::ReadBytes(path.string());
    ASSERT_GE(bytes.size(), 17u);
    const HobetaHeaderFields f = ReadHobetaHeader(bytes);
    const bool odd = path.filename() == "lfm-trd.!B";
    EXPECT_EQ(f.storedChecksum == f.computedChecksum, !odd) << path.filename();
    if (odd) {
      EXPECT_EQ(f.storedChecksum & 0xFF, f.computedChecksum & 0xFF);  // only the high byte differs
    }
    EXPECT_EQ(bytes.size(), 17u + f.sectors * 256u) << path.filename();
  }
}

}  // namespace
}  // namespace kelmarin
