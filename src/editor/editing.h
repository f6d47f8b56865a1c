// Editing cells with the mouse and the status title written on pointer motion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/ids.h"

namespace kelmarin {

struct Editor;
class Toolkit;

void PressCanvasCell(Editor& editor, Toolkit& toolkit, int x, int y, MouseButton button);
void TrackCanvasPointer(Editor& editor, Toolkit& toolkit, int x, int y);
std::string FormatStatusTitle(int col, int row, std::uint8_t attribute, std::string_view fileName);
// The same text appended to `title`: kept in one buffer, a motion builds it
// without allocating once the buffer has grown to a title's length.
void AppendStatusTitle(std::string& title, int col, int row, std::uint8_t attribute, std::string_view fileName);
// Writes the status title again for the cell of the last motion report, as a
// motion there would write it now: called when the file it names or the
// screen it reads has been replaced. Before any motion the title is left
// alone (it names no file yet).
void RefreshStatusTitle(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
