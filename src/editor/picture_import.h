// Pictures into the editor: Open and a drop of a PNG, GIF, JPEG or BMP file
// (told by its content) show the import dialog, and its OK makes the picture,
// converted by the chosen fit, dither and bright rule, the current screen.
// The choices live in the Editor for the rest of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "import/screen_import.h"

namespace kelmarin {

struct Editor;
class Toolkit;

// What the import dialog lets the user choose; the rest of ImportOptions
// keeps its default (the perceptual metric, a black border).
struct ImportChoices {
  ImportFit fit = ImportFit::Fit;
  ImportDither dither = ImportDither::None;
  ImportBright bright = ImportBright::PerCell;
  bool operator==(const ImportChoices&) const = default;
};

ImportOptions ImportOptionsFor(const ImportChoices& choices);

// The first line of the message for a picture that cannot be imported; the
// path and the reason follow it, one a line.
inline constexpr std::string_view kPictureRefused = "this picture cannot be imported!";

// false, with nothing done, when the file is not a picture by its first
// bytes (or cannot be read). Otherwise true: a picture the reader refuses
// (damaged, cut short, too large) is reported in a message box; a sound
// one goes to the import dialog, and on OK becomes the current screen, with
// the undo snapshot taken, no place to save to and the title written again.
// Cancel changes nothing, the choices included.
bool ImportPictureFile(Editor& editor, Toolkit& toolkit, const std::string& path);

}  // namespace kelmarin
