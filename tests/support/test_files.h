// Helpers for tests that touch the file system: a private temporary folder,
// writing and reading whole files, and the corpus of real files beside the
// repository (absent in a user's clone).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/screen.h"

namespace kelmarin::testing {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ =
        std::filesystem::temp_directory_path() / ("kelmarin-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The whole file in one read (the test programs build without optimisation,
// where a byte-by-byte stream iterator costs seconds over a table of disks).
// Empty when the file cannot be read.
inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  Bytes bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// A byte pattern that differs at every offset of a screen, so shifts show.
inline Bytes PatternBytes(std::size_t size, std::uint8_t seed = 0) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251 + seed) & 0xFF);
  return bytes;
}

// A screen holding PatternBytes, for tests that need every byte to differ.
inline ScreenImage PatternScreen(std::uint8_t seed = 0) {
  const Bytes bytes = PatternBytes(kScreenSize, seed);
  ScreenImage screen{};
  std::copy(bytes.begin(), bytes.end(), screen.begin());
  return screen;
}

// Every byte of the screen drawn from a seeded generator: bitmap and
// attributes of all kinds, flash and bright included.
inline ScreenImage RandomScreen(unsigned seed) {
  std::mt19937 gen(seed);
  ScreenImage s;
  for (auto& b : s) b = static_cast<std::uint8_t>(gen());
  return s;
}

inline std::filesystem::path CorpusDir() { return std::filesystem::path(KELMARIN_CORPUS_DIR); }

// The corpus files of one kind ("scr", "trd", "hobeta", "scl"), sorted; the
// calling test skips, saying so, when the corpus is absent.
inline std::vector<std::filesystem::path> CorpusFiles(const std::string& kind) {
  std::vector<std::filesystem::path> files;
  const auto dir = CorpusDir() / kind;
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

#define KELMARIN_REQUIRE_CORPUS(files)                                     \
  do {                                                                     \
    if ((files).empty())                                                   \
      GTEST_SKIP() << "corpus folder " << ::kelmarin::testing::CorpusDir() \
                   << " is absent; only the built fixtures ran";           \
  } while (0)

}  // namespace kelmarin::testing
