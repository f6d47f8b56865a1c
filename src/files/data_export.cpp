#include "files/data_export.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kelmarin {
namespace {

// Words pasmo or another Z80 assembler reads as something other than a
// label, compared in lower case: mnemonics, registers, conditions,
// directives and expression operators.
constexpr std::string_view kAssemblerWords =
    " adc add and bit call ccf cp cpd cpdr cpi cpir cpl daa dec di djnz ei ex exx halt im in inc ind indr "
    "ini inir jp jr ld ldd lddr ldi ldir neg nop or otdr otir out outd outi pop push res ret reti retn "
    "rl rla rlc rlca rld rr rra rrc rrca rrd rst sbc scf set sla sll sli sra srl sub xor a b c d e h l i "
    "r af bc de hl ix iy sp ixh ixl iyh iyl xh xl yh yl nz z nc po pe p m org equ defl db defb dw defw "
    "ds defs dm defm dz end if else endif ifdef ifndef include incbin macro endm rept irp proc endp "
    "local public exitm nul high low not mod shl shr eq ne lt le gt ge byte word align phase dephase "
    "assume title page struct ends binary seek ";

// C's keywords to C23 and C++'s, so the array can be compiled as either.
constexpr std::string_view kCWords =
    " alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class co_await co_return co_yield compl concept const const_cast consteval constexpr "
    "constinit continue decltype default delete do double dynamic_cast else enum explicit export extern "
    "false float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr "
    "operator or or_eq private protected public register reinterpret_cast requires restrict return short "
    "signed sizeof static static_assert static_cast struct switch template this thread_local throw true "
    "try typedef typeid typename typeof typeof_unqual union unsigned using virtual void volatile wchar_t ";

bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Whether the word (an identifier, so non-empty and without blanks) is one
// of a list of words each with a blank before and after it.
bool Reserved(std::string_view words, std::string_view word) {
  for (std::size_t from = 0; (from = words.find(word, from)) != std::string_view::npos; ++from)
    if (words[from - 1] == ' ' && words[from + word.size()] == ' ') return true;
  return false;
}

// One field of --cells: decimal digits only, so "+3", " 3" and "3x" are refused.
bool ParseField(std::string_view text, int& value) {
  if (text.empty() || text.size() > 4) return false;
  const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
  return code == std::errc{} && end == text.data() + text.size() && std::isdigit(static_cast<unsigned char>(text[0]));
}

void AppendText(std::vector<std::uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

void AppendDecimal(std::vector<std::uint8_t>& out, unsigned value) {
  char digits[12];
  const auto [end, code] = std::to_chars(digits, digits + sizeof digits, value);
  out.insert(out.end(), digits, end);
}

void AppendHex(std::vector<std::uint8_t>& out, std::uint8_t value) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  out.push_back(static_cast<std::uint8_t>(kDigits[value >> 4]));
  out.push_back(static_cast<std::uint8_t>(kDigits[value & 15]));
}

std::size_t LineCount(std::size_t bytes, int perLine) {
  return (bytes + static_cast<std::size_t>(perLine) - 1) / static_cast<std::size_t>(perLine);
}

void FormatAssembler(std::span<const std::uint8_t> bytes, const ExportLayout& layout, std::vector<std::uint8_t>& out) {
  if (!layout.comment.empty()) {
    AppendText(out, "; ");
    AppendText(out, layout.comment);
    AppendText(out, "\n");
  }
  AppendText(out, layout.symbol);
  AppendText(out, ":\n");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool first = i % static_cast<std::size_t>(layout.perLine) == 0;
    if (first) {
      if (i != 0) AppendText(out, "\n");
      AppendText(out, "        ");
      AppendText(out, layout.directive);
      AppendText(out, " ");
    } else {
      AppendText(out, ",");
    }
    AppendText(out, "$");
    AppendHex(out, bytes[i]);
  }
  if (!bytes.empty()) AppendText(out, "\n");
}

void FormatC(std::span<const std::uint8_t> bytes, const ExportLayout& layout, std::vector<std::uint8_t>& out) {
  if (!layout.comment.empty()) {
    AppendText(out, "/* ");
    AppendText(out, layout.comment);
    AppendText(out, " */\n");
  }
  AppendText(out, "const unsigned char ");
  AppendText(out, layout.symbol);
  AppendText(out, "[");
  AppendDecimal(out, static_cast<unsigned>(bytes.size()));
  AppendText(out, "] = {\n");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool first = i % static_cast<std::size_t>(layout.perLine) == 0;
    const bool last = (i + 1) % static_cast<std::size_t>(layout.perLine) == 0 || i + 1 == bytes.size();
    AppendText(out, first ? "    0x" : " 0x");
    AppendHex(out, bytes[i]);
    AppendText(out, last ? ",\n" : ",");
  }
  AppendText(out, "};\n");
}

void FormatBasic(std::span<const std::uint8_t> bytes, const ExportLayout& layout, std::vector<std::uint8_t>& out) {
  unsigned line = static_cast<unsigned>(layout.basicStart);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool first = i % static_cast<std::size_t>(layout.perLine) == 0;
    if (first) {
      if (i != 0) {
        AppendText(out, "\n");
        line += static_cast<unsigned>(layout.basicStep);
      }
      AppendDecimal(out, line);
      AppendText(out, " DATA ");
    } else {
      AppendText(out, ",");
    }
    AppendDecimal(out, bytes[i]);
  }
  if (!bytes.empty()) AppendText(out, "\n");
}

}  // namespace

bool ParseCellRect(std::string_view text, CellRect& rect, std::string& error) {
  int fields[4] = {};
  std::size_t count = 0;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    if (count == 4 || !ParseField(field, fields[count])) {
      error = "--cells takes COL,ROW,WIDTH,HEIGHT: four whole numbers, such as 0,0,32,24";
      return false;
    }
    ++count;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count != 4) {
    error = "--cells takes COL,ROW,WIDTH,HEIGHT: four whole numbers, such as 0,0,32,24";
    return false;
  }
  const CellRect parsed{fields[0], fields[1], fields[2], fields[3]};
  if (parsed.width == 0 || parsed.height == 0) {
    error = "--cells needs a width and a height of at least one cell";
    return false;
  }
  if (parsed.col >= kScreenColumns || parsed.col + parsed.width > kScreenColumns) {
    error = "--cells passes the screen's right edge: columns are 0 to 31";
    return false;
  }
  if (parsed.row >= kScreenRows || parsed.row + parsed.height > kScreenRows) {
    error = "--cells passes the screen's bottom edge: rows are 0 to 23";
    return false;
  }
  rect = parsed;
  return true;
}

std::size_t ExportedSize(const CellRect& rect, ExportData data) {
  const std::size_t cells = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
  return (data != ExportData::Attributes ? cells * kCellPixels : 0) + (data != ExportData::Pixels ? cells : 0);
}

std::vector<std::uint8_t> ExportedBytes(const ScreenImage& screen, const CellRect& rect, ExportData data,
                                        ExportOrder order) {
  std::vector<std::uint8_t> bytes;
  const auto width = static_cast<std::size_t>(rect.width);
  bytes.reserve(ExportedSize(rect, data));
  if (data != ExportData::Attributes) {
    if (order == ExportOrder::Display && rect == kWholeScreen) {
      bytes.insert(bytes.end(), screen.begin(), screen.begin() + kBitmapSize);
    } else {
      for (int y = rect.row * kCellPixels; y < (rect.row + rect.height) * kCellPixels; ++y) {
        const auto* line = screen.data() + PixelByteOffset(rect.col * kCellPixels, y);
        bytes.insert(bytes.end(), line, line + width);
      }
    }
  }
  if (data != ExportData::Pixels) {
    for (int row = rect.row; row < rect.row + rect.height; ++row) {
      const auto* line = screen.data() + AttributeOffset(rect.col, row);
      bytes.insert(bytes.end(), line, line + width);
    }
  }
  return bytes;
}

std::string DescribeExport(const CellRect& rect, ExportData data, ExportOrder order, std::size_t bytes) {
  std::string text = std::to_string(bytes) + " bytes of ";
  if (rect == kWholeScreen) {
    text += "the whole screen";
  } else {
    text += "cells " + std::to_string(rect.col) + "," + std::to_string(rect.row) + " to " +
            std::to_string(rect.col + rect.width - 1) + "," + std::to_string(rect.row + rect.height - 1);
  }
  const bool display = order == ExportOrder::Display && rect == kWholeScreen;
  const char* pixels = display ? "the pixels in display order" : "the pixel lines from the top";
  switch (data) {
    case ExportData::Pixels: return text + ": " + pixels;
    case ExportData::Attributes: return text + ": the attributes row by row";
    case ExportData::Both: break;
  }
  return text + ": " + pixels + ", then the attributes row by row";
}

bool CheckExportSymbol(std::string_view name, ExportForm form, std::string& error) {
  const std::string what = form == ExportForm::C ? "the array's name" : "the label";
  if (name.empty() || !IsWordStart(name[0]) || !std::all_of(name.begin(), name.end(), IsWordChar)) {
    error = what + " " + std::string(name) + " is not an identifier: a letter or _ first, then letters, digits and _";
    return false;
  }
  if (name.size() > kMaxSymbolLength) {
    error = what + " " + std::string(name) + " is longer than " + std::to_string(kMaxSymbolLength) + " characters";
    return false;
  }
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  bool reserved = false;
  if (form == ExportForm::C) {
    // The array is defined at file scope, where C keeps every name that
    // begins with an underscore for itself (_Bool, _Atomic and the rest).
    reserved = Reserved(kCWords, name) || name[0] == '_';
  } else {
    reserved = Reserved(kAssemblerWords, lowered);
  }
  if (reserved) {
    error = what + " " + std::string(name) +
            (form == ExportForm::C ? " is a reserved word of C or C++" : " is a reserved word of Z80 assembler");
    return false;
  }
  return true;
}

bool CheckExportLayout(std::size_t bytes, ExportForm form, const ExportLayout& layout, std::string& error) {
  if (form == ExportForm::Binary) return true;
  if (layout.perLine < 1 || layout.perLine > kMaxPerLine) {
    error = "--per-line takes 1 to " + std::to_string(kMaxPerLine) + " values";
    return false;
  }
  if (form != ExportForm::Basic) return true;
  if (layout.basicStart < 1 || layout.basicStart > kMaxBasicLine || layout.basicStep < 1 ||
      layout.basicStep > kMaxBasicLine) {
    error = "BASIC line numbers (--start and --step) are 1 to " + std::to_string(kMaxBasicLine);
    return false;
  }
  const std::size_t lines = LineCount(bytes, layout.perLine);
  const std::size_t last = static_cast<std::size_t>(layout.basicStart) +
                           (lines == 0 ? 0 : lines - 1) * static_cast<std::size_t>(layout.basicStep);
  if (last > kMaxBasicLine) {
    error = "the " + std::to_string(lines) + " DATA lines would end at line " + std::to_string(last) +
            ", past the last line number " + std::to_string(kMaxBasicLine) +
            ": give a smaller --start or --step, or more --per-line";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> FormatExport(std::span<const std::uint8_t> bytes, ExportForm form,
                                       const ExportLayout& layout) {
  std::vector<std::uint8_t> out;
  switch (form) {
    case ExportForm::Binary: out.assign(bytes.begin(), bytes.end()); break;
    case ExportForm::Assembler:
      out.reserve(64 + bytes.size() * 4);
      FormatAssembler(bytes, layout, out);
      break;
    case ExportForm::C:
      out.reserve(128 + bytes.size() * 6);
      FormatC(bytes, layout, out);
      break;
    case ExportForm::Basic:
      out.reserve(64 + bytes.size() * 5);
      FormatBasic(bytes, layout, out);
      break;
  }
  return out;
}

}  // namespace kelmarin
