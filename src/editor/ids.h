// Identifiers shared by the window and the dispatch: menu items, controls,
// event kinds and the control report types. Menu and control numbers overlap;
// the event kind tells them apart.
#pragma once

namespace kelmarin {

enum class MenuId : int {
  Open = 0,
  Save = 1,
  SaveAs = 2,
  Quit = 3,
  OptimizeOld = 4,
  OptimizeVortak = 5,
  Invert = 6,
  SplitExport = 7,
  FindContour = 8,
  CreateMask = 9,
  MirrorHorizontal = 10,
  MirrorVertical = 11,
  Undo = 12,
  ViewNormal = 13,
  ViewInk = 14,
  ViewPaper = 15,
  ExportPicture = 16,
  Copy = 17,
  Paste = 18,
  ViewFlash = 19,
};
// One past the highest menu number: the size of a table indexed by them.
inline constexpr int kMenuIdCount = static_cast<int>(MenuId::ViewFlash) + 1;

enum class ControlId : int {
  BitmapCanvas = 0,
  ColourCanvas = 1,
  GridCheck = 3,
  B1Field = 4,
  B2Field = 5,
  ByteOpCombo = 6,
  GoButton = 7,
  MainPanel = 8,
  TrdList = 9,
  TrdPreviewCanvas = 10,
  ScreensOnlyCheck = 11,
  ViewNormalOption = 12,
  ViewInkOption = 13,
  ViewPaperOption = 14,
  B1ColourCombo = 15,
  B2ColourCombo = 16,
};
// One past the highest control number (2 is unused): the size of a table
// indexed by them.
inline constexpr int kControlIdCount = static_cast<int>(ControlId::B2ColourCombo) + 1;

enum class EventKind { Menu, Control, FileDrop, CloseWindow };

enum class ControlEventType { Click, DoubleClick, Change, MouseMove, LeftButtonDown, RightButtonDown, Other };

enum class MouseButton { Left, Right };

inline constexpr int kImageTab = 0;
inline constexpr int kTrdTab = 1;

}  // namespace kelmarin
