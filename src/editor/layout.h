// The main window's layout as data: its position and client size, the two tab
// pages, and every control with its kind, page, place, size, text, tooltip and
// initial check state, in creation order. The Qt shell builds the window from
// these tables and nothing else, so the layout can be read (and checked) in
// one place without a toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "display/render.h"
#include "editor/ids.h"

namespace kelmarin {

// The window's title, and the start of the status title a pointer motion writes.
inline constexpr std::string_view kWindowTitle = "Kelmarin 1.0h";

inline constexpr int kWindowLeft = 381;  // outer top-left corner on the screen
inline constexpr int kWindowTop = 118;
inline constexpr int kClientWidth = 1073;  // the area below the menu bar
inline constexpr int kClientHeight = 510;

struct ScreenRect {
  int left;
  int top;
  int width;
  int height;
  bool operator==(const ScreenRect&) const = default;
};

// Where the window's outer top-left corner goes for a frame of the given size
// in the screen's available area: at kWindowLeft, kWindowTop when the whole
// frame fits there; otherwise moved, on each axis, the least that makes it
// fit; on an axis where the frame is larger than the area, to the area's
// start (so the title bar and the menus stay reachable).
constexpr ScreenRect PlaceWindow(int frameWidth, int frameHeight, const ScreenRect& available) {
  const auto place = [](int wanted, int size, int start, int length) {
    if (size >= length) return start;
    if (wanted < start) return start;
    if (wanted + size > start + length) return start + length - size;
    return wanted;
  };
  return {place(kWindowLeft, frameWidth, available.left, available.width),
          place(kWindowTop, frameHeight, available.top, available.height), frameWidth, frameHeight};
}

inline constexpr std::array<std::string_view, 2> kTabTitles{"Image", "TRD"};

enum class ControlKind {
  Canvas,        // a pixel canvas showing one of the Editor's Canvas buffers
  FramedCanvas,  // the same inside a sunken border drawn around it
  CheckBox,
  OptionButton,  // one of the view group 12, 13, 14
  TextField,
  SwatchCombo,  // owner-drawn colour drop-down
  Combo,        // plain selection-only drop-down
  PushButton,
  ReportList,  // multi-column list with full-row single selection
};

struct ControlLayout {
  ControlId id;
  std::string_view name;
  ControlKind kind;
  int tab;  // the page the control sits on; its position is relative to that page
  int x;
  int y;
  int width;
  int height;
  std::string_view text;  // caption or initial field content
  std::string_view tooltip;
  bool checked;  // initial state of check boxes and option buttons
};

// Creation order: the "Image" page first, then the "TRD" page.
inline constexpr auto kControlTable = std::to_array<ControlLayout>({
    {ControlId::BitmapCanvas, "BitmapCanvas", ControlKind::Canvas, kImageTab, 0, 20, 512, 384, "",
     "pixels: left click flips a cell, right click the rest of its row", false},
    {ControlId::ColourCanvas, "ColourCanvas", ControlKind::Canvas, kImageTab, 530, 20, 512, 384, "",
     "colours: left click flips a cell, right click the rest of its row", false},
    {ControlId::GridCheck, "GridCheck", ControlKind::CheckBox, kImageTab, 0, 0, 80, 20, "Grid", "", false},
    {ControlId::ViewNormalOption, "ViewNormalOption", ControlKind::OptionButton, kImageTab, 100, 0, 80, 20, "Normal(1)",
     "", true},
    {ControlId::ViewInkOption, "ViewInkOption", ControlKind::OptionButton, kImageTab, 180, 0, 80, 20, "ink(2)", "",
     false},
    {ControlId::ViewPaperOption, "ViewPaperOption", ControlKind::OptionButton, kImageTab, 260, 0, 80, 20, "paper(3)",
     "", false},
    {ControlId::B1Field, "B1Field", ControlKind::TextField, kImageTab, 0, 405, 40, 20, "b1", "b1", false},
    {ControlId::B1ColourCombo, "B1ColourCombo", ControlKind::SwatchCombo, kImageTab, 0, 425, 40, 20, "",
     "puts this colour's number in b1", false},
    {ControlId::B2ColourCombo, "B2ColourCombo", ControlKind::SwatchCombo, kImageTab, 200, 425, 40, 20, "",
     "puts this colour's number in b2", false},
    {ControlId::ByteOpCombo, "ByteOpCombo", ControlKind::Combo, kImageTab, 40, 405, 160, 20, "",
     "the byte operation go! runs with b1 and b2", false},
    {ControlId::B2Field, "B2Field", ControlKind::TextField, kImageTab, 200, 405, 40, 20, "b2", "b2", false},
    {ControlId::GoButton, "GoButton", ControlKind::PushButton, kImageTab, 240, 405, 40, 20, "go!",
     "runs the chosen byte operation", false},
    // The preview's picture lies one pixel in, its 1-pixel border around it;
    // the list starts right after that border.
    {ControlId::TrdList, "TrdList", ControlKind::ReportList, kTrdTab, 258, 0, 390, 200, "", "", false},
    {ControlId::TrdPreviewCanvas, "TrdPreviewCanvas", ControlKind::FramedCanvas, kTrdTab, 1, 1, 256, 192, "", "",
     false},
    {ControlId::ScreensOnlyCheck, "ScreensOnlyCheck", ControlKind::CheckBox, kTrdTab, 650, 0, 40, 20, "f",
     "filter only screens", true},
});

// The border drawn around a framed canvas, outside its picture.
inline constexpr int kCanvasFrameWidth = 1;

// Painted in the empty catalogue list until it has rows.
inline constexpr std::string_view kTrdListEmptyHint = "Drop a TRD disk image or an SCL archive here";

inline constexpr std::array<std::string_view, 8> kByteOperationItems{
    "choose byte operations",
    "b1 replace to b2",
    "b1 AND b2",
    "b1 OR b2",
    "b1 EOR(xor) b2",
    "Change ink b1 to b2",
    "Change paper b1 to b2",
    "Change both ink/paper b1 to b2",
};

struct ListColumn {
  std::string_view title;
  int width;
};

inline constexpr auto kTrdListColumns = std::to_array<ListColumn>({
    {"Name", 100},
    {"T", 40},
    {"StA", 50},
    {"Size", 50},
    {"Trk", 40},
    {"Sect", 40},
});

// The colour drop-downs: one item per colour number, each painted as a swatch
// of full-level colour, inset by one pixel.
inline constexpr int kSwatchCount = 8;
inline constexpr int kSwatchItemHeight = 24;
inline constexpr int kSwatchInset = 1;

constexpr std::uint32_t SwatchColour(int colour) { return SpectrumColour(colour, true, 255); }

}  // namespace kelmarin
