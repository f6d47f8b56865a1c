// How assistive tools see the program's own kinds of widget: the canvases
// are pictures, not the bare frames they are built on, and a drop-down list
// is called by its accessible name (what it is for) while its value is the
// item it shows. Qt's own interface for a drop-down on this platform names
// it by its current item and leaves the label to a relation, which leaves
// the colour lists (no item text, no label) and the byte operation list
// without a name of their own.
#pragma once

#include <QString>

#include "editor/ids.h"

class QWidget;

namespace kelmarin::qt {

// Gives a control its accessible name, and a description where its text on
// screen leaves its purpose unclear.
void SetAccessibleText(QWidget* widget, ControlId id);

// A swatch's colour by number (0-7) as a word, for the items that show none.
QString SwatchName(int colour);

// Once per run, before the first window is built; later calls do nothing.
void InstallAccessibleInterfaces();

}  // namespace kelmarin::qt
