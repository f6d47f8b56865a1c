#include "editor/qt/frame_pacer.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kelmarin::qt {

FramePacer::FramePacer(const QWidget& window, std::function<void()> show) : window_(window), show_(std::move(show)) {
  frame_.setSingleShot(true);
  frame_.setTimerType(Qt::PreciseTimer);
  frame_.callOnTimeout([this] { EndOfFrame(); });
}

int FramePacer::FrameMilliseconds() const {
  const QScreen* screen = window_.screen();
  const qreal rate = screen != nullptr ? screen->refreshRate() : 0;
  // Between 20 and 250 frames a second; anything else is a screen's guess.
  if (!(rate >= 20 && rate <= 250)) return 16;
  return std::max(4, static_cast<int>(std::lround(1000.0 / rate)));
}

void FramePacer::Request() {
  requested_ = true;
  if (!frame_.isActive()) EndOfFrame();
}

void FramePacer::EndOfFrame() {
  if (!requested_) return;  // a quiet frame: the next request shows at once
  requested_ = false;
  show_();
  frame_.start(FrameMilliseconds());
}

}  // namespace kelmarin::qt
