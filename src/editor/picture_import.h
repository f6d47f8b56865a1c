// Pictures into the editor: Open and a drop of a picture file of any format the reader takes
// (told by its content) show the import dialog, and its OK makes the picture,
// converted by the chosen fit, dither and bright rule, the current screen.
// The choices live in the Editor for the rest of the run.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "editor/import_preview.h"

namespace kelmarin {

struct Editor;
class InputFile;
class Toolkit;

// The first line of the message for a picture that cannot be imported; the
// path and the reason follow it, one a line.
inline constexpr std::string_view kPictureRefused = "this picture cannot be imported!";

// false, with nothing done, when the open file is not a picture by its
// first bytes. Otherwise true: a picture the reader refuses (damaged, cut
// short, too large) is reported in a message box; a sound one is decoded
// once and goes to the import dialog, whose previews and OK share one
// ImportPreview, and on OK becomes the current screen, with the undo
// snapshot taken, no place to save to and the title written again. Cancel
// changes nothing, the choices included. path names the file in messages
// and becomes the current file name.
bool ImportPictureFile(Editor& editor, Toolkit& toolkit, const std::string& path, const InputFile& file);

// The same for a picture file's bytes from elsewhere (the clipboard): name
// stands for it in messages, and the screen made has no file name.
void ImportPictureBytes(Editor& editor, Toolkit& toolkit, const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace kelmarin
