// The menu bar as data: its items in order, each with the drop-down it
// belongs to, its menu id and its label. The Qt shell builds the bar from
// this table alone and checks at compile time that every id fits the arrays
// it indexes by them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "editor/ids.h"

namespace kelmarin {

struct MenuItem {
  std::string_view menu;     // the drop-down it belongs to; empty for a command on the bar itself
  std::optional<MenuId> id;  // none for a separator
  std::string_view label;    // the shortcut's text after a tab, as the menu shows it
};

// The one menu item with a check mark, shown as the Editor's flashShown.
inline constexpr MenuId kCheckedMenuItem = MenuId::ViewFlash;

inline constexpr auto kMenuBarItems = std::to_array<MenuItem>({
    {"File", MenuId::Open, "Open..\tCtrl+O"},
    {"File", MenuId::Save, "Save\tCtrl+S"},
    {"File", MenuId::SaveAs, "Save As.."},
    {"File", MenuId::ExportPicture, "Export picture.."},
    {"File", std::nullopt, ""},
    {"File", MenuId::Copy, "Copy\tCtrl+C"},
    {"File", MenuId::Paste, "Paste\tCtrl+V"},
    {"File", std::nullopt, ""},
    {"File", MenuId::Quit, "Quit\tCtrl+Q"},
    {"Operations", MenuId::OptimizeOld, "Optimize(old)"},
    {"Operations", MenuId::OptimizeVortak, "Optimize(vortak)"},
    {"Operations", MenuId::Invert, "Invert"},
    {"Operations", MenuId::SplitExport, "Split picture+attributes"},
    {"Operations", MenuId::FindContour, "Find contour"},
    {"Operations", MenuId::CreateMask, "Create Mask"},
    {"Operations", std::nullopt, ""},
    {"Operations", MenuId::MirrorHorizontal, "Mirror Horisontal"},
    {"Operations", MenuId::MirrorVertical, "Mirror Vertical"},
    {"View", MenuId::ViewNormal, "Normal\tAlt+1"},
    {"View", MenuId::ViewInk, "ink\tAlt+2"},
    {"View", MenuId::ViewPaper, "paper\tAlt+3"},
    {"View", std::nullopt, ""},
    {"View", MenuId::ViewFlash, "Flash"},
    {"", MenuId::Undo, "Undo"},
});

}  // namespace kelmarin
