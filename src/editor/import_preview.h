// What the import dialog offers and shows: the three choices (fit, dither,
// bright rule) and the screens they make of one decoded picture. The
// dialog asks for the screen of each choice it shows, and the import takes
// the chosen one on OK; each choice's screen is converted once, however
// often it is asked for.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "import/image_file.h"
#include "import/screen_import.h"
#include "model/screen.h"

namespace kelmarin {

// What the import dialog lets the user choose; the rest of ImportOptions
// keeps its default (the perceptual metric, a black border).
struct ImportChoices {
  ImportFit fit = ImportFit::Fit;
  ImportDither dither = ImportDither::None;
  ImportBright bright = ImportBright::PerCell;
  bool operator==(const ImportChoices&) const = default;
};

ImportOptions ImportOptionsFor(const ImportChoices& choices);

class ImportPreview {
 public:
  // The picture must outlive the preview.
  explicit ImportPreview(const DecodedImage& picture);

  const DecodedImage& Picture() const { return picture_; }

  // The screen the choices make of the picture, the very screen the
  // converter makes for ImportOptionsFor(choices); kept until the preview
  // ends. nullptr, with error saying why, when the picture cannot be
  // converted (or a choice is none of its kind's values).
  const ScreenImage* ScreenFor(const ImportChoices& choices, std::string& error);

  // How many screens have been converted so far.
  int Conversions() const { return conversions_; }

 private:
  // 3 fits x 3 dithers x 3 bright rules.
  static constexpr std::size_t kChoiceCount = 27;

  const DecodedImage& picture_;
  // The picture fitted for fitFor_, kept while only the dither or the
  // bright rule changes.
  ImportWork work_;
  bool fitted_ = false;
  ImportFit fitFor_ = ImportFit::Fit;
  std::array<bool, kChoiceCount> made_{};
  std::vector<ScreenImage> screens_;
  int conversions_ = 0;
};

}  // namespace kelmarin
