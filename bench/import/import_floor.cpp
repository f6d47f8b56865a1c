// The floor under kelmarin-cli import: each picture read, decoded and a
// screen file written, as import does into a folder (in one batch, synced
// once), without fitting or converting.
//   kelmarin_import_floor OUT-FOLDER PICTURE...
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/outputs.h"
#include "files/batch_write.h"
#include "files/file_io.h"
#include "import/image_file.h"

int main(int argc, char** argv) {
  using namespace kelmarin;
  if (argc < 3) {
    std::fprintf(stderr, "usage: kelmarin_import_floor OUT-FOLDER PICTURE...\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> bytes;
  DecodedImage image;
  std::string error;
  int failures = 0;
  BatchWriter batch;
  for (int i = 2; i < argc; ++i) {
    ScreenImage screen{};
    if (!ReadWholeFile(argv[i], bytes, error, kPictureFileLimit) || !DecodeImage(bytes, 0, image, error)) {
      ++failures;
      continue;
    }
    // The first pixels stand in for a screen, so the decode is not optimised away.
    for (std::size_t k = 0; k < screen.size() && k < image.pixels.size(); ++k)
      screen[k] = static_cast<std::uint8_t>(image.pixels[k]);
    const std::string path = (folder / (std::filesystem::path(argv[i]).stem().string() + ".scr")).string();
    const std::vector<std::uint8_t> out = ScreenFileBytes(kDefaultScreenFormat, screen, path);
    const ByteSpan parts[] = {out};
    if (!batch.Add(std::size_t(i), path, parts).ok()) ++failures;
  }
  batch.Commit([&failures](std::size_t, const WriteResult&) { ++failures; });
  return failures == 0 ? 0 : 1;
}
