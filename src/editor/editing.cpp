#include "editor/editing.h"

#include <charconv>

#include "display/render.h"
#include "editor/editor.h"
#include "editor/layout.h"
#include "editor/toolkit.h"
#include "editor/views.h"

namespace kelmarin {
namespace {

// A report outside the canvas names no cell; it is ignored rather than
// taken to the nearest cell, so nothing outside the screen is ever touched.
bool InsideCanvas(int x, int y) { return x >= 0 && x < kEditorCanvasWidth && y >= 0 && y < kEditorCanvasHeight; }

}  // namespace

void PressCanvasCell(Editor& editor, Toolkit& toolkit, int x, int y, MouseButton button) {
  if (!InsideCanvas(x, y)) return;
  const int col = x >> 4;
  const int row = y >> 4;
  const int last = button == MouseButton::Right ? kScreenColumns - 1 : col;
  for (int c = col; c <= last; ++c) FlipCell(editor.screens.current(), c, row);
  RenderScreenViews(editor, toolkit, col, row);
}

void TrackCanvasPointer(Editor& editor, Toolkit& toolkit, int x, int y) {
  if (!InsideCanvas(x, y)) return;
  const int col = x >> 4;
  const int row = y >> 4;
  editor.pointerCol = col;
  editor.pointerRow = row;
  // Within the cell the title was written for, it would be written the same.
  if (editor.titleCol != col || editor.titleRow != row) {
    const std::uint8_t attribute = editor.screens.current()[AttributeOffset(col, row)];
    editor.statusTitle.clear();
    AppendStatusTitle(editor.statusTitle, col, row, attribute, editor.document.CurrentFileName);
    toolkit.SetWindowTitle(editor.statusTitle);
    editor.titleCol = col;
    editor.titleRow = row;
  }
  ShowHighlightedCell(editor, toolkit, col, row);
}

void AppendStatusTitle(std::string& title, int col, int row, std::uint8_t attribute, std::string_view fileName) {
  const auto appendNumber = [&title](int n) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    title.append(digits, end);
  };
  title.reserve(title.size() + kWindowTitle.size() + 40 + fileName.size());
  title += kWindowTitle;
  title += ",x:";
  appendNumber(col);
  title += " y:";
  appendNumber(row);
  title += " attribute:";
  // Flash and bright, then paper, then ink, most significant bit first.
  for (int bit = 7; bit >= 0; --bit) {
    title += (attribute >> bit) & 1 ? '1' : '0';
    if (bit == 6 || bit == 3) title += ':';
  }
  title += " file:";
  title += fileName;
}

std::string FormatStatusTitle(int col, int row, std::uint8_t attribute, std::string_view fileName) {
  std::string title;
  AppendStatusTitle(title, col, row, attribute, fileName);
  return title;
}

void RefreshStatusTitle(Editor& editor, Toolkit& toolkit) {
  const int col = editor.pointerCol;
  const int row = editor.pointerRow;
  if (col < 0 || row < 0 || col >= kScreenColumns || row >= kScreenRows) return;
  const std::uint8_t attribute = editor.screens.current()[AttributeOffset(col, row)];
  toolkit.SetWindowTitle(FormatStatusTitle(col, row, attribute, editor.document.CurrentFileName));
}

}  // namespace kelmarin
