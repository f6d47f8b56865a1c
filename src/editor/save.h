// Writing the current screen out: Save back to where it came from, Save As
// a plain or Hobeta file, and the split export of pixels and attributes.
#pragma once

#include <string>
#include <string_view>

namespace kelmarin {

struct Editor;
class Toolkit;

// The filter list is the table's (files/formats.h, SaveAsFilters).
inline constexpr std::string_view kSaveError = "error saving file!";
inline constexpr std::string_view kLoadScreenFirst = "load screen first!";
inline constexpr std::string_view kEntryTooSmall = "entry is too small to hold a screen!";
inline constexpr std::string_view kEntryOnCatalogueTrack = "entry lies on the catalogue track!";
inline constexpr std::string_view kArchiveChanged = "archive has changed since it was listed!";
// Save As with "All files" takes the format from the name's ending; a name
// with no format's ending is refused with this text, and the dialog opens
// again: "nothing was written!", a line feed, and the endings.
std::string NameNeedsEnding();

// Save writes back to where the screen came from; with nowhere to write
// (nothing loaded, or only the command-line load) it runs Save As, whose
// dialog then starts at the current file's folder and name.
void SaveCommand(Editor& editor, Toolkit& toolkit);
void SaveAsCommand(Editor& editor, Toolkit& toolkit);
void SplitExportCommand(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
