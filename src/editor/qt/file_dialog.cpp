#include "editor/qt/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "editor/qt/qt_text.h"

namespace kelmarin::qt {
namespace {

// Qt's dialog takes any typed name in AnyFile mode; a name whose folder does
// not exist is refused here with a warning, and the dialog stays open.
class ScreenFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty() && !chosen.first().isEmpty()) {
      const QFileInfo file(chosen.first());
      if (!file.isDir() && !file.dir().exists()) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("%1\nThe folder does not exist.").arg(file.path()));
        return;
      }
    }
    QFileDialog::accept();
  }
};

// Qt's dialog records the folders it visited in the user's settings file and
// opens in the last of them next time. The program keeps nothing between
// runs, so that store points where nothing can be read or written; within a
// run the dialog still reopens in the folder it was last in.
void KeepNoDialogSettings() {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace

QList<NameFilter> ParseNameFilters(std::string_view filters) {
  const QStringList parts = FromCoreText(filters).split(u'|');
  QList<NameFilter> pairs;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& pattern = parts[i + 1];
    pairs.append({parts[i], pattern == u"*.*" ? QStringLiteral("*") : pattern});
  }
  return pairs;
}

FileDialogResult RunScreenFileDialog(QWidget* parent, std::string_view title, std::string_view filters,
                                     int preselectedFilter, std::string_view startPath) {
  const QList<NameFilter> pairs = ParseNameFilters(filters);
  // Qt takes a filter's patterns from its last parenthesis; with the details
  // hidden the list shows the text before it, so each entry reads exactly as
  // its display text while listing by its own pattern.
  QStringList qtFilters;
  QStringList shown;
  for (const NameFilter& pair : pairs) {
    qtFilters.append(pair.display + QStringLiteral(" (") + pair.pattern + u')');
    shown.append(pair.display.simplified());
  }

  KeepNoDialogSettings();
  ScreenFileDialog dialog(parent, FromCoreText(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(qtFilters);
  if (preselectedFilter >= 0 && preselectedFilter < qtFilters.size()) {
    dialog.selectNameFilter(qtFilters[preselectedFilter]);
  }
  if (!startPath.empty()) {
    const QFileInfo start(FromCoreText(startPath));
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return {};
  return {ToCoreText(chosen.first()), static_cast<int>(shown.indexOf(dialog.selectedNameFilter()))};
}

}  // namespace kelmarin::qt
