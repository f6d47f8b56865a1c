#include "editor/browser.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "display/render.h"
#include "editor/editing.h"
#include "editor/editor.h"
#include "editor/toolkit.h"
#include "editor/views.h"
#include "files/load.h"
#include "trd/catalogue.h"

namespace kelmarin {
namespace {

// The preview shows the screen a little brighter than the editor views do.
constexpr int kPreviewNormalLevel = 192;

// Columns of TrdList: "Name", "T", "StA", "Size", "Trk", "Sect".
constexpr int kTrackColumn = 4;
constexpr int kSectorColumn = 5;

// Reads up to into.size() bytes of the file from the offset into the start of
// into and sets got to the number read. False, with nothing read, when the
// path names no regular file or the file cannot be opened: a folder or a pipe
// would open, then read nothing or wait for ever. A seek that fails or lands
// past the end reads nothing.
bool ReadImageBytes(const std::string& path, std::int32_t offset, std::span<std::uint8_t> into,
                    std::size_t& got) {
  got = 0;
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error) || error) return false;
  return ReadFileBytes(path, static_cast<std::uint64_t>(offset), into, got);
}

// A track or sector number as a row shows it: one to three decimal digits,
// 0-255; -1 for any other text.
int ParseByteNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 255 ? value : -1;
}

// The six texts of an entry's row. The name goes out as its raw bytes; the
// window decides how to show bytes outside printable ASCII.
std::vector<std::string> RowTexts(const TrdCatalogueEntry& entry) {
  return {TrdEntryNameBytes(entry),
          entry.type == 0 ? std::string() : std::string(1, static_cast<char>(entry.type)),
          std::to_string(entry.start),
          std::to_string(entry.length),
          std::to_string(entry.firstTrack),
          std::to_string(entry.firstSector)};
}

}  // namespace

void DropTrdImage(Editor& editor, Toolkit& toolkit, std::string_view paths) {
  toolkit.ClearListRows(ControlId::TrdList);
  editor.trdListEntryCount = 0;
  const bool screensOnly = toolkit.IsChecked(ControlId::ScreensOnlyCheck);
  editor.document.TrdImagePath = FirstDroppedPath(paths);
  editor.TrdPreviewEntry = TrdEntryLocation{};

  // The catalogue shares the buffer with the preview: track 0 goes into its
  // first 4096 bytes.
  std::size_t got = 0;
  const std::span<std::uint8_t> track0 = std::span(editor.TrdBuffer).first(kTrdCatalogueBytes);
  if (!ReadImageBytes(editor.document.TrdImagePath, 0, track0, got)) return;

  const std::span<const std::uint8_t> catalogue = track0.first(got);
  const std::size_t count = CountTrdEntries(catalogue);
  for (std::size_t i = 0; i < count; ++i) {
    const TrdCatalogueEntry entry = ParseTrdEntry(catalogue.subspan(i * kTrdEntrySize, kTrdEntrySize));
    if (screensOnly && entry.length != kScreenLength) continue;
    editor.trdListEntries[static_cast<std::size_t>(editor.trdListEntryCount++)] = entry;
    toolkit.AddListRow(ControlId::TrdList, RowTexts(entry));
  }
}

void PreviewTrdEntry(Editor& editor, Toolkit& toolkit, int row) {
  if (row < 0 || row >= editor.trdListEntryCount) return;
  // The rows are the only record of where an entry starts once a preview has
  // replaced the catalogue in the buffer.
  const int track = ParseByteNumber(toolkit.ListCellText(ControlId::TrdList, row, kTrackColumn));
  const int sector = ParseByteNumber(toolkit.ListCellText(ControlId::TrdList, row, kSectorColumn));
  if (track < 0 || sector < 0) return;
  const std::int32_t offset = track * 4096 + sector * 256;

  std::size_t got = 0;
  if (!ReadImageBytes(editor.document.TrdImagePath, offset, editor.TrdBuffer, got)) return;
  // An entry that runs past the end of a truncated image reads as zeros
  // there, so neither the catalogue nor an earlier screen shows through.
  std::fill(editor.TrdBuffer.begin() + static_cast<std::ptrdiff_t>(got), editor.TrdBuffer.end(),
            std::uint8_t{0});

  editor.TrdPreviewEntry.imagePath = editor.document.TrdImagePath;
  editor.TrdPreviewEntry.offset = offset;
  editor.TrdPreviewEntry.sectorCount = editor.trdListEntries[static_cast<std::size_t>(row)].sectors;
  RenderTrdPreview(editor, toolkit);
}

void TakeTrdEntry(Editor& editor, Toolkit& toolkit) {
  if (editor.TrdPreviewEntry.offset < 0) return;
  editor.screens.current() = editor.TrdBuffer;
  toolkit.ShowTab(kImageTab);
  editor.document.sourceKind = SourceKind::TrdEntry;
  editor.document.TrdSourceEntry = editor.TrdPreviewEntry;
  RenderScreenViews(editor, toolkit, -1, -1);
  // The title's file stays, but the attribute it shows is of the new screen.
  RefreshStatusTitle(editor, toolkit);
}

void RenderTrdPreview(Editor& editor, Toolkit& toolkit) {
  RenderScreenAtScaleOne(editor.TrdBuffer, kPreviewNormalLevel, editor.previewCanvas);
  toolkit.CanvasChanged(ControlId::TrdPreviewCanvas);
}

}  // namespace kelmarin
