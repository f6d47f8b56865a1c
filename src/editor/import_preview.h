// What the import dialog offers and shows: its choices (fit, dither and its
// strength, bright rule, metric, border colour, palette and the
// adjustments) and the screens they make of one decoded picture. The
// picture is fitted once for each fit mode, however large it is; every
// other choice only converts the fitted 256 x 192 picture again, a matter
// of milliseconds, so the dialog answers a slider within a frame. The
// screens of the last choices are kept, so going back to one shows it
// again without converting it.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "import/image_file.h"
#include "import/screen_import.h"
#include "model/screen.h"

namespace kelmarin {

// The palettes the dialog offers, by their names on the command line.
inline constexpr std::array<const char*, 3> kImportPaletteNames = {"editor", "preview", "emulator"};

// What the import dialog lets the user choose.
struct ImportChoices {
  ImportFit fit = ImportFit::Fit;
  ImportDither dither = ImportDither::None;
  ImportBright bright = ImportBright::PerCell;
  ImportMetric metric = ImportMetric::Perceptual;
  int border = 0;   // colour 0-7
  int palette = 0;  // an index of kImportPaletteNames
  int strength = 100;
  ImportAdjustments adjust = {};
  bool operator==(const ImportChoices&) const = default;
};

// The converter's options for the choices; false when a choice is none of
// its kind's values.
bool ImportOptionsFor(const ImportChoices& choices, ImportOptions& options);

class ImportPreview {
 public:
  // The picture must outlive the preview.
  explicit ImportPreview(const DecodedImage& picture);

  const DecodedImage& Picture() const { return picture_; }

  // The screen the choices make of the picture, the very screen the
  // converter makes for their options; valid until the next call. nullptr,
  // with error saying why, when the picture cannot be converted (or a
  // choice is none of its kind's values).
  const ScreenImage* ScreenFor(const ImportChoices& choices, std::string& error);

  // Fits the picture in every fit mode now, so that no later choice needs
  // more than a conversion (the dialog calls it as it opens).
  void FitEveryMode();

  // How many screens have been converted so far, and how many times the
  // picture has been fitted.
  int Conversions() const { return conversions_; }
  int Fittings() const { return fittings_; }

 private:
  static constexpr std::size_t kKept = 64;

  const DecodedImage& picture_;
  // Per fit mode, the picture fitted inside a black border (empty until needed).
  std::array<std::vector<std::uint32_t>, 3> fitted_;
  ImportWork work_;
  std::vector<std::uint32_t> bordered_;
  // The screens of the last choices, the newest last.
  std::vector<std::pair<ImportChoices, ScreenImage>> kept_;
  int conversions_ = 0;
  int fittings_ = 0;
};

}  // namespace kelmarin
