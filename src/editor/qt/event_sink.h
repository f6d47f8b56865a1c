// How the widgets of the window hand their reports to the main window (one
// kelmarin::Event per toolkit signal), and the reading of dropped files that
// the drop targets share.
#pragma once

#include <functional>
#include <string>

#include "editor/dispatch.h"

class QDropEvent;
class QMimeData;
class QObject;

namespace kelmarin::qt {

using EventSink = std::function<void(const Event&)>;

// The local paths of the dropped URLs, in the order delivered, joined by line
// feeds; empty when the drag carries no local file.
std::string DroppedPaths(const QMimeData* mime);

// Drag enter and drag move on a drop target: accepted, as a copy, only when
// the drag carries local files.
void AcceptFileDrag(QDropEvent* event);

// A drop on a target: its files become one FileDrop event of the control,
// handed to the sink once the drop is over, so that a message box shown by the
// handler does not hold up the drag source.
void DeliverFileDrop(QObject* target, const EventSink& sink, ControlId control, QDropEvent* event);

}  // namespace kelmarin::qt
