// How the widgets of the window hand their reports to the main window (one
// kelmarin::Event per toolkit signal), and the reading of dropped files that
// the drop targets share.
#pragma once

#include <functional>
#include <string>

#include "app/dispatch.h"

class QMimeData;

namespace kelmarin::qt {

using EventSink = std::function<void(const Event&)>;

// The local paths of the dropped URLs, in the order delivered, joined by line
// feeds; empty when the drag carries no local file.
std::string DroppedPaths(const QMimeData* mime);

}  // namespace kelmarin::qt
