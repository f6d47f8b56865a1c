// The picture reader and the importer behind it: any bytes are either
// refused with a reason and no pixels, or decoded to a picture of a sane
// size (the checks of picture_checks.h) that imports to a screen obeying
// the options. The first byte picks the options and the background; the
// rest is the file. picture_decode runs the decode alone, many times faster.
//   imported   (for half the inputs, the conversion being the slow part)
//              flash off; bright as forced; the exact mode's error no more
//              than that of a dithered mode on the same picture
#include <string>

#include "import/screen_import.h"
#include "picture_checks.h"

namespace kelmarin::fuzz {

// Every other seed imports.
std::vector<Bytes> Seeds() {
  return PictureSeeds([](std::size_t i) { return static_cast<std::uint8_t>(i * 37 + (i % 2) * 0x80); });
}

}  // namespace kelmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelmarin;
  using namespace kelmarin::fuzz;
  Input input(data, size);
  const std::uint8_t choice = input.u8();
  const std::span<const std::uint8_t> file = input.rest();
  const std::uint32_t background = ImportPaletteColour(choice % kImportPaletteSize);

  DecodedImage image;
  std::string error;
  if (!CheckedDecode(file, background, image)) return 0;
  if ((choice & 0x80) == 0) return 0;
  ImportOptions options;
  options.fit = static_cast<ImportFit>((choice >> 4) % 3);
  options.metric = (choice & 0x40) ? ImportMetric::Rgb : ImportMetric::Perceptual;
  options.bright = static_cast<ImportBright>((choice >> 2) % 3);
  options.border = background;
  ImportWork work;
  ScreenImage exact{};
  FUZZ_CHECK(ImportPicture(image.pixels.data(), image.width, image.height, options, work, exact, error),
             "a decoded picture imports: " + error);
  const std::vector<std::uint32_t> fitted = work.fitted;
  const std::uint64_t exactError = ScreenError(fitted.data(), exact, options.metric);
  {
    options.dither = (choice & 0x02) ? ImportDither::Diffusion : ImportDither::Ordered;
    ScreenImage dithered{};
    ConvertPicture(fitted.data(), options, work, dithered);
    FUZZ_CHECK(ScreenError(fitted.data(), dithered, options.metric) >= exactError,
               "no dither beats the exact mode on the undithered error");
    for (const ScreenImage* screen : {&exact, &dithered})
      for (std::size_t a = kAttributeStart; a < kScreenSize; ++a) {
        FUZZ_CHECK(((*screen)[a] & 0x80) == 0, "flash is off");
        if (options.bright != ImportBright::PerCell)
          FUZZ_CHECK(((*screen)[a] & 0x40) == (options.bright == ImportBright::On ? 0x40 : 0), "bright as forced");
      }
  }
  return 0;
}
