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

}  // namespace kelmarin
