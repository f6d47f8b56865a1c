// What the picture targets share: the picture files their seeds are made
// of (with the tests' builders, not the code under test), and the checks on
// a decode of any bytes:
//   refused    a reason of the reader's own (no decoder's text in brackets);
//              no pixels; bytes in none of the formats always refused as
//              "not a ... picture"
//   decoded    1 .. 40 million pixels, width x height of them; a fully
//              opaque format (JPEG, PPM, PGM) does not depend on the background
#pragma once

#include <optional>
#include <string>

#include "import/image_file.h"
#include "import/image_fixtures.h"
#include "support/fuzz.h"

namespace kelmarin::fuzz {

inline std::vector<Bytes> PictureFiles() {
  using namespace kelmarin::testing;
  std::vector<std::uint8_t> rgba, rgb;
  for (int i = 0; i < 20 * 15; ++i) {
    rgba.insert(rgba.end(), {std::uint8_t(i * 13), std::uint8_t(i * 7), std::uint8_t(i), std::uint8_t(i * 31)});
    rgb.insert(rgb.end(), {std::uint8_t(i * 13), std::uint8_t(i * 7), std::uint8_t(i)});
  }
  const Bytes bmp = BmpRgb(20, 15, rgb);
  std::vector<Bytes> files = {PngRgba(20, 15, rgba), JpegRgb(20, 15, rgb), BmpRgb(20, 15, rgb),
                              Png16(4, 3, std::vector<std::uint16_t>(36, 0x1234)),
                              GifFrames(6, 4, {0xFF0000, 0x00FF00}, {0, 1}),
                              JpegCmyk(8, 8, Filled(8, 8, {255, 0, 0, 255})),
                              // The hostile shapes: repeated scans, a size the data does not
                              // hold, rows stored top first, 16 bits with alpha, palettes.
                              RepeatLastScan(JpegWritten(16, 8, rgb, JpegKind::Progressive), 3),
                              JpegClaiming(JpegWritten(8, 8, rgb, JpegKind::ProgressiveFullColour), 6000, 6000),
                              BmpTopDown(BmpRgb(20, 15, rgb)),
                              BmpClaiming(Bytes(bmp.begin(), bmp.begin() + 70), 6000, 6000),
                              BmpBuilt(8, 4, 4, 12, 0, {0x102030, 0xFF8000}, Bytes(16, 0x10)),
                              BmpBuilt(5, 3, 32, 40, 0, {}, Bytes(rgba.begin(), rgba.begin() + 60)), GifOnePixel(1, 1),
                              GifOnePixel(6000, 6000), Png16Rgba(5, 4, [](int y, std::vector<std::uint16_t>& row) {
                                for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint16_t(i * 4099 + y);
                              })};
  // The formats read through libtiff and libwebp and the Netpbm ones.
  std::vector<std::uint16_t> samples(rgb.begin(), rgb.end());
  files.push_back(Netpbm("P6", 20, 15, 255, samples));
  files.push_back(Netpbm("P3", 4, 3, 1000, std::vector<std::uint16_t>(samples.begin(), samples.begin() + 36)));
  files.push_back(Netpbm("P5", 6, 5, 65535, std::vector<std::uint16_t>(30, 0x1234)));
  files.push_back(Netpbm("P2", 6, 5, 15, std::vector<std::uint16_t>(30, 7)));
  TiffLayout tiff;
  tiff.width = 20, tiff.height = 15, tiff.rowsPerStrip = 4, tiff.data = rgb;
  files.push_back(TiffBuilt(tiff));
  TiffLayout alpha = tiff;
  alpha.samplesPerPixel = 4, alpha.extraSample = 2, alpha.bigEndian = true, alpha.data = rgba;
  files.push_back(TiffBuilt(alpha));
  TiffLayout palette;
  palette.width = 8, palette.height = 4, palette.samplesPerPixel = 1, palette.bitsPerSample = 4;
  palette.photometric = 3, palette.data = Bytes(16, 0x12), palette.colourMap.assign(48, 0x8000);
  files.push_back(TiffBuilt(palette));
  files.push_back(WebpLossless(20, 15, rgba));
  files.push_back(WebpLossy(20, 15, rgb));
  files.push_back(WebpAnimated(6, 4, {0xFF0000, 0x00FF00}));
  return files;
}

// The seeds: each picture file behind a first byte made from its number.
inline std::vector<Bytes> PictureSeeds(std::uint8_t (*firstByte)(std::size_t index)) {
  const std::vector<Bytes> files = PictureFiles();
  std::vector<Bytes> seeds;
  for (std::size_t i = 0; i < files.size(); ++i) {
    Bytes seed{firstByte(i)};
    seed.insert(seed.end(), files[i].begin(), files[i].end());
    seeds.push_back(seed);
  }
  return seeds;
}

// Decodes file over background into image, checking what any decode must
// hold; whether it decoded.
inline bool CheckedDecode(std::span<const std::uint8_t> file, std::uint32_t background, DecodedImage& image) {
  std::string error;
  const bool decoded = DecodeImage(file, background, image, error);
  if (!DetectImageFormat(file))
    FUZZ_CHECK(!decoded && error == "not a " + ImageFormatList() + " picture", "unknown bytes are refused: " + error);
  if (!decoded) {
    FUZZ_CHECK(!error.empty(), "a refusal says why");
    FUZZ_CHECK(error.find('(') == std::string::npos, "a refusal is the reader's own words: " + error);
    FUZZ_CHECK(image.pixels.empty() && image.width == 0, "a refusal gives no pixels");
    return false;
  }
  FUZZ_CHECK(image.width > 0 && image.height > 0, "a decoded picture has pixels");
  FUZZ_CHECK(std::uint64_t(image.width) * std::uint64_t(image.height) <= kMaxImagePixels, "within the limit");
  FUZZ_CHECK(image.pixels.size() == std::size_t(image.width) * std::size_t(image.height), "width x height pixels");
  const std::optional<ImageFormat> format = DetectImageFormat(file);
  if (format == ImageFormat::Jpeg || format == ImageFormat::Ppm || format == ImageFormat::Pgm) {
    DecodedImage other;
    FUZZ_CHECK(DecodeImage(file, background ^ 0xFFFFFFu, other, error) && other.pixels == image.pixels,
               "JPEG, PPM and PGM are opaque");
  }
  return true;
}

}  // namespace kelmarin::fuzz
