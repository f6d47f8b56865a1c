#include "editor/qt/event_sink.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "editor/qt/qt_text.h"

namespace kelmarin::qt {

std::string DroppedPaths(const QMimeData* mime) {
  std::string paths;
  if (mime == nullptr || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    if (!paths.empty()) paths += '\n';
    paths += ToCoreText(url.toLocalFile());
  }
  return paths;
}

void AcceptFileDrag(QDropEvent* event) {
  if (DroppedPaths(event->mimeData()).empty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void DeliverFileDrop(QObject* target, const EventSink& sink, ControlId control, QDropEvent* event) {
  std::string paths = DroppedPaths(event->mimeData());
  if (paths.empty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  Event drop;
  drop.kind = EventKind::FileDrop;
  drop.id = static_cast<int>(control);
  drop.text = std::move(paths);
  QMetaObject::invokeMethod(
      target, [sink, drop] { sink(drop); }, Qt::QueuedConnection);
}

}  // namespace kelmarin::qt
