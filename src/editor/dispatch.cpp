#include "editor/dispatch.h"

#include <array>

#include "display/render.h"
#include "editor/browser.h"
#include "editor/byte_commands.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "editor/operation.h"
#include "editor/picture_out.h"
#include "editor/save.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/load.h"
#include "ops/operation_list.h"

namespace kelmarin {
namespace {

void Redraw(Editor& editor, Toolkit& toolkit) { RenderScreenViews(editor, toolkit, -1, -1); }

// The three view options, set in the order 12, 13, 14 so that exactly one is
// selected when the redraw reads them.
void SelectView(Editor& editor, Toolkit& toolkit, ControlId selected) {
  for (ControlId option : {ControlId::ViewNormalOption, ControlId::ViewInkOption, ControlId::ViewPaperOption})
    toolkit.SetChecked(option, option == selected);
  Redraw(editor, toolkit);
}

// A menu row: a command of the editor's own, or an operation of the ops
// library's list, which runs inside the undo frame.
struct MenuEntry {
  MenuId id;
  bool runsOperation;
  void (*command)(Editor&, Toolkit&);  // when it runs no operation
  const NamedOperation* operation;     // when it does
};

constexpr MenuEntry Command(MenuId id, void (*command)(Editor&, Toolkit&)) { return {id, false, command, nullptr}; }
consteval MenuEntry Operation(MenuId id, OperationKind kind) { return {id, true, nullptr, &OperationOfKind(kind)}; }

void Quit(Editor& e, Toolkit&) { e.quitRequested = true; }
void Undo(Editor& e, Toolkit& t) {
  RestoreUndoSnapshot(e.screens);
  Redraw(e, t);
}
void ViewNormal(Editor& e, Toolkit& t) { SelectView(e, t, ControlId::ViewNormalOption); }
void ViewInk(Editor& e, Toolkit& t) { SelectView(e, t, ControlId::ViewInkOption); }
void ViewPaper(Editor& e, Toolkit& t) { SelectView(e, t, ControlId::ViewPaperOption); }

// Indexed by menu id: one row for each, in id order.
constexpr std::array<MenuEntry, kMenuIdCount> kMenuTable{{
    Command(MenuId::Open, OpenScreenCommand),
    Command(MenuId::Save, SaveCommand),
    Command(MenuId::SaveAs, SaveAsCommand),
    Command(MenuId::Quit, Quit),
    Operation(MenuId::OptimizeOld, OperationKind::OptimizeOld),
    Operation(MenuId::OptimizeVortak, OperationKind::OptimizeVortak),
    Operation(MenuId::Invert, OperationKind::Invert),
    Command(MenuId::SplitExport, SplitExportCommand),
    Operation(MenuId::FindContour, OperationKind::Contour),
    Operation(MenuId::CreateMask, OperationKind::Mask),
    Operation(MenuId::MirrorHorizontal, OperationKind::MirrorHorizontal),
    Operation(MenuId::MirrorVertical, OperationKind::MirrorVertical),
    Command(MenuId::Undo, Undo),
    Command(MenuId::ViewNormal, ViewNormal),
    Command(MenuId::ViewInk, ViewInk),
    Command(MenuId::ViewPaper, ViewPaper),
    Command(MenuId::ExportPicture, ExportPictureCommand),
    Command(MenuId::Copy, CopyCommand),
    Command(MenuId::Paste, PasteCommand),
    Command(MenuId::ViewFlash, ToggleFlash),
}};

constexpr bool EveryMenuIdHasItsRow() {
  for (std::size_t i = 0; i < kMenuTable.size(); ++i)
    if (static_cast<std::size_t>(kMenuTable[i].id) != i) return false;
  return true;
}
static_assert(EveryMenuIdHasItsRow(), "kMenuTable needs one row per menu id, in id order");

struct ControlReport {
  ControlId control;
  ControlEventType type;
  int x;
  int y;
};

struct ControlEntry {
  ControlId control;
  bool anyType;  // the entry takes every report type of its control
  ControlEventType type;
  void (*handler)(Editor&, Toolkit&, const ControlReport&);
};

void RedrawOnReport(Editor& e, Toolkit& t, const ControlReport&) { Redraw(e, t); }
void LeftPress(Editor& e, Toolkit& t, const ControlReport& r) { PressCanvasCell(e, t, r.x, r.y, MouseButton::Left); }
void RightPress(Editor& e, Toolkit& t, const ControlReport& r) { PressCanvasCell(e, t, r.x, r.y, MouseButton::Right); }
void Motion(Editor& e, Toolkit& t, const ControlReport& r) { TrackCanvasPointer(e, t, r.x, r.y); }
void PickColour(Editor&, Toolkit& t, const ControlReport& r) { PickOperandColour(t, r.control); }

const auto kControlTable = std::to_array<ControlEntry>({
    {ControlId::B1ColourCombo, false, ControlEventType::Change, PickColour},
    {ControlId::B2ColourCombo, false, ControlEventType::Change, PickColour},
    {ControlId::TrdList, false, ControlEventType::DoubleClick,
     [](Editor& e, Toolkit& t, const ControlReport&) { TakeTrdEntry(e, t); }},
    {ControlId::TrdList, false, ControlEventType::Click,
     [](Editor& e, Toolkit& t, const ControlReport&) {
       const int row = t.SelectedIndex(ControlId::TrdList);
       if (row >= 0) PreviewTrdEntry(e, t, row);
     }},
    {ControlId::GridCheck, true, ControlEventType::Other, RedrawOnReport},
    {ControlId::ViewNormalOption, true, ControlEventType::Other, RedrawOnReport},
    {ControlId::ViewInkOption, true, ControlEventType::Other, RedrawOnReport},
    {ControlId::ViewPaperOption, true, ControlEventType::Other, RedrawOnReport},
    {ControlId::GoButton, false, ControlEventType::Click,
     [](Editor& e, Toolkit& t, const ControlReport&) { RunByteOperation(e, t); }},
    {ControlId::BitmapCanvas, false, ControlEventType::LeftButtonDown, LeftPress},
    {ControlId::ColourCanvas, false, ControlEventType::LeftButtonDown, LeftPress},
    {ControlId::BitmapCanvas, false, ControlEventType::RightButtonDown, RightPress},
    {ControlId::ColourCanvas, false, ControlEventType::RightButtonDown, RightPress},
    {ControlId::BitmapCanvas, false, ControlEventType::MouseMove, Motion},
    {ControlId::ColourCanvas, false, ControlEventType::MouseMove, Motion},
});

struct DropEntry {
  ControlId control;
  void (*handler)(Editor&, Toolkit&, std::string_view);
};

const auto kDropTable = std::to_array<DropEntry>({
    {ControlId::BitmapCanvas, DropScreenFile},
    {ControlId::ColourCanvas, DropScreenFile},
    {ControlId::TrdList, DropTrdImage},
});

// Any event but a pointer motion may change the title or what it shows (the
// cell's attribute, the file name): the next motion writes it again.
void ForgetStatusTitle(Editor& editor) {
  editor.titleCol = -1;
  editor.titleRow = -1;
}

}  // namespace

const std::vector<MenuItem>& MenuBarItems() {
  static const std::vector<MenuItem> items(kMenuBarItems.begin(), kMenuBarItems.end());
  return items;
}

std::string StartEditor(Editor& editor, Toolkit& toolkit, const std::vector<std::string>& arguments) {
  std::string refusal = LoadStartupScreen(editor, toolkit, arguments);
  BuildScreenTables(editor.tables);
  return refusal;
}

void DispatchMenuCommand(Editor& editor, Toolkit& toolkit, int menuId) {
  ForgetStatusTitle(editor);
  if (menuId < 0 || menuId >= kMenuIdCount) return;
  const MenuEntry& entry = kMenuTable[static_cast<std::size_t>(menuId)];
  if (entry.runsOperation) {
    RunScreenOperation(editor, toolkit, StepOf(*entry.operation));
  } else {
    entry.command(editor, toolkit);
  }
}

void DispatchControlEvent(Editor& editor, Toolkit& toolkit, int controlId, ControlEventType type, int x, int y) {
  if (type != ControlEventType::MouseMove) ForgetStatusTitle(editor);
  for (const ControlEntry& entry : kControlTable) {
    if (static_cast<int>(entry.control) != controlId) continue;
    if (!entry.anyType && entry.type != type) continue;
    entry.handler(editor, toolkit, {entry.control, type, x, y});
    return;
  }
}

void DispatchFileDrop(Editor& editor, Toolkit& toolkit, int controlId, std::string_view paths) {
  ForgetStatusTitle(editor);
  for (const DropEntry& entry : kDropTable) {
    if (static_cast<int>(entry.control) == controlId) {
      entry.handler(editor, toolkit, paths);
      return;
    }
  }
}

bool HandleEvent(Editor& editor, Toolkit& toolkit, const Event& event) {
  switch (event.kind) {
    case EventKind::Menu: DispatchMenuCommand(editor, toolkit, event.id); break;
    case EventKind::Control: DispatchControlEvent(editor, toolkit, event.id, event.type, event.x, event.y); break;
    case EventKind::FileDrop: DispatchFileDrop(editor, toolkit, event.id, event.text); break;
    case EventKind::CloseWindow: return false;
  }
  if (editor.quitRequested) return false;
  return true;
}

}  // namespace kelmarin
