// The toolkit the editor benchmarks drive the handlers through: it answers
// every question with a default and shows nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/toolkit.h"

namespace kelmarin {

class QuietToolkit : public Toolkit {
 public:
  void ShowMessage(std::string_view, std::string_view) override {}
  FileDialogResult RunFileDialog(std::string_view, std::string_view, int, std::string_view) override { return {}; }
  // The grid and, as at start-up, the browser's screens-only filter are on.
  bool IsChecked(ControlId c) override { return c == ControlId::GridCheck || c == ControlId::ScreensOnlyCheck; }
  void SetChecked(ControlId, bool) override {}
  std::string FieldText(ControlId) override { return {}; }
  void SetFieldText(ControlId, std::string_view) override {}
  int SelectedIndex(ControlId) override { return -1; }
  void SetWindowTitle(std::string_view title) override { benchmark::DoNotOptimize(title.data()); }
  void ClearListRows(ControlId) override {}
  void AddListRow(ControlId, const std::vector<std::string>&) override {}
  std::string ListCellText(ControlId, int, int) override { return {}; }
  void ShowTab(int) override {}
  bool RunExportDialog(const ScreenImage&, bool, ExportChoices&) override { return false; }
  bool EncodePng(const Canvas&, std::vector<std::uint8_t>&) override { return false; }
  void SetClipboard(const Canvas&, std::span<const std::uint8_t>) override {}
  ClipboardContents ReadClipboard() override { return {}; }
  void CanvasChanged(ControlId) override {}
  bool RunImportDialog(ImportPreview&, ImportChoices&) override { return false; }
  void CanvasCellChanged(ControlId, int, int) override {}
};

}  // namespace kelmarin
