#include "editor/import_preview.h"

#include <algorithm>

#include "display/palette.h"

namespace kelmarin {

bool ImportOptionsFor(const ImportChoices& choices, ImportOptions& options) {
  const auto fit = static_cast<int>(choices.fit);
  const auto dither = static_cast<int>(choices.dither);
  const auto bright = static_cast<int>(choices.bright);
  const auto metric = static_cast<int>(choices.metric);
  if (fit < 0 || fit > 2 || dither < 0 || dither >= kImportDitherCount || bright < 0 || bright > 2 || metric < 0 ||
      metric > 1 || choices.border < 0 || choices.border > 7 || choices.palette < 0 ||
      choices.palette >= int(kImportPaletteNames.size()))
    return false;
  ImportOptions made;
  std::string error;
  if (!ParsePalette(kImportPaletteNames[std::size_t(choices.palette)], made.palette, error)) return false;
  made.fit = choices.fit;
  made.dither = choices.dither;
  made.bright = choices.bright;
  made.metric = choices.metric;
  made.border = made.palette[std::size_t(PaletteIndex(choices.border, false))];
  made.strength = choices.strength;
  made.adjust = choices.adjust;
  options = made;
  return true;
}

ImportPreview::ImportPreview(const DecodedImage& picture) : picture_(picture) {}

void ImportPreview::FitEveryMode() {
  std::string error;
  for (std::size_t fit = 0; fit < fitted_.size(); ++fit) {
    if (!fitted_[fit].empty()) continue;
    if (!FitPicture(picture_.pixels.data(), picture_.width, picture_.height, static_cast<ImportFit>(fit), 0, work_,
                    error))
      return;  // the first screen asked for says why
    ++fittings_;
    fitted_[fit] = work_.fitted;
  }
}

const ScreenImage* ImportPreview::ScreenFor(const ImportChoices& choices, std::string& error) {
  ImportOptions options;
  if (!ImportOptionsFor(choices, options)) {
    error = "no such import choice";
    return nullptr;
  }
  const auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) { return k.first == choices; });
  if (kept != kept_.end()) return &kept->second;
  std::vector<std::uint32_t>& fitted = fitted_[static_cast<std::size_t>(choices.fit)];
  if (fitted.empty()) {
    if (!FitPicture(picture_.pixels.data(), picture_.width, picture_.height, options.fit, 0, work_, error))
      return nullptr;
    ++fittings_;
    fitted = work_.fitted;
  }
  // The fitted picture with the chosen border: the picture FitPicture makes
  // with that border, without resampling it again.
  bordered_ = fitted;
  PaintBorder(picture_.width, picture_.height, options.fit, options.border, bordered_);
  if (kept_.size() == kKept) kept_.erase(kept_.begin());
  kept_.emplace_back(choices, ScreenImage{});
  ConvertPicture(bordered_.data(), options, work_, kept_.back().second);
  ++conversions_;
  return &kept_.back().second;
}

}  // namespace kelmarin
