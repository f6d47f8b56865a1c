// The Toolkit of the real window: message boxes, the file dialog, the import
// dialog, control states, the title, the catalogue list, the tab panel and canvas repaints,
// each done with the widget of the control named.
#pragma once

#include <QString>
#include <array>
#include <bitset>

#include "editor/qt/frame_pacer.h"
#include "editor/toolkit.h"

namespace kelmarin::qt {

class MainWindow;

class QtToolkit : public Toolkit {
 public:
  explicit QtToolkit(MainWindow& window);

  void ShowMessage(std::string_view title, std::string_view text) override;
  FileDialogResult RunFileDialog(std::string_view title, std::string_view filters, int preselectedFilter,
                                 std::string_view startPath) override;
  bool IsChecked(ControlId control) override;
  void SetChecked(ControlId control, bool checked) override;
  std::string FieldText(ControlId control) override;
  void SetFieldText(ControlId control, std::string_view text) override;
  int SelectedIndex(ControlId control) override;
  void SetWindowTitle(std::string_view title) override;
  void ClearListRows(ControlId list) override;
  void AddListRow(ControlId list, const std::vector<std::string>& texts) override;
  std::string ListCellText(ControlId list, int row, int column) override;
  void ShowTab(int tab) override;
  bool RunImportDialog(ImportPreview& preview, ImportChoices& choices) override;
  bool RunExportDialog(const ScreenImage& screen, bool gifOffered, ExportChoices& choices) override;
  bool EncodePng(const Canvas& picture, std::vector<std::uint8_t>& png) override;
  void SetClipboard(const Canvas& picture, std::span<const std::uint8_t> screen) override;
  ClipboardContents ReadClipboard() override;
  void CanvasChanged(ControlId canvas) override;
  void CanvasCellChanged(ControlId canvas, int col, int row) override;

  // While held, changed cells are gathered without asking for a frame;
  // released, they ask for one together: a flash tick's hundreds of cells
  // are then shown in one frame, not the first at once and the rest later.
  void HoldChanges() { held_ = true; }
  void ReleaseChanges();

 private:
  // The changes gathered for the end of the frame (see FramePacer).
  void ShowPending();

  MainWindow& window_;
  FramePacer pacer_;
  QString pendingTitle_;
  bool titlePending_ = false;
  // Cells to paint again, each once: a motion makes four, a frame of fast
  // motion a few dozen, and a flash tick every flashing cell of both
  // canvases. A mark per cell and canvas keeps the list free of repeats.
  struct PendingCell {
    ControlId canvas;
    int col, row;
  };
  static constexpr std::size_t kCanvasCells = std::size_t(kScreenColumns) * kScreenRows;
  std::array<PendingCell, 2 * kCanvasCells> pendingCells_{};
  std::array<std::bitset<kCanvasCells>, 2> pendingMarks_{};
  std::size_t pendingCellCount_ = 0;
  bool held_ = false;
  bool pendingCellsOverflowed_ = false;
};

}  // namespace kelmarin::qt
