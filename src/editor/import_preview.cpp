#include "editor/import_preview.h"

namespace kelmarin {
namespace {

// Each choice's place among the 27, or kChoiceCount for a value out of range.
std::size_t ChoiceIndex(const ImportChoices& c, std::size_t count) {
  const auto fit = static_cast<std::size_t>(c.fit);
  const auto dither = static_cast<std::size_t>(c.dither);
  const auto bright = static_cast<std::size_t>(c.bright);
  if (fit > 2 || dither > 2 || bright > 2) return count;
  return (fit * 3 + dither) * 3 + bright;
}

}  // namespace

ImportOptions ImportOptionsFor(const ImportChoices& choices) {
  ImportOptions options;
  options.fit = choices.fit;
  options.dither = choices.dither;
  options.bright = choices.bright;
  return options;
}

ImportPreview::ImportPreview(const DecodedImage& picture) : picture_(picture), screens_(kChoiceCount) {}

const ScreenImage* ImportPreview::ScreenFor(const ImportChoices& choices, std::string& error) {
  const std::size_t at = ChoiceIndex(choices, kChoiceCount);
  if (at >= kChoiceCount) {
    error = "no such import choice";
    return nullptr;
  }
  if (made_[at]) return &screens_[at];
  const ImportOptions options = ImportOptionsFor(choices);
  if (!fitted_ || fitFor_ != options.fit) {
    fitted_ =
        FitPicture(picture_.pixels.data(), picture_.width, picture_.height, options.fit, options.border, work_, error);
    fitFor_ = options.fit;
    if (!fitted_) return nullptr;
  }
  // ConvertPicture reads the fitted picture and leaves it as it is.
  ConvertPicture(work_.fitted.data(), options, work_, screens_[at]);
  ++conversions_;
  made_[at] = true;
  return &screens_[at];
}

}  // namespace kelmarin
