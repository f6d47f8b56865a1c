// Shared by the importer's tests: colours, linear light, and the sample
// photos of python3-skimage read through the program's own reader.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "import/image_file.h"
#include "support/test_files.h"

namespace kelmarin::testing {

constexpr std::uint32_t Rgb(int r, int g, int b) {
  return (std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) | std::uint32_t(b & 0xFF);
}

inline double Linear(int level) {
  const double c = level / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The sample photos that are installed, of astronaut, chelsea, coffee and rocket.
inline std::vector<std::string> SamplePhotos() {
  const std::filesystem::path folder = "/usr/lib/python3/dist-packages/skimage/data";
  std::vector<std::string> found;
  for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"})
    if (std::filesystem::is_regular_file(folder / name)) found.push_back((folder / name).string());
  return found;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

inline Picture LoadPicture(const std::string& path) {
  DecodedImage image;
  std::string error;
  const Bytes bytes = ReadBytes(path);
  EXPECT_TRUE(DecodeImage(bytes, 0, image, error)) << path << ": " << error;
  return {image.width, image.height, std::move(image.pixels)};
}

}  // namespace kelmarin::testing
