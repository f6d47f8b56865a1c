// Writes the pictures that once cost the reader most time or memory into a
// folder, for hostile.sh to import under /usr/bin/time: progressive JPEGs
// of 6000 x 6000 whose last scan repeats, the slowest and the largest
// progressive JPEGs the limits take, and nearly 40-million-pixel PNG
// (16-bit RGBA), GIF and BMP files; and the small files that claim a size
// their data does not hold.
//   kelmarin_hostile_pictures FOLDER
#include <cstdio>
#include <string>

#include "import/image_fixtures.h"

namespace {

using namespace kelmarin::testing;

bool Write(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

constexpr int kSide = 6324;  // 39.99 million pixels

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelmarin_hostile_pictures FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  bool ok = true;
  {
    const Bytes photo = JpegWritten(6000, 6000, Filled(6000, 6000, {90, 140, 200}), JpegKind::Progressive);
    for (int scans : {1000, 10000, 100000})
      ok &= Write(folder + "jpeg-6000-" + std::to_string(scans) + "-scans.jpg", RepeatLastScan(photo, scans));
  }
  // 40 million pixels whose scans walk the picture about 9.3 times (the
  // usual 5.3, and the brightness, two thirds of the blocks, 6 more times).
  ok &=
      Write(folder + "jpeg-6324-progressive-6-more-scans.jpg",
            RepeatLastScan(JpegWritten(kSide, kSide, Filled(kSide, kSide, {90, 140, 200}), JpegKind::Progressive), 6));
  // 29 million pixels with colour kept whole: 175 MB of coefficients and
  // 117 MB of pixels, just inside the budget; and the same walked 9.7 times
  // over, about the slowest the scan limit lets through (the usual 4.7, and
  // the brightness, a third of the blocks, 15 more times).
  {
    const Bytes whole = JpegWritten(5400, 5400, Filled(5400, 5400, {90, 140, 200}), JpegKind::ProgressiveFullColour);
    ok &= Write(folder + "jpeg-5400-progressive-full-colour.jpg", whole);
    ok &= Write(folder + "jpeg-5400-progressive-full-colour-15-more-scans.jpg", RepeatLastScan(whole, 15));
  }
  ok &= Write(folder + "png-6324-16-bit-rgba.png", Png16Rgba(kSide, kSide, [](int y, std::vector<std::uint16_t>& row) {
                for (std::size_t i = 0; i < row.size(); ++i)
                  row[i] = static_cast<std::uint16_t>((i / 512 + y / 64) * 4099);
              }));
  ok &= Write(folder + "gif-6324.gif", GifFrames(kSide, kSide, {0xFF0000, 0x00FF00}, {0}));
  ok &= Write(folder + "bmp-6324-1-bit.bmp",
              BmpBuilt(kSide, kSide, 1, 40, 0, {0x000000, 0xFFFFFF}, Bytes(std::size_t(kSide + 7) / 8 * kSide, 0x5A)));
  const Bytes bmp = BmpRgb(4, 4, Filled(4, 4, {1, 2, 3}));
  ok &= Write(folder + "bmp-70-bytes-claiming-6000.bmp", BmpClaiming(Bytes(bmp.begin(), bmp.begin() + 70), 6000, 6000));
  ok &= Write(folder + "gif-35-bytes-claiming-6000.gif", GifOnePixel(6000, 6000));
  ok &= Write(folder + "bmp-256x192-top-down.bmp", BmpTopDown(BmpRgb(256, 192, Filled(256, 192, {200, 30, 30}))));
  // TIFFs of one strip packed in runs of 128 zeros: 40 million pixels of
  // 8-bit RGB, decoded; and of 16-bit RGBA, whose strip alone is over the budget.
  for (const int bits : {8, 16}) {
    TiffLayout tiff;
    tiff.width = tiff.height = kSide;
    tiff.compression = 32773;
    tiff.bitsPerSample = bits;
    tiff.samplesPerPixel = bits == 8 ? 3 : 4;
    tiff.extraSample = bits == 8 ? 0 : 2;
    const std::size_t runs = (std::size_t(kSide) * kSide * std::size_t(tiff.samplesPerPixel) * (bits / 8) + 127) / 128;
    for (std::size_t run = 0; run < runs; ++run) tiff.data.insert(tiff.data.end(), {0x81, 0});
    ok &= Write(folder + "tiff-6324-" + std::to_string(bits) + "-bit-packbits-strip.tif", TiffBuilt(tiff));
  }
  ok &= Write(folder + "ppm-20-bytes-claiming-6000.ppm", Netpbm("P6", 6000, 6000, 255, {1, 2, 3}));
  if (!ok) std::fprintf(stderr, "kelmarin_hostile_pictures: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
