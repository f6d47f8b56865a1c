// The screen file formats: every kind of file that holds one screen by
// itself, with no container around it. Each row says how such a file is
// told apart (its size; its name's extension for reports), where its screen
// bytes lie, how its header is made and how Save puts a changed screen back,
// and how the file dialogs and the command line name it. Open, Save, Save As,
// a drop, the command-line load and every command of kelmarin-cli read this
// table; none of them names a format of its own.
//
// SourceKind also names the entries of containers (a TRD image, an SCL
// archive), which the container readers own: where the current screen came
// from, and so how Save writes it back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/hobeta.h"
#include "model/screen.h"

namespace kelmarin {

// SclEntry is this program's own addition: a screen taken from an entry of an
// SCL archive, which Save writes back together with the archive's checksum.
// TapeEntry: a screen taken from an entry of a TAP or TZX tape, which Save
// writes back into its block together with the block's check byte.
enum class SourceKind : int {
  None = -1,
  PlainFile = 1,
  TrdEntry = 2,
  HobetaFile = 4,
  SclEntry = 8,
  TapeEntry = 16,
  SnapshotEntry = 32,
};

// How Save puts a changed screen back into a file of the format.
enum class SaveBack {
  WholeFile,     // the file is replaced by the format's bytes, header and all
  BehindHeader,  // the screen bytes are replaced; the header and any tail stay
};

struct ScreenFormat {
  SourceKind kind = SourceKind::None;
  std::string_view toName;      // the value of --to
  std::string_view extension;   // lower case, no dot: what Save As and -o add
  std::string_view noun;        // "screen file": what info calls such a file
  std::string_view jsonName;    // info's "format" field
  std::string_view sizeNoun;    // "a screen file", for "... has 6912"
  std::string_view label;       // "screen", for "must end in .scr (screen)"
  std::string_view openFilter;  // the Open dialog's "text|pattern"
  std::string_view saveFilter;  // the Save As dialog's "text|pattern"
  // The file holds headerSize header bytes, then the screen's bytes from
  // screenStart, screenLength of them.
  std::size_t headerSize = 0;
  std::size_t screenStart = 0;
  std::size_t screenLength = kScreenSize;
  // The header written for a file at a path; nullptr for no header.
  std::vector<std::uint8_t> (*buildHeader)(std::string_view path) = nullptr;
  SaveBack saveBack = SaveBack::WholeFile;
  // The format convert writes such a file as in a folder without --to.
  SourceKind convertsTo = SourceKind::None;
  // Whether a name's extension (no dot, as found) belongs to the format's
  // family, for telling files apart by name where their size does not.
  bool (*inFamily)(std::string_view extension) = nullptr;

  constexpr std::size_t fileSize() const { return headerSize + screenLength; }
};

std::vector<std::uint8_t> HobetaHeaderBytes(std::string_view path);
// "scr", any letter case.
bool IsPlainScreenExtension(std::string_view extension);
// The Hobeta family: "$" or "!" and the type letter ("$c", "!c", "$b", ...).
bool IsHobetaExtension(std::string_view extension);

// The rows, in the order of the file dialogs' filters after "All files".
inline constexpr std::array<ScreenFormat, 2> kScreenFormats{{
    {.kind = SourceKind::PlainFile,
     .toName = "scr",
     .extension = "scr",
     .noun = "screen file",
     .jsonName = "screen",
     .sizeNoun = "a screen file",
     .label = "screen",
     .openFilter = "ZX Spectrum screens (*.scr)|*.scr",
     .saveFilter = "ZX Spectrum screens (*.scr)|*.scr",
     .convertsTo = SourceKind::HobetaFile,
     .inFamily = IsPlainScreenExtension},
    {.kind = SourceKind::HobetaFile,
     .toName = "hobeta",
     .extension = "$c",
     .noun = "Hobeta file",
     .jsonName = "hobeta",
     .sizeNoun = "a Hobeta screen file",
     .label = "Hobeta",
     .openFilter = "ZX Hobetf (*.$C)|*.$C",
     .saveFilter = "ZX Hobeta (*.$C)|*.$C",
     .headerSize = kHobetaHeaderSize,
     .buildHeader = HobetaHeaderBytes,
     .saveBack = SaveBack::BehindHeader,
     .convertsTo = SourceKind::PlainFile,
     .inFamily = IsHobetaExtension},
}};

// The format results go out in where nothing else decides: the first row.
inline constexpr const ScreenFormat& kDefaultScreenFormat = kScreenFormats[0];

// The largest file of any format, for buffers that take a whole one.
inline constexpr std::size_t kLargestScreenFile = [] {
  std::size_t largest = 0;
  for (const ScreenFormat& format : kScreenFormats) largest = std::max(largest, format.fileSize());
  return largest;
}();

// The first row whose file has this size; nullptr for none.
const ScreenFormat* FormatOfSize(std::uintmax_t size);
const ScreenFormat* FormatOfKind(SourceKind kind);
// By --to's value.
const ScreenFormat* FormatNamed(std::string_view toName);
// By a name ending in "." and a format's extension, in any letter case.
const ScreenFormat* FormatOfEnding(std::string_view name);
// By the family of the name's extension (ExtensionPart's rule).
const ScreenFormat* FormatOfFamily(std::string_view name);
// By a file dialog's filter index: 1 the first row, ...; nullptr for 0 "All
// files" and any index past the rows.
const ScreenFormat* FormatOfFilter(int filter);
inline constexpr int FilterOf(const ScreenFormat& format) {
  return static_cast<int>(&format - kScreenFormats.data()) + 1;
}

// The filter lists: "All files (*.*)|*.*", then each row's filter.
std::string OpenFilters();
std::string SaveAsFilters();

// Each row's part joined as a list reads: "scr or hobeta", "a, b or c"; or
// with a separator of its own ("scr|hobeta").
std::string JoinedFormats(std::string (*part)(const ScreenFormat&), std::string_view last = " or ",
                          std::string_view separator = ", ");
std::vector<std::string> FormatToNames();
// "a screen file has 6912, a Hobeta screen file 6929"
std::string FormatSizesText();

// The bytes of a file of the format holding the screen: the header built for
// headerPath, then the screen's part.
std::vector<std::uint8_t> ScreenFileBytes(const ScreenFormat& format, const ScreenImage& screen,
                                          std::string_view headerPath);
// The screen's part of a file of the format.
inline std::span<const std::uint8_t> ScreenPart(const ScreenFormat& format, const ScreenImage& screen) {
  return std::span<const std::uint8_t>(screen).subspan(format.screenStart, format.screenLength);
}
// What Save writes to a file of the format whose bytes are now file (empty
// for a file that has gone): for WholeFile the format's bytes anew, the
// header built for path; for BehindHeader the file with the screen's part
// written behind its header, every other byte kept and a short file grown
// with zeros.
std::vector<std::uint8_t> SavedFileBytes(const ScreenFormat& format, std::vector<std::uint8_t> file,
                                         const ScreenImage& screen, std::string_view path);
// Copies the screen bytes of a file's bytes into the screen: as many as the
// file holds after the header, at most the format's; the rest stays.
void ScreenFromFileBytes(const ScreenFormat& format, std::span<const std::uint8_t> file, ScreenImage& screen);

}  // namespace kelmarin
