// Driving the real main window in Qt Test suites: a window started on a fresh
// Editor (with optional command-line arguments), its controls found by name,
// the events it hands to the core, canvas grabs compared with the renderer's
// own output, simulated file drops, and answers to the modal dialogs a
// command opens (found as the active modal widget, so the real dialog runs).
#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/render.h"
#include "editor/dispatch.h"
#include "editor/editor.h"
#include "editor/qt/main_window.h"
#include "model/screen.h"

namespace kelmarin::apptest {

// ---- the window -------------------------------------------------------------

class WindowFixture {
 public:
  explicit WindowFixture(const std::vector<std::string>& arguments = {}) : editor_(std::make_unique<Editor>()) {
    window_ = std::make_unique<qt::MainWindow>(*editor_, arguments);
    window_->SetEventObserver([this](const Event& e) { events_.push_back(e); });
    window_->activateWindow();
    active_ = QTest::qWaitForWindowActive(window_.get());
  }
  ~WindowFixture() {
    window_.reset();  // the window refers to the editor's buffers
    editor_.reset();
  }
  WindowFixture(const WindowFixture&) = delete;
  WindowFixture& operator=(const WindowFixture&) = delete;

  bool active() const { return active_; }
  // Makes the window the active one again (offscreen, nothing does so after
  // a dialog closes).
  bool reactivate() {
    window_->activateWindow();
    return QTest::qWaitForWindowActive(window_.get());
  }
  qt::MainWindow& window() { return *window_; }
  Editor& editor() { return *editor_; }
  Toolkit& toolkit() { return window_->toolkit(); }

  template <class Widget = QWidget>
  Widget* control(const char* name) const {
    return window_->findChild<Widget*>(QString::fromLatin1(name));
  }

  const std::vector<Event>& events() const { return events_; }
  void clearEvents() { events_.clear(); }
  // Events of one kind and id; for Control events also of one type unless
  // `type` is Other.
  int count(EventKind kind, int id, ControlEventType type = ControlEventType::Other) const {
    int n = 0;
    for (const Event& e : events_) {
      if (e.kind != kind || e.id != id) continue;
      if (kind == EventKind::Control && type != ControlEventType::Other && e.type != type) continue;
      ++n;
    }
    return n;
  }

 private:
  std::unique_ptr<Editor> editor_;
  std::unique_ptr<qt::MainWindow> window_;
  std::vector<Event> events_;
  bool active_ = false;
};

// What assistive tools are told a widget is.
inline QAccessible::Role RoleOf(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face == nullptr ? QAccessible::NoRole : face->role();
}

// A label as shown: without the "&" that marks its mnemonic.
inline QString Shown(const QString& label) { return QString(label).remove(u'&'); }

// The menu-bar action with this label (menu items and the command on the
// bar itself); nullptr when there is none.
inline QAction* FindMenuAction(QMainWindow& window, const QString& label) {
  for (QAction* top : window.menuBar()->actions()) {
    if (top->menu() == nullptr) {
      if (Shown(top->text()) == label) return top;
      continue;
    }
    for (QAction* item : top->menu()->actions()) {
      if (!item->isSeparator() && item->text() == label) return item;
    }
  }
  return nullptr;
}

// ---- screens and files ------------------------------------------------------

// A screen with every kind of cell: varied pixels, all inks and papers, bright
// on half the cells, flash on some; so view modes and shifts show.
inline ScreenImage PatternScreen(std::uint8_t seed = 0) {
  ScreenImage screen{};
  for (std::size_t i = 0; i < kBitmapSize; ++i) {
    screen[i] = static_cast<std::uint8_t>((i * 37 + (i >> 5) * 11 + seed) & 0xFF);
  }
  for (std::size_t i = 0; i < kAttributeSize; ++i) {
    const auto ink = static_cast<std::uint8_t>((i + seed) & 7);
    const auto paper = static_cast<std::uint8_t>(((i / 8) + 3 + seed) & 7);
    const auto bright = static_cast<std::uint8_t>((i / 32) % 2 ? 0x40 : 0);
    const auto flash = static_cast<std::uint8_t>(i % 5 == 0 ? 0x80 : 0);
    screen[kAttributeStart + i] = static_cast<std::uint8_t>(flash | bright | (paper << 3) | ink);
  }
  return screen;
}

inline bool WriteFileBytes(const QString& path, const std::uint8_t* data, std::size_t size) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

inline bool WriteScreenFile(const QString& path, const ScreenImage& screen) {
  return WriteFileBytes(path, screen.data(), screen.size());
}

inline std::string CorePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The screens of the corpus beside the repository; empty when it is absent.
inline std::vector<QString> CorpusScreens() {
  std::vector<QString> files;
  const std::filesystem::path dir = std::filesystem::path(KELMARIN_CORPUS_DIR) / "scr";
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    if (entry.is_regular_file() && entry.file_size() == kScreenSize) {
      files.push_back(QFile::decodeName(entry.path().string().c_str()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ---- pixels -----------------------------------------------------------------

inline QImage ToImage(const Canvas& canvas) {
  QImage image(canvas.width, canvas.height, QImage::Format_RGB32);
  for (int y = 0; y < canvas.height; ++y) {
    std::memcpy(image.scanLine(y), canvas.pixels.data() + std::size_t(y) * canvas.width,
                std::size_t(canvas.width) * sizeof(std::uint32_t));
  }
  return image;
}

// What the widget shows, as the user would see it.
inline QImage Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Empty when the images are the same; otherwise where they first differ.
inline QString FirstDifference(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size()) {
    return QStringLiteral("size %1x%2, expected %3x%4")
        .arg(actual.width())
        .arg(actual.height())
        .arg(expected.width())
        .arg(expected.height());
  }
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb a = actual.pixel(x, y) | 0xFF000000u;
      const QRgb e = expected.pixel(x, y) | 0xFF000000u;
      if (a != e) {
        return QStringLiteral("pixel (%1,%2) is %3, expected %4")
            .arg(x)
            .arg(y)
            .arg(a, 8, 16, QLatin1Char('0'))
            .arg(e, 8, 16, QLatin1Char('0'));
      }
    }
  }
  return {};
}

struct ExpectedViews {
  QImage bitmap;
  QImage colour;
};

inline ExpectedViews RenderExpected(const ScreenImage& screen, ViewMode mode, bool grid = false, int col = -1,
                                    int row = -1) {
  Canvas bitmap(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  Canvas colour(kEditorCanvasWidth, kEditorCanvasHeight, 0);
  RenderEditorViews(screen, mode, grid, col, row, bitmap, colour);
  return {ToImage(bitmap), ToImage(colour)};
}

// ---- drops ------------------------------------------------------------------

// Drags the files onto the widget and drops them there, as a file manager
// would; true when the widget took the drop. Runs the handling it queued.
inline bool DropFiles(QWidget* target, const QStringList& paths) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  mime.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  QCoreApplication::processEvents();
  return drop.isAccepted();
}

// ---- modal dialogs ----------------------------------------------------------

// Waits (polling, without blocking the modal loop) for a visible modal widget
// of type Dialog and hands it to `answer` once. If none shows up in time, every
// modal widget is rejected so the test cannot hang; answered() then stays false.
class ModalAnswer {
 public:
  bool answered() const { return *answered_; }

  template <class Dialog>
  static ModalAnswer Expect(std::function<void(Dialog*)> answer, int timeoutMs = 10000) {
    ModalAnswer result;
    auto answered = result.answered_;
    auto* timer = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answered, waited, answer, timeoutMs] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (dialog != nullptr && dialog->isVisible()) {
        timer->stop();
        timer->deleteLater();
        *answered = true;
        answer(dialog);
        return;
      }
      *waited += timer->interval();
      if (*waited < timeoutMs) return;
      timer->stop();
      timer->deleteLater();
      for (int i = 0; i < 10; ++i) {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr) break;
        modal->reject();
      }
    });
    timer->start();
    return result;
  }

 private:
  std::shared_ptr<bool> answered_ = std::make_shared<bool>(false);
};

// While it lives, every modal dialog that opens is cancelled and counted: for
// driving commands whose dialogs are not what the test is about.
class ModalDismisser {
 public:
  ModalDismisser() : timer_(new QTimer(qApp)) {
    timer_->setInterval(20);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (modal == nullptr || !modal->isVisible()) return;
      ++dismissed_;
      modal->reject();
    });
    timer_->start();
  }
  ~ModalDismisser() { delete timer_; }
  ModalDismisser(const ModalDismisser&) = delete;
  ModalDismisser& operator=(const ModalDismisser&) = delete;
  int dismissed() const { return dismissed_; }

 private:
  QTimer* timer_;
  int dismissed_ = 0;
};

struct SeenMessage {
  QString title;
  QString text;
};

// Reads the next message box and presses its OK button.
inline ModalAnswer AnswerMessageBox(std::shared_ptr<SeenMessage> seen) {
  return ModalAnswer::Expect<QMessageBox>([seen](QMessageBox* box) {
    seen->title = box->windowTitle();
    seen->text = box->text();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok != nullptr) {
      ok->click();
    } else {
      box->reject();
    }
  });
}

// ---- the file dialog ---------------------------------------------------------

// Makes the dialog the window that has the keyboard and gives its name field
// the focus, as a user's click would. QTest::qWaitForWindowActive is no proof
// here: a dialog counts as active while its parent window is, before its own
// activation (which runs late on a loaded machine) has arrived.
inline bool FocusNameField(QFileDialog* dialog, QLineEdit* edit) {
  dialog->activateWindow();  // offscreen, nothing activates it again after a message box
  const bool focused = QTest::qWaitFor(
      [&] {
        if (QGuiApplication::focusWindow() != dialog->windowHandle()) return false;
        edit->setFocus(Qt::MouseFocusReason);
        return edit->hasFocus();
      },
      10000);
  return focused;
}

// Types the name as a user types it, into the focused name field of the
// active dialog, and presses its Open button. The focus matters: the dialog
// lists its folder in a thread, and when that listing arrives late it writes
// the preselected file's name over an unfocused name field (and keeps that
// file selected), so a name typed without focus could be saved as
// "loaded.scrcopy". A dialog that never gets the keyboard is closed, so the
// test fails instead of waiting on it.
inline void TypeNameAndConfirm(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QPushButton* open = buttons != nullptr ? buttons->button(QDialogButtonBox::Open) : nullptr;
  if (edit == nullptr || open == nullptr || !FocusNameField(dialog, edit)) dialog->reject();
  QVERIFY(edit != nullptr && open != nullptr);
  QVERIFY(edit->hasFocus());
  edit->clear();
  QTest::keyClicks(edit, name);
  QCOMPARE(edit->text(), name);
  QTest::mouseClick(open, Qt::LeftButton);
}

inline void CancelFileDialog(QFileDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  QVERIFY(buttons != nullptr);
  QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

// Answers the next file dialog: in `folder`, with filter `filter` (counting
// from 0) selected, the name typed and confirmed.
inline ModalAnswer AnswerFileDialog(const QString& folder, int filter, const QString& name) {
  return ModalAnswer::Expect<QFileDialog>([folder, filter, name](QFileDialog* dialog) {
    dialog->setDirectory(folder);
    if (filter >= 0 && filter < dialog->nameFilters().size())
      dialog->selectNameFilter(dialog->nameFilters().at(filter));
    TypeNameAndConfirm(dialog, name);
  });
}

inline ModalAnswer AnswerFileDialogWithCancel() {
  return ModalAnswer::Expect<QFileDialog>([](QFileDialog* dialog) { CancelFileDialog(dialog); });
}

}  // namespace kelmarin::apptest
