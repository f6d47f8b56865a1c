// Bringing a screen in from a file: the Open command, a drop on an editor
// canvas and the command-line argument. Screens are recognised by size alone;
// a file of another size that is a TRD image or an SCL archive is listed on
// the "TRD" tab instead, and Open or a drop of a picture file imports it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/formats.h"

namespace kelmarin {

struct Editor;
class Toolkit;

inline constexpr std::string_view kFileDialogTitle = "Please choose file to load";
// The filter list is the table's (files/formats.h, OpenFilters); the plain
// screen filter is preselected.
inline constexpr int kScreenFilter = FilterOf(kDefaultScreenFormat);

void OpenScreenCommand(Editor& editor, Toolkit& toolkit);
void DropScreenFile(Editor& editor, Toolkit& toolkit, std::string_view paths);
// Empty when the arguments were loaded or there were none; otherwise the one
// line that says why nothing was loaded (the window shows nothing for it).
std::string LoadStartupScreen(Editor& editor, Toolkit& toolkit, const std::vector<std::string>& arguments);

}  // namespace kelmarin
