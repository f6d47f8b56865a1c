#include "support/seeds.h"

#include <algorithm>

#include "support/trd_fixture.h"

namespace kelmarin::fuzz {

ScreenImage SeedScreen(std::uint8_t seed) {
  ScreenImage screen{};
  for (std::size_t i = 0; i < kScreenSize; ++i) screen[i] = static_cast<std::uint8_t>((i * 7 + i / 251 + seed) & 0xFF);
  return screen;
}

Bytes ScreenBytes(const ScreenImage& screen) { return Bytes(screen.begin(), screen.end()); }

void AppendBlock(Bytes& seed, std::span<const std::uint8_t> block) {
  const std::size_t length = std::min<std::size_t>(block.size(), 255);
  seed.push_back(static_cast<std::uint8_t>(length));
  seed.insert(seed.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
}

void AppendBlock(Bytes& seed, std::string_view block) {
  AppendBlock(seed, std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
}

Bytes HobetaFile(std::string_view name, const ScreenImage& screen) {
  Bytes file(17, 0);
  for (std::size_t i = 0; i < 8; ++i) file[i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
  const std::uint8_t fields[] = {'C', 0x00, 0x40, 0x00, 0x1B, 0x00, 27};
  std::copy(std::begin(fields), std::end(fields), file.begin() + 8);
  unsigned sum = 0;
  for (unsigned i = 0; i < 15; ++i) sum += file[i] * 257u + i;
  file[15] = static_cast<std::uint8_t>(sum & 0xFF);
  file[16] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
  file.insert(file.end(), screen.begin(), screen.end());
  return file;
}

Bytes SmallTrdImage(const ScreenImage& screen) {
  using namespace kelmarin::testing;
  FixtureBytes image(40 * 4096, 0);
  for (std::size_t i = 4096; i < image.size(); ++i) image[i] = FillerByte(i);
  std::uint8_t* info = image.data() + 2048;
  info[0xE2] = 1;
  info[0xE3] = 0x19;
  const int free = 40 * 16 - 16;
  info[0xE5] = free & 0xFF;
  info[0xE6] = free >> 8;
  info[0xE7] = 0x10;
  for (std::size_t i = 0; i < 8; ++i) info[0xF5 + i] = static_cast<std::uint8_t>("FUZZSEED"[i]);
  AppendTrdFile(image, "boot", 'B', 10, 200, 1, FilledBytes(200, 1));
  AppendTrdFile(image, "pic", 'C', 16384, 6912, 27, ScreenBytes(screen));
  AppendTrdFile(image, "small", 'C', 32768, 300, 2, FilledBytes(300, 2));
  return image;
}

Bytes SmallSclArchive(const ScreenImage& screen) {
  using namespace kelmarin::testing;
  return SclArchiveBytes({{"boot", 'B', 10, 200, FilledBytes(200, 1)}, {"pic", 'C', 16384, 6912, ScreenBytes(screen)}});
}

std::size_t TrimFiller(std::span<const std::uint8_t> bytes) {
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == FillerByte(end - 1)) --end;
  return end;
}

std::span<const std::uint8_t> FillerBytes() {
  static const Bytes bytes = [] {
    Bytes b(4u << 20);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = FillerByte(i);
    return b;
  }();
  return bytes;
}

std::string Hex(std::span<const std::uint8_t> bytes, std::size_t limit) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    if (i) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  if (bytes.size() > limit) text += " ...";
  return text;
}

}  // namespace kelmarin::fuzz

namespace kelmarin::fuzz {

Bytes DecodeTrdImage(Input& input) {
  const int layout = input.pick(4);
  const std::uint8_t count = (layout == 2 || layout == 3) ? input.u8() : 0;
  const std::span<const std::uint8_t> head = input.rest();
  Bytes image(head.begin(), head.end());
  if (layout == 0) return image;
  constexpr std::size_t kTypeAt = 2048 + 0xE3;
  const std::uint8_t type = image.size() > kTypeAt ? image[kTypeAt] : 0;
  std::size_t size = 0;
  switch (type) {
    case 0x16: size = 80 * 2 * 4096; break;
    case 0x17: size = 40 * 2 * 4096; break;
    case 0x18: size = 80 * 1 * 4096; break;
    default: size = 40 * 4096; break;
  }
  if (layout == 2) size -= std::size_t(count == 0 ? 1 : count) * 256;
  if (layout == 3) size += count;
  if (image.size() > size) image.resize(size);
  const std::span<const std::uint8_t> filler = FillerBytes().subspan(image.size(), size - image.size());
  image.insert(image.end(), filler.begin(), filler.end());
  return image;
}

Bytes EncodeTrdImage(std::span<const std::uint8_t> image) {
  Bytes input{1};
  input.insert(input.end(), image.begin(), image.begin() + static_cast<std::ptrdiff_t>(TrimFiller(image)));
  return input;
}

}  // namespace kelmarin::fuzz
