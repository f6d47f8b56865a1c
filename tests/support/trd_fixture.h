// Small TR-DOS images and SCL archives built in the tests, independently of
// the code under test: a blank formatted 640 KiB disk, files appended the
// way TR-DOS lays them out, and an SCL archive with its checksum.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace kelmarin::testing {

using FixtureBytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kBlankTrdSize = 655360;

// 80 tracks, two sides: first free track 1 sector 0, 2544 free sectors.
inline FixtureBytes BlankTrdImage(std::string_view label = "FIXTURE") {
  FixtureBytes image(kBlankTrdSize, 0);
  std::uint8_t* info = image.data() + 2048;
  info[0xE1] = 0;
  info[0xE2] = 1;
  info[0xE3] = 0x16;
  info[0xE4] = 0;
  info[0xE5] = 2544 & 0xFF;
  info[0xE6] = 2544 >> 8;
  info[0xE7] = 0x10;
  for (std::size_t i = 0; i < 8; ++i) info[0xF5 + i] = i < label.size() ? label[i] : ' ';
  return image;
}

// Appends a file at the first free sector: catalogue entry, data, disk info.
inline void AppendTrdFile(FixtureBytes& image, std::string_view name, char type, std::uint16_t start,
                          std::uint16_t length, std::uint8_t sectors, const FixtureBytes& data) {
  std::uint8_t* info = image.data() + 2048;
  const int count = info[0xE4];
  const int first = info[0xE2] * 16 + info[0xE1];
  std::uint8_t* entry = image.data() + count * 16;
  for (std::size_t i = 0; i < 8; ++i) entry[i] = i < name.size() ? name[i] : ' ';
  entry[8] = static_cast<std::uint8_t>(type);
  entry[9] = static_cast<std::uint8_t>(start & 0xFF);
  entry[10] = static_cast<std::uint8_t>(start >> 8);
  entry[11] = static_cast<std::uint8_t>(length & 0xFF);
  entry[12] = static_cast<std::uint8_t>(length >> 8);
  entry[13] = sectors;
  entry[14] = static_cast<std::uint8_t>(first % 16);
  entry[15] = static_cast<std::uint8_t>(first / 16);
  const std::size_t offset = std::size_t(first) * 256;
  for (std::size_t i = 0; i < data.size() && i < std::size_t(sectors) * 256; ++i) image[offset + i] = data[i];
  const int next = first + sectors;
  const int free = (info[0xE5] | (info[0xE6] << 8)) - sectors;
  info[0xE1] = static_cast<std::uint8_t>(next % 16);
  info[0xE2] = static_cast<std::uint8_t>(next / 16);
  info[0xE4] = static_cast<std::uint8_t>(count + 1);
  info[0xE5] = static_cast<std::uint8_t>(free & 0xFF);
  info[0xE6] = static_cast<std::uint8_t>(free >> 8);
}

inline FixtureBytes FilledBytes(std::size_t size, std::uint8_t seed) {
  FixtureBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 13 + seed) & 0xFF);
  return bytes;
}

// The 3-entry disk the tests share: a 1-sector BASIC "boot", a 27-sector
// screen "pic" (at track 1, sector 1) and a 2-sector code file "small".
inline FixtureBytes ThreeFileTrdImage(const FixtureBytes& screen) {
  FixtureBytes image = BlankTrdImage();
  AppendTrdFile(image, "boot", 'B', 10, 200, 1, FilledBytes(200, 1));
  AppendTrdFile(image, "pic", 'C', 16384, 6912, 27, screen);
  AppendTrdFile(image, "small", 'C', 32768, 300, 2, FilledBytes(300, 2));
  return image;
}

struct SclFile {
  std::string name;
  char type;
  std::uint16_t start;
  std::uint16_t length;
  FixtureBytes data;  // padded with zeros to whole sectors
};

inline FixtureBytes SclArchiveBytes(const std::vector<SclFile>& files) {
  FixtureBytes bytes{'S', 'I', 'N', 'C', 'L', 'A', 'I', 'R', static_cast<std::uint8_t>(files.size())};
  for (const SclFile& f : files) {
    for (std::size_t i = 0; i < 8; ++i) bytes.push_back(i < f.name.size() ? f.name[i] : ' ');
    const std::size_t sectors = (f.data.size() + 255) / 256;
    for (int b : {int(f.type), f.start & 0xFF, f.start >> 8, f.length & 0xFF, f.length >> 8, int(sectors)})
      bytes.push_back(static_cast<std::uint8_t>(b));
  }
  for (const SclFile& f : files) {
    FixtureBytes data = f.data;
    data.resize((data.size() + 255) / 256 * 256, 0);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  const std::uint32_t sum = std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0});
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(sum >> shift));
  return bytes;
}

}  // namespace kelmarin::testing
