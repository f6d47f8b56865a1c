#include "editor/dispatch.h"

#include <array>

#include "display/render.h"
#include "editor/browser.h"
#include "editor/byte_commands.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/open.h"
#include "editor/operation.h"
#include "editor/save.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/load.h"
#include "ops/bitmap.h"
#include "ops/byte_ops.h"
#include "ops/optimize.h"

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

struct MenuEntry {
  MenuId id;
  void (*handler)(Editor&, Toolkit&);
};

const std::array<MenuEntry, 16> kMenuTable{{
    {MenuId::Open, OpenScreenCommand},
    {MenuId::Save, SaveCommand},
    {MenuId::SaveAs, SaveAsCommand},
    {MenuId::Quit, [](Editor& e, Toolkit&) { e.quitRequested = true; }},
    {MenuId::OptimizeOld,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables&) { OptimizeOld(s.current()); });
     }},
    {MenuId::OptimizeVortak,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables&) { OptimizeVortak(s.current()); });
     }},
    {MenuId::Invert,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables&) { InvertScreen(s.current()); });
     }},
    {MenuId::SplitExport, SplitExportCommand},
    {MenuId::FindContour,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables&) { FindContour(s.current(), s.scratch); });
     }},
    {MenuId::CreateMask,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables& tables) {
         CreateMask(s.current(), s.scratch, tables);
       });
     }},
    {MenuId::MirrorHorizontal,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables& tables) {
         MirrorHorizontal(s.current(), tables);
       });
     }},
    {MenuId::MirrorVertical,
     [](Editor& e, Toolkit& t) {
       RunScreenOperation(e, t, [](WorkScreens& s, const ScreenTables& tables) {
         MirrorVertical(s.current(), tables);
       });
     }},
    {MenuId::Undo,
     [](Editor& e, Toolkit& t) {
       RestoreUndoSnapshot(e.screens);
       Redraw(e, t);
     }},
    {MenuId::ViewNormal, [](Editor& e, Toolkit& t) { SelectView(e, t, ControlId::ViewNormalOption); }},
    {MenuId::ViewInk, [](Editor& e, Toolkit& t) { SelectView(e, t, ControlId::ViewInkOption); }},
    {MenuId::ViewPaper, [](Editor& e, Toolkit& t) { SelectView(e, t, ControlId::ViewPaperOption); }},
}};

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

const std::array<ControlEntry, 15> kControlTable{{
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
}};

struct DropEntry {
  ControlId control;
  void (*handler)(Editor&, Toolkit&, std::string_view);
};

const std::array<DropEntry, 3> kDropTable{{
    {ControlId::BitmapCanvas, DropScreenFile},
    {ControlId::ColourCanvas, DropScreenFile},
    {ControlId::TrdList, DropTrdImage},
}};

// Any event but a pointer motion may change the title or what it shows (the
// cell's attribute, the file name): the next motion writes it again.
void ForgetStatusTitle(Editor& editor) {
  editor.titleCol = -1;
  editor.titleRow = -1;
}

}  // namespace

const std::vector<MenuItem>& MenuBarItems() {
  static const std::vector<MenuItem> items{
      {"File", 0, "Open..\tCtrl+O"},
      {"File", 1, "Save\tCtrl+S"},
      {"File", 2, "Save As.."},
      {"File", -1, ""},
      {"File", 3, "Quit\tCtrl+Q"},
      {"Operations", 4, "Optimize(old)"},
      {"Operations", 5, "Optimize(vortak)"},
      {"Operations", 6, "Invert"},
      {"Operations", 7, "Split picture+attributes"},
      {"Operations", 8, "Find contour"},
      {"Operations", 9, "Create Mask"},
      {"Operations", -1, ""},
      {"Operations", 10, "Mirror Horisontal"},
      {"Operations", 11, "Mirror Vertical"},
      {"View", 13, "Normal\tAlt+1"},
      {"View", 14, "ink\tAlt+2"},
      {"View", 15, "paper\tAlt+3"},
      {"", 12, "Undo"},
  };
  return items;
}

std::string StartEditor(Editor& editor, Toolkit& toolkit, const std::vector<std::string>& arguments) {
  std::string refusal = LoadStartupScreen(editor, toolkit, arguments);
  BuildScreenTables(editor.tables);
  return refusal;
}

void DispatchMenuCommand(Editor& editor, Toolkit& toolkit, int menuId) {
  ForgetStatusTitle(editor);
  for (const MenuEntry& entry : kMenuTable) {
    if (static_cast<int>(entry.id) == menuId) {
      entry.handler(editor, toolkit);
      return;
    }
  }
}

void DispatchControlEvent(Editor& editor, Toolkit& toolkit, int controlId, ControlEventType type,
                          int x, int y) {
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
    case EventKind::Menu:
      DispatchMenuCommand(editor, toolkit, event.id);
      break;
    case EventKind::Control:
      DispatchControlEvent(editor, toolkit, event.id, event.type, event.x, event.y);
      break;
    case EventKind::FileDrop:
      DispatchFileDrop(editor, toolkit, event.id, event.text);
      break;
    case EventKind::CloseWindow:
      return false;
  }
  if (editor.quitRequested) return false;
  return true;
}

}  // namespace kelmarin
