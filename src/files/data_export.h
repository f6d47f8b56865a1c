// A screen, or a rectangle of its cells, as data for another program's
// build: assembler lines, a C array, numbered BASIC DATA lines or the raw
// bytes. Pure functions over the screen's bytes: which bytes go out and in
// what order (ExportedBytes), and the text that carries them (FormatExport).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/screen.h"

namespace kelmarin {

enum class ExportForm { Assembler, C, Basic, Binary };
enum class ExportData { Pixels, Attributes, Both };
// Display: the pixels as the screen stores them (interleaved lines).
// Linear: pixel line after pixel line from the top, each left to right.
// The attributes come row after row either way, after the pixels.
enum class ExportOrder { Display, Linear };

// A rectangle of character cells; the whole screen is {0, 0, 32, 24}.
struct CellRect {
  int col = 0;
  int row = 0;
  int width = kScreenColumns;
  int height = kScreenRows;
  bool operator==(const CellRect&) const = default;
};
inline constexpr CellRect kWholeScreen{};

// "COL,ROW,WIDTH,HEIGHT" in decimal, lying inside the 32 x 24 cells with a
// width and height of at least one; false, saying why, otherwise.
bool ParseCellRect(std::string_view text, CellRect& rect, std::string& error);

// The bytes a rectangle of the screen gives, pixels before attributes.
// Display order is the screen's own and is only for the whole screen; a
// smaller rectangle always goes out in linear order (its pixel lines from
// the top, each from its left column; then its attribute rows from the top).
std::vector<std::uint8_t> ExportedBytes(const ScreenImage& screen, const CellRect& rect, ExportData data,
                                        ExportOrder order);

// One line saying what the bytes are (how many, which cells, in what
// order), for the comment the assembler and C forms begin with.
std::string DescribeExport(const CellRect& rect, ExportData data, ExportOrder order, std::size_t bytes);

// How many bytes ExportedBytes gives for the rectangle and data.
std::size_t ExportedSize(const CellRect& rect, ExportData data);

// How the text forms are laid out. The symbol is the assembler label or the
// C array's name; start and step number the BASIC lines.
struct ExportLayout {
  std::string symbol = "screen";
  std::string directive = "db";  // or "defb"
  int perLine = 16;              // values on one line of text
  int basicStart = 10;
  int basicStep = 10;
  // What the bytes are: one line (no line feed, no "*/") the assembler and
  // C forms put before them as a comment; none when empty.
  std::string comment;
};

inline constexpr int kMaxPerLine = 64;
inline constexpr int kMaxBasicLine = 9999;  // the highest line number a Spectrum program may have
inline constexpr std::size_t kMaxSymbolLength = 63;

// false, saying why, when the name cannot serve as the form's symbol: an
// assembler label or a C identifier (a letter or an underscore, then
// letters, digits and underscores, at most kMaxSymbolLength), and not one
// of the words the form reserves (the Z80's mnemonics, registers,
// conditions and the assemblers' directives and operators, in any letter
// case; C's and C++'s keywords and the names beginning with an underscore,
// which C keeps for itself at file scope).
bool CheckExportSymbol(std::string_view name, ExportForm form, std::string& error);

// false, saying why, when the layout cannot carry this many bytes in the
// form: values per line outside 1 to kMaxPerLine, or BASIC line numbers
// that start at 0 or pass kMaxBasicLine.
bool CheckExportLayout(std::size_t bytes, ExportForm form, const ExportLayout& layout, std::string& error);

// The file's contents: for the text forms the lines below, each ending in a
// line feed; for Binary the bytes themselves. The layout is one
// CheckExportLayout accepted, the symbol one CheckExportSymbol accepted.
//   Assembler:  LABEL:  then lines of "        db $00,$1F,..."
//   C:          const unsigned char NAME[N] = {  lines of "    0x00, 0x1F,"  };
//   Basic:      10 DATA 0,31,...   20 DATA ...
std::vector<std::uint8_t> FormatExport(std::span<const std::uint8_t> bytes, ExportForm form,
                                       const ExportLayout& layout);

}  // namespace kelmarin
