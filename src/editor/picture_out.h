// The screen out of the window and back in by other roads than files of
// its own: Export picture.. (a PNG, or an animated GIF of the flash), Copy
// (a picture and the screen's bytes on the clipboard) and Paste (the
// program's own screen as Open loads one, a picture through the import
// dialog).
#pragma once

#include <string_view>

namespace kelmarin {

struct Editor;
class Toolkit;

inline constexpr std::string_view kExportDialogTitle = "Export picture";
// As Open's lists: all files first, then the format's own, preselected.
inline constexpr std::string_view kPngFilters = "All files (*.*)|*.*|PNG pictures (*.png)|*.png";
inline constexpr std::string_view kGifFilters = "All files (*.*)|*.*|animated GIF pictures (*.gif)|*.gif";
inline constexpr int kPictureFilter = 1;
inline constexpr std::string_view kExportError = "the picture cannot be made!";
inline constexpr std::string_view kNothingToPaste = "the clipboard holds no screen and no picture!";
// The clipboard's picture is the colour view at this scale.
inline constexpr int kCopyScale = 2;

// The dialog, then the file dialog for the name (the extension the format's
// added when the name has none), then the file written whole or not at all.
void ExportPictureCommand(Editor& editor, Toolkit& toolkit);
void CopyCommand(Editor& editor, Toolkit& toolkit);
void PasteCommand(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
