#include "display/editing.h"
namespace kelmarin {
void PressCanvasCell(Editor&, Toolkit&, int, int, MouseButton) {}
void TrackCanvasPointer(Editor&, Toolkit&, int, int) {}
std::string FormatStatusTitle(int, int, std::uint8_t, std::string_view) { return {}; }
}  // namespace kelmarin
