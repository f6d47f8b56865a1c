/*
 * Turns the URLs of a drop into text, skipping those that are not local files; null or URL-less
 * data gives an empty string.
 */
#include "app/qt/event_sink.h"

#include <QMimeData>
#include <QUrl>

#include "app/qt/qt_text.h"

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

}  // namespace kelmarin::qt
