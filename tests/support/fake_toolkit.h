// A Toolkit for tests without a window: scripted dialog answers, recorded
// message boxes, titles and repaints, and control states held in maps.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/toolkit.h"
#include "import/image_file.h"

namespace kelmarin::testing {

struct Message {
  std::string title;
  std::string text;
  bool operator==(const Message&) const = default;
};

class FakeToolkit : public Toolkit {
 public:
  FakeToolkit() {
    checked[ControlId::ViewNormalOption] = true;
    checked[ControlId::ScreensOnlyCheck] = true;
    fields[ControlId::B1Field] = "b1";
    fields[ControlId::B2Field] = "b2";
    selected[ControlId::ByteOpCombo] = 0;
    selected[ControlId::B1ColourCombo] = -1;
    selected[ControlId::B2ColourCombo] = -1;
    selected[ControlId::TrdList] = -1;
  }

  void ShowMessage(std::string_view title, std::string_view text) override {
    messages.push_back({std::string(title), std::string(text)});
  }
  FileDialogResult RunFileDialog(std::string_view title, std::string_view filters, int preselected,
                                 std::string_view startPath) override {
    dialogs.push_back({std::string(title), std::string(filters), preselected, std::string(startPath)});
    if (dialogAnswers.empty()) return {};
    FileDialogResult answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }
  bool IsChecked(ControlId c) override { return checked[c]; }
  void SetChecked(ControlId c, bool on) override { checked[c] = on; }
  std::string FieldText(ControlId c) override { return fields[c]; }
  void SetFieldText(ControlId c, std::string_view text) override { fields[c] = std::string(text); }
  int SelectedIndex(ControlId c) override {
    auto it = selected.find(c);
    return it == selected.end() ? -1 : it->second;
  }
  void SetWindowTitle(std::string_view title) override { titles.emplace_back(title); }
  void ClearListRows(ControlId) override { rows.clear(); }
  void AddListRow(ControlId, const std::vector<std::string>& texts) override { rows.push_back(texts); }
  std::string ListCellText(ControlId, int row, int column) override {
    if (row < 0 || row >= static_cast<int>(rows.size())) return {};
    const auto& r = rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(r.size())) return {};
    return r[static_cast<std::size_t>(column)];
  }
  void ShowTab(int tab) override { shownTabs.push_back(tab); }
  void CanvasChanged(ControlId canvas) override { repaints.push_back(canvas); }
  // Shows the screens of the choices in importPreviews, as a user who tries
  // them would, then takes the next scripted answer: choices to confirm
  // with, or nullopt (and no answer left) for Cancel.
  bool RunImportDialog(ImportPreview& preview, ImportChoices& choices) override {
    const DecodedImage& picture = preview.Picture();
    importDialogs.push_back({picture.width, picture.height, picture.pixels, choices});
    for (const ImportChoices& shown : importPreviews) {
      std::string error;
      const ScreenImage* screen = preview.ScreenFor(shown, error);
      previewedScreens.push_back(screen ? std::optional<ScreenImage>(*screen) : std::nullopt);
    }
    if (importAnswers.empty()) return false;
    const std::optional<ImportChoices> answer = importAnswers.front();
    importAnswers.pop_front();
    if (!answer) return false;
    choices = *answer;
    return true;
  }
  void CanvasCellChanged(ControlId canvas, int col, int row) override { cellRepaints.push_back({canvas, col, row}); }
  // The export dialog takes the next scripted answer (nullopt: Cancel).
  bool RunExportDialog(const ScreenImage&, bool gifOffered, ExportChoices& choices) override {
    exportOffers.push_back(gifOffered);
    if (exportAnswers.empty() || !exportAnswers.front()) {
      if (!exportAnswers.empty()) exportAnswers.pop_front();
      return false;
    }
    choices = *exportAnswers.front();
    exportAnswers.pop_front();
    return true;
  }
  // Stands for a PNG encoder: the picture's size and pixels as bytes.
  bool EncodePng(const Canvas& picture, std::vector<std::uint8_t>& png) override {
    png.assign(reinterpret_cast<const std::uint8_t*>(picture.pixels.data()),
               reinterpret_cast<const std::uint8_t*>(picture.pixels.data() + picture.pixels.size()));
    return encodes;
  }
  void SetClipboard(const Canvas& picture, std::span<const std::uint8_t> screen) override {
    clipboard.kind = ClipboardContents::Kind::Screen;
    std::copy(screen.begin(), screen.end(), clipboard.screen.begin());
    clipboardPicture = picture;
  }
  ClipboardContents ReadClipboard() override { return clipboard; }

  struct DialogCall {
    std::string title;
    std::string filters;
    int preselected;
    std::string startPath;
  };

  struct ImportDialogCall {
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    ImportChoices offered;
  };

  struct CellRepaint {
    ControlId canvas;
    int col;
    int row;
    bool operator==(const CellRepaint&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const CellRepaint& r) {
      return out << "canvas " << static_cast<int>(r.canvas) << " cell " << r.col << "," << r.row;
    }
  };

  std::deque<std::optional<ExportChoices>> exportAnswers;
  std::vector<bool> exportOffers;
  bool encodes = true;
  ClipboardContents clipboard;
  Canvas clipboardPicture;
  std::deque<FileDialogResult> dialogAnswers;
  std::deque<std::optional<ImportChoices>> importAnswers;
  std::vector<ImportChoices> importPreviews;  // asked of every import dialog, in order
  std::vector<std::optional<ScreenImage>> previewedScreens;
  std::vector<ImportDialogCall> importDialogs;
  std::vector<DialogCall> dialogs;
  std::vector<Message> messages;
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> shownTabs;
  std::vector<ControlId> repaints;
  std::vector<CellRepaint> cellRepaints;
  std::map<ControlId, bool> checked;
  std::map<ControlId, std::string> fields;
  std::map<ControlId, int> selected;
};

}  // namespace kelmarin::testing
