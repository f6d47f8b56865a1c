#include "editor/qt/qt_toolkit.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <algorithm>

#include "editor/qt/canvas_widget.h"
#include "editor/qt/export_dialog.h"
#include "editor/qt/file_dialog.h"
#include "editor/qt/import_dialog.h"
#include "editor/qt/main_window.h"
#include "editor/qt/qt_text.h"
#include "editor/qt/trd_list_widget.h"

namespace kelmarin::qt {
namespace {

template <class Widget>
Widget* As(MainWindow& window, ControlId id) {
  return qobject_cast<Widget*>(window.Control(id));
}

}  // namespace

void QtToolkit::ShowMessage(std::string_view title, std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, FromCoreText(title), FromCoreText(text), QMessageBox::Ok, &window_);
  box.exec();
}

FileDialogResult QtToolkit::RunFileDialog(std::string_view title, std::string_view filters, int preselectedFilter,
                                          std::string_view startPath) {
  return RunScreenFileDialog(&window_, title, filters, preselectedFilter, startPath);
}

bool QtToolkit::IsChecked(ControlId control) {
  const auto* button = As<QAbstractButton>(window_, control);
  return button != nullptr && button->isChecked();
}

void QtToolkit::SetChecked(ControlId control, bool checked) {
  auto* button = As<QAbstractButton>(window_, control);
  if (button == nullptr) return;
  // Setting one option sets that option alone; the group clears the others
  // only when the user clicks (the dispatch sets all three in turn).
  QButtonGroup* group = button->group();
  if (group != nullptr && group->exclusive()) {
    group->setExclusive(false);
    button->setChecked(checked);
    group->setExclusive(true);
  } else {
    button->setChecked(checked);
  }
}

std::string QtToolkit::FieldText(ControlId control) {
  const auto* field = As<QLineEdit>(window_, control);
  return field == nullptr ? std::string() : ToCoreText(field->text());
}

void QtToolkit::SetFieldText(ControlId control, std::string_view text) {
  if (auto* field = As<QLineEdit>(window_, control)) field->setText(FromCoreText(text));
}

int QtToolkit::SelectedIndex(ControlId control) {
  if (const auto* list = As<TrdListWidget>(window_, control)) return list->SelectedRow();
  if (const auto* combo = As<QComboBox>(window_, control)) return combo->currentIndex();
  return -1;
}

QtToolkit::QtToolkit(MainWindow& window) : window_(window), pacer_(window, [this] { ShowPending(); }) {}

void QtToolkit::SetWindowTitle(std::string_view title) {
  // Qt takes "[*]" in a title for the place of its modified mark and shows a
  // doubled one as one; doubled here, a file name holding it shows as it is.
  QString shown = FromCoreText(title);
  shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  pendingTitle_ = std::move(shown);
  titlePending_ = true;
  pacer_.Request();
}

void QtToolkit::ShowPending() {
  if (titlePending_) {
    titlePending_ = false;
    window_.setWindowTitle(pendingTitle_);
  }
  if (pendingCellsOverflowed_) {
    for (const ControlId canvas : {ControlId::BitmapCanvas, ControlId::ColourCanvas, ControlId::TrdPreviewCanvas})
      if (QWidget* widget = window_.Control(canvas)) widget->update();
  } else {
    for (std::size_t i = 0; i < pendingCellCount_; ++i) {
      const PendingCell& cell = pendingCells_[i];
      if (auto* widget = qobject_cast<CanvasWidget*>(window_.Control(cell.canvas)))
        widget->CellChanged(cell.col, cell.row);
    }
  }
  for (auto& marks : pendingMarks_) marks.reset();
  pendingCellCount_ = 0;
  pendingCellsOverflowed_ = false;
}

void QtToolkit::ClearListRows(ControlId list) {
  if (auto* view = As<TrdListWidget>(window_, list)) view->clear();
}

void QtToolkit::AddListRow(ControlId list, const std::vector<std::string>& texts) {
  auto* view = As<TrdListWidget>(window_, list);
  if (view == nullptr) return;
  auto* row = new QTreeWidgetItem;
  for (std::size_t column = 0; column < texts.size(); ++column) {
    const std::string& bytes = texts[column];
    const int c = static_cast<int>(column);
    row->setText(c, CatalogueDisplayText(bytes));
    // The bytes themselves, so that reading a cell gives back what was put in.
    row->setData(c, Qt::UserRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  view->addTopLevelItem(row);
}

std::string QtToolkit::ListCellText(ControlId list, int row, int column) {
  const auto* view = As<TrdListWidget>(window_, list);
  if (view == nullptr || row < 0 || row >= view->topLevelItemCount()) return {};
  if (column < 0 || column >= view->columnCount()) return {};
  return view->topLevelItem(row)->data(column, Qt::UserRole).toByteArray().toStdString();
}

void QtToolkit::ShowTab(int tab) {
  if (tab >= 0 && tab < window_.Panel()->count()) window_.Panel()->setCurrentIndex(tab);
}

bool QtToolkit::RunImportDialog(ImportPreview& preview, ImportChoices& choices) {
  ImportDialog dialog(preview, choices, &window_);
  if (dialog.exec() != QDialog::Accepted) return false;
  choices = dialog.Choices();
  return true;
}

void QtToolkit::CanvasChanged(ControlId canvas) {
  if (QWidget* widget = window_.Control(canvas)) widget->update();
}

void QtToolkit::CanvasCellChanged(ControlId canvas, int col, int row) {
  const bool editorCanvas = canvas == ControlId::BitmapCanvas || canvas == ControlId::ColourCanvas;
  if (!editorCanvas || col < 0 || col >= kScreenColumns || row < 0 || row >= kScreenRows) {
    pendingCellsOverflowed_ = true;  // not a cell of an editor canvas: all of them are painted again
  } else {
    const std::size_t index = std::size_t(row) * kScreenColumns + std::size_t(col);
    auto& marks = pendingMarks_[canvas == ControlId::BitmapCanvas ? 0 : 1];
    if (!marks.test(index)) {
      marks.set(index);
      pendingCells_[pendingCellCount_++] = PendingCell{canvas, col, row};
    }
  }
  if (!held_) pacer_.Request();
}

void QtToolkit::ReleaseChanges() {
  held_ = false;
  if (pendingCellCount_ > 0 || pendingCellsOverflowed_) pacer_.Request();
}

bool QtToolkit::RunExportDialog(const ScreenImage& screen, bool gifOffered, ExportChoices& choices) {
  ExportDialog dialog(screen, gifOffered, choices, &window_);
  if (dialog.exec() != QDialog::Accepted) return false;
  choices = dialog.Choices();
  return true;
}

bool QtToolkit::EncodePng(const Canvas& picture, std::vector<std::uint8_t>& png) {
  const QImage image = CanvasImage(picture);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  png.assign(bytes.begin(), bytes.end());
  return true;
}

void QtToolkit::SetClipboard(const Canvas& picture, std::span<const std::uint8_t> screen) {
  auto* data = new QMimeData;
  data->setImageData(CanvasImage(picture).copy());
  data->setData(QString::fromLatin1(kScreenMimeType),
                QByteArray(reinterpret_cast<const char*>(screen.data()), static_cast<qsizetype>(screen.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

ClipboardContents QtToolkit::ReadClipboard() {
  ClipboardContents contents;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return contents;
  const QByteArray own = data->data(QString::fromLatin1(kScreenMimeType));
  if (own.size() == static_cast<qsizetype>(kScreenSize)) {
    contents.kind = ClipboardContents::Kind::Screen;
    std::copy(own.begin(), own.end(), contents.screen.begin());
    return contents;
  }
  if (!data->hasImage()) return contents;
  // The picture goes to the importer as a file of its own would: as PNG.
  const QImage image = qvariant_cast<QImage>(data->imageData());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return contents;
  contents.kind = ClipboardContents::Kind::Picture;
  contents.picture.assign(bytes.begin(), bytes.end());
  return contents;
}

}  // namespace kelmarin::qt
