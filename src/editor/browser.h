// The TR-DOS disk image browser: the catalogue list, the preview of an entry
// and taking an entry into the editor.
#pragma once

#include <string_view>

namespace kelmarin {

struct Editor;
class Toolkit;

void DropTrdImage(Editor& editor, Toolkit& toolkit, std::string_view paths);
void PreviewTrdEntry(Editor& editor, Toolkit& toolkit, int row);
void TakeTrdEntry(Editor& editor, Toolkit& toolkit);
void RenderTrdPreview(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
