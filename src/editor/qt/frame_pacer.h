// Shows the window's frequent changes at most once a frame. A pointer
// motion into another cell changes the title and two cells of each canvas;
// shown at once, each motion would cost the X server two property changes
// and a picture upload, and the program their notices and wake-ups, many
// times what the motion costs otherwise, though no screen shows more than
// one picture a frame. The first request after a quiet frame is shown at
// once, so a single change is never late; requests during a frame are
// gathered and shown together at its end.
#pragma once

#include <QTimer>
#include <functional>

class QWidget;

namespace kelmarin::qt {

class FramePacer {
 public:
  // show makes every gathered change visible; window's screen gives the frame.
  FramePacer(const QWidget& window, std::function<void()> show);

  void Request();
  // Whether changes wait for the end of the frame.
  bool Waiting() const { return requested_; }
  // The frame in milliseconds: the screen's refresh interval, 16 ms when
  // the screen does not say.
  int FrameMilliseconds() const;

 private:
  void EndOfFrame();

  const QWidget& window_;
  std::function<void()> show_;
  QTimer frame_;
  bool requested_ = false;
};

}  // namespace kelmarin::qt
