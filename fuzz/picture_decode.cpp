// The picture reader alone, on the same seeds as image_read but without the
// conversion that takes most of that target's time, so that the decoders'
// paths are walked many times more often in the same time. The first byte
// picks the background colour; the rest is the file. Checks: picture_checks.h.
#include "picture_checks.h"

namespace kelmarin::fuzz {

std::vector<Bytes> Seeds() {
  return PictureSeeds([](std::size_t i) { return static_cast<std::uint8_t>(i * 11); });
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  // Any colour, each channel from some of the byte's bits.
  const std::uint32_t pick = input.u8();
  const std::uint32_t background = (pick & 0xE0u) << 16 | (pick & 0x1Cu) << 11 | (pick & 0x03u) << 6;
  DecodedImage image;
  CheckedDecode(input.rest(), background, image);
  return 0;
}
