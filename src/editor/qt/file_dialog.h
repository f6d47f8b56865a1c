// The file dialog the commands ask for: Qt's own dialog (never the desktop's),
// opening with a title, a filter list given as "display|pattern|..." pairs and
// a preselected filter, optionally at a start file (its folder, its name
// typed in); a typed name of a file that does not exist is taken
// when its folder exists. It keeps nothing for the next run.
#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "editor/toolkit.h"

class QWidget;

namespace kelmarin::qt {

struct NameFilter {
  QString display;  // shown exactly as given
  QString pattern;  // what the dialog lists
};

// "display|pattern|display|pattern" into pairs; a trailing display without
// pattern is dropped. "*.*" lists every file, also names without a dot.
QList<NameFilter> ParseNameFilters(std::string_view filters);

FileDialogResult RunScreenFileDialog(QWidget* parent, std::string_view title, std::string_view filters,
                                     int preselectedFilter, std::string_view startPath = {});

}  // namespace kelmarin::qt
