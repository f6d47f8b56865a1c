#include "editor/editing.h"

#include "display/render.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "editor/toolkit.h"
#include "editor/views.h"

namespace kelmarin {
namespace {

constexpr int kColumns = 32;
constexpr int kRows = 24;

// A report outside the canvas names no cell; it is ignored rather than
// taken to the nearest cell, so nothing outside the screen is ever touched.
bool InsideCanvas(int x, int y) {
  return x >= 0 && x < kEditorCanvasWidth && y >= 0 && y < kEditorCanvasHeight;
}

}  // namespace

void PressCanvasCell(Editor& editor, Toolkit& toolkit, int x, int y, MouseButton button) {
  if (!InsideCanvas(x, y)) return;
  const int col = x >> 4;
  const int row = y >> 4;
  const int last = button == MouseButton::Right ? kColumns - 1 : col;
  for (int c = col; c <= last; ++c) FlipCell(editor.screens.current(), c, row);
  RenderScreenViews(editor, toolkit, col, row);
}

void TrackCanvasPointer(Editor& editor, Toolkit& toolkit, int x, int y) {
  if (!InsideCanvas(x, y)) return;
  const int col = x >> 4;
  const int row = y >> 4;
  editor.pointerCol = col;
  editor.pointerRow = row;
  const std::uint8_t attribute = editor.screens.current()[AttributeOffset(col, row)];
  toolkit.SetWindowTitle(FormatStatusTitle(col, row, attribute, editor.document.CurrentFileName));
  RenderScreenViews(editor, toolkit, col, row);
}

std::string FormatStatusTitle(int col, int row, std::uint8_t attribute, std::string_view fileName) {
  std::string title;
  title.reserve(kWindowTitle.size() + 40 + fileName.size());
  title += kWindowTitle;
  title += ",x:";
  title += std::to_string(col);
  title += " y:";
  title += std::to_string(row);
  title += " attribute:";
  // Flash and bright, then paper, then ink, most significant bit first.
  for (int bit = 7; bit >= 0; --bit) {
    title += (attribute >> bit) & 1 ? '1' : '0';
    if (bit == 6 || bit == 3) title += ':';
  }
  title += " file:";
  title += fileName;
  return title;
}

void RefreshStatusTitle(Editor& editor, Toolkit& toolkit) {
  const int col = editor.pointerCol;
  const int row = editor.pointerRow;
  if (col < 0 || row < 0 || col >= kColumns || row >= kRows) return;
  const std::uint8_t attribute = editor.screens.current()[AttributeOffset(col, row)];
  toolkit.SetWindowTitle(FormatStatusTitle(col, row, attribute, editor.document.CurrentFileName));
}

}  // namespace kelmarin
