// The window's pacing of frequent changes: at once after a quiet frame,
// once at the end of a busy one.
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "editor/qt/frame_pacer.h"

namespace kelmarin::qt {

class FramePacerTest : public QObject {
  Q_OBJECT

 private slots:
  void showsAtOnceThenOnceAtTheEndOfABusyFrame() {
    QWidget window;
    int shows = 0;
    FramePacer pacer(window, [&shows] { ++shows; });
    const int frame = pacer.FrameMilliseconds();
    QVERIFY(frame >= 4 && frame <= 50);

    pacer.Request();
    QCOMPARE(shows, 1);  // nothing shown this frame: at once
    QVERIFY(!pacer.Waiting());
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5; ++i) pacer.Request();
    QCOMPARE(shows, 1);
    QVERIFY(pacer.Waiting());
    QTRY_COMPARE(shows, 2);  // the five together, at the frame's end
    QVERIFY2(clock.elapsed() >= frame - 1, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!pacer.Waiting());

    // A frame with no request ends quietly; the next request shows at once.
    QTest::qWait(3 * frame);
    QCOMPARE(shows, 2);
    pacer.Request();
    QCOMPARE(shows, 3);
  }
};

}  // namespace kelmarin::qt

QTEST_MAIN(kelmarin::qt::FramePacerTest)
#include "frame_pacer_test.moc"
