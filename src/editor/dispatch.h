// Start-up of the core, the three dispatch tables (menu, control, drop) and
// the handling of one event. The shell turns each toolkit signal into one
// Event and hands it to HandleEvent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/ids.h"
#include "editor/menu_bar.h"

namespace kelmarin {

struct Editor;
class Toolkit;

struct Event {
  EventKind kind = EventKind::Menu;
  int id = 0;  // menu item or control identifier
  ControlEventType type = ControlEventType::Other;
  int x = 0;  // pointer position in canvas pixels, for canvas reports
  int y = 0;
  std::string text;  // dropped paths, separated by line feeds
};

// The menu bar's items (editor/menu_bar.h), as a list.
const std::vector<MenuItem>& MenuBarItems();

// Start-up after the window exists: the command-line load, then the tables.
// Answers why the arguments loaded nothing, or "" (see LoadStartupScreen).
std::string StartEditor(Editor& editor, Toolkit& toolkit, const std::vector<std::string>& arguments);

void DispatchMenuCommand(Editor& editor, Toolkit& toolkit, int menuId);
void DispatchControlEvent(Editor& editor, Toolkit& toolkit, int controlId, ControlEventType type, int x, int y);
void DispatchFileDrop(Editor& editor, Toolkit& toolkit, int controlId, std::string_view paths);

// Dispatches one event by its kind; false when the loop is to end (the window
// was closed or Quit was chosen).
bool HandleEvent(Editor& editor, Toolkit& toolkit, const Event& event);

}  // namespace kelmarin
