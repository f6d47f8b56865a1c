// The Hobeta header: the reader over any bytes, and the header the program
// writes for any path read back by it.
#include "files/hobeta.h"
#include "files/hobeta_info.h"
#include "support/fuzz.h"
#include "support/seeds.h"

namespace kelmarin::fuzz {

std::vector<Bytes> Seeds() {
  const Bytes file = HobetaFile("picture", SeedScreen(5));
  Bytes header(file.begin(), file.begin() + 17);
  std::vector<Bytes> seeds;
  for (const std::string path : {"/tmp/picture.$c", "C:\\games\\title.$C", "name.scr"}) {
    Bytes seed;
    AppendBlock(seed, path);
    seed.insert(seed.end(), header.begin(), header.end());
    seeds.push_back(seed);
  }
  return seeds;
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  const std::string path = input.text();
  const std::span<const std::uint8_t> header = input.rest();

  const HobetaHeaderFields fields = ReadHobetaHeader(header);
  if (header.size() < 17) {
    FUZZ_CHECK((fields.name == std::array<std::uint8_t, 8>{}) && fields.type == 0 && fields.start == 0 &&
                   fields.length == 0 && fields.sectors == 0 && fields.storedChecksum == 0 &&
                   fields.computedChecksum == 0,
               "a header of " + std::to_string(header.size()) + " bytes reads as all zero");
  } else {
    FUZZ_CHECK(std::equal(fields.name.begin(), fields.name.end(), header.begin()), "the name is bytes 0-7");
    FUZZ_CHECK(fields.type == header[8], "the type is byte 8");
    FUZZ_CHECK(fields.start == header[9] + 256 * header[10], "the start is bytes 9-10, low first");
    FUZZ_CHECK(fields.length == header[11] + 256 * header[12], "the length is bytes 11-12, low first");
    FUZZ_CHECK(fields.sectors == header[14], "the sector count is byte 14");
    FUZZ_CHECK(fields.storedChecksum == header[15] + 256 * header[16], "the stored checksum is bytes 15-16");
    // Sum of b[i] * 257 + i for i < 15 is 257 * (sum of b) + 105.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 15; ++i) sum += header[i];
    FUZZ_CHECK(fields.computedChecksum == ((257 * sum + 105) & 0xFFFF),
               "the checksum covers bytes 0-14: " + Hex(header));
  }

  // A header the program builds reads back as a sound screen header.
  const HobetaHeader built = BuildHobetaHeader(path);
  const HobetaHeaderFields back = ReadHobetaHeader(built);
  FUZZ_CHECK(back.storedChecksum == back.computedChecksum, "a built header carries its own checksum");
  FUZZ_CHECK(back.type == 'C' && back.start == 16384 && back.length == 6912 && back.sectors == 27 && built[13] == 0,
             "a built header describes a screen: " + Hex(built));
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 3 && name.compare(name.size() - 3, 3, ".$c") == 0) name.resize(name.size() - 3);
  else if (name.size() > 3 && name.compare(name.size() - 3, 3, ".$C") == 0) name.resize(name.size() - 3);
  FUZZ_CHECK(HobetaHeaderName(path) == name, "the header name is the file name without .$c");
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (std::size_t i = 0; i < 8; ++i) {
      const std::uint8_t expected = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
      FUZZ_CHECK(built[i] == expected, "an ASCII name fills the name field, blanks after: " + Hex(built));
    }
  }
  return 0;
}
