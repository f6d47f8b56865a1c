// The state of the whole run, created once at start-up and passed by
// reference to every handler: the work screens, the tables, the document
// record, the disk-image browser's buffer and locations, and the canvases'
// pixel buffers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/render.h"
#include "editor/import_preview.h"
#include "editor/toolkit.h"
#include "files/document.h"
#include "model/screen.h"
#include "trd/catalogue.h"

namespace kelmarin {

// What the two editor canvases show now, as their last full render drew them:
// the view mode, the grid and the highlighted cell. A pointer motion that
// finds them drawn in the mode and grid the controls select moves only the
// highlight, two cells, instead of drawing them again.
struct ShownViews {
  bool drawn = false;  // false until the first full render: the canvases are blank
  ViewMode mode = ViewMode::Normal;
  bool grid = false;
  int highlightCol = -1;  // -1: no cell highlighted
  int highlightRow = -1;
};

// The disk-image preview shows a screen at its own size.
inline constexpr int kTrdPreviewWidth = kScreenWidth;
inline constexpr int kTrdPreviewHeight = kScreenHeight;

// What the rows of TrdList stand for when they list an SCL archive, whose
// rows cannot say where an entry's data begins: the index and data offset of
// each row's entry, where the archive's data ends, and its size when listed.
struct SclListing {
  bool shown = false;  // false while the rows are a TRD catalogue's
  std::int64_t size = -1;
  std::size_t dataEnd = 0;
  std::array<std::int32_t, kTrdMaxEntries> dataOffsets{};
  std::array<int, kTrdMaxEntries> indexes{};
};

// What the rows of TrdList stand for when they list a tape: each row's index
// among the tape's entries and where its data begins, and the tape's size
// when listed, so that a preview or a Save can tell a tape rewritten since.
struct TapeListing {
  bool shown = false;  // false while the rows are a disk's or an archive's
  std::int64_t size = -1;
  std::array<std::int32_t, kTrdMaxEntries> dataOffsets{};
  std::array<int, kTrdMaxEntries> indexes{};
};

// The rows of a container that has no sectors to show (a snapshot, a
// compressed file): each row's index in its listing, and the file's size
// when it was listed.
struct ContainerRows {
  bool shown = false;
  std::int64_t size = -1;
  std::array<int, kTrdMaxEntries> indexes{};
};

struct Editor {
  std::array<std::uint8_t, kScreenSize> TrdBuffer{};
  WorkScreens screens;
  ScreenTables tables;
  DocumentRecord document;
  TrdEntryLocation TrdPreviewEntry;
  // The catalogue entries behind TrdPreviewEntry and behind the document's
  // TrdSourceEntry of a TRD image, as listed: Save writes into the image
  // only while its catalogue still holds the entry.
  TrdCatalogueEntry trdPreviewCatalogueEntry;
  TrdCatalogueEntry trdSourceCatalogueEntry;
  // The catalogue entry behind each row of TrdList, in row order. The rows
  // show six texts; this keeps what they leave out (the sector count).
  std::array<TrdCatalogueEntry, kTrdMaxEntries> trdListEntries{};
  int trdListEntryCount = 0;
  SclListing trdListScl;
  TapeListing trdListTape;
  ContainerRows trdListRows;

  Canvas bitmapCanvas{kEditorCanvasWidth, kEditorCanvasHeight, kBlankCanvas};
  Canvas colourCanvas{kEditorCanvasWidth, kEditorCanvasHeight, kBlankCanvas};
  Canvas previewCanvas{kTrdPreviewWidth, kTrdPreviewHeight, kBlankCanvas};

  // The cell the pointer was last reported over on an editor canvas, so that
  // the title and the highlight can be written again for it; -1 before any.
  int pointerCol = -1;
  int pointerRow = -1;

  // What the last import used, offered again by the next one.
  ImportChoices importChoices;
  // What the last picture export used, offered again by the next one.
  ExportChoices exportChoices;

  // View › Flash: while on, the window's timer has flashing cells alternate
  // between their two phases (AdvanceFlash); flashSwapped is whether the
  // second phase, ink and paper exchanged, is shown. Off, nothing flashes.
  bool flashShown = false;
  bool flashSwapped = false;

  ShownViews shownViews;
  // The cell the status title was last written for by a pointer motion, so
  // that a motion within that cell writes nothing; -1 when the title may have
  // changed since (every event other than a motion forgets it).
  int titleCol = -1;
  int titleRow = -1;
  std::string statusTitle;  // the title's text, built in place motion after motion

  bool quitRequested = false;
};

}  // namespace kelmarin
