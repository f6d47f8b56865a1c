#include "editor/qt/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <array>

#include "editor/layout.h"
#include "editor/qt/canvas_widget.h"

namespace kelmarin::qt {
namespace {

class ComboAccessible : public QAccessibleWidget {
 public:
  explicit ComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !combo()->accessibleName().isEmpty()) return combo()->accessibleName();
    if (t == QAccessible::Name || t == QAccessible::Value) return Shown();
    return QAccessibleWidget::text(t);
  }

  // The list the drop-down opens, and the text field of an editable one.
  int childCount() const override { return combo()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
    if (index == 1 && combo()->isEditable()) return QAccessible::queryAccessibleInterface(combo()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    if (child->object() == combo()->view()) return 0;
    if (combo()->isEditable() && child->object() == combo()->lineEdit()) return 1;
    return -1;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = combo()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
  }

  QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction()) {
      if (combo()->view()->isVisible()) {
        combo()->hidePopup();
      } else {
        combo()->showPopup();
      }
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
  // The current item as it reads: its accessible text where it shows none.
  QString Shown() const {
    const QString forTools = combo()->currentData(Qt::AccessibleTextRole).toString();
    return forTools.isEmpty() ? combo()->currentText() : forTools;
  }
};

QAccessibleInterface* Create(const QString& className, QObject* object) {
  if (!object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String(CanvasWidget::staticMetaObject.className()))
    return new QAccessibleWidget(widget, QAccessible::Graphic);
  if (className == QLatin1String(QComboBox::staticMetaObject.className()))
    return new ComboAccessible(static_cast<QComboBox*>(widget));
  return nullptr;
}

// What assistive tools call each control, and what they say it does where
// its text on screen leaves that unclear; the texts shown stay as they are.
struct AccessibleText {
  ControlId id;
  const char* name;
  const char* description;  // nullptr: the text on screen says it
};
constexpr std::array<AccessibleText, 16> kAccessibleTexts{{
    {ControlId::BitmapCanvas, "Screen pixels",
     "The screen's pixels, twice enlarged. A left press flips the cell under the pointer, a right press every "
     "cell from there to the end of the row."},
    {ControlId::ColourCanvas, "Screen in colour",
     "The screen in its colours, twice enlarged. A left press flips the cell under the pointer, a right press "
     "every cell from there to the end of the row."},
    {ControlId::GridCheck, "Grid", "Draw the cell grid on both pictures"},
    {ControlId::ViewNormalOption, "Normal(1)", "Show ink and paper"},
    {ControlId::ViewInkOption, "ink(2)", "Show the ink colours only"},
    {ControlId::ViewPaperOption, "paper(3)", "Show the paper colours only"},
    {ControlId::B1Field, "b1", "The first operand: decimal, $ and hexadecimal, or % and binary"},
    {ControlId::B1ColourCombo, "b1 colour", "Puts a colour number into b1"},
    {ControlId::ByteOpCombo, "Byte operation", "The operation go! runs on every attribute byte"},
    {ControlId::B2Field, "b2", "The second operand: decimal, $ and hexadecimal, or % and binary"},
    {ControlId::B2ColourCombo, "b2 colour", "Puts a colour number into b2"},
    {ControlId::GoButton, "go!", "Run the chosen byte operation"},
    {ControlId::MainPanel, "Pages", nullptr},
    {ControlId::TrdList, "Disk image entries",
     "Drop a TRD image or an SCL archive here. Selecting an entry previews it; a double click or Enter takes "
     "it into the editor."},
    {ControlId::TrdPreviewCanvas, "Entry preview", "The selected entry's screen at its own size"},
    {ControlId::ScreensOnlyCheck, "Screens only (f)", "show only screens"},
}};

// The swatches' colours by number, as assistive tools read the items.
constexpr std::array<const char*, kSwatchCount> kSwatchNames{"black", "blue", "red",    "magenta",
                                                             "green", "cyan", "yellow", "white"};

}  // namespace

void SetAccessibleText(QWidget* widget, ControlId id) {
  for (const AccessibleText& text : kAccessibleTexts) {
    if (text.id != id) continue;
    widget->setAccessibleName(QString::fromUtf8(text.name));
    if (text.description != nullptr) widget->setAccessibleDescription(QString::fromUtf8(text.description));
    return;
  }
}

QString SwatchName(int colour) {
  return colour >= 0 && colour < kSwatchCount ? QString::fromLatin1(kSwatchNames[static_cast<std::size_t>(colour)])
                                              : QString();
}

void InstallAccessibleInterfaces() {
  static const bool installed = [] {
    QAccessible::installFactory(Create);
    return true;
  }();
  (void)installed;
}

}  // namespace kelmarin::qt
