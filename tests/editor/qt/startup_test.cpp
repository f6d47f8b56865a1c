// The program started with arguments it does not load: the built binary
// says why in one line on standard error, and the window is the one a start
// with no arguments gives.
#include <QProcess>
#include <QTabWidget>

#include "window_fixture.h"

using namespace kelmarin;
using namespace kelmarin::apptest;

namespace {

// The first line of standard error that starts with "kelmarin: " (Qt's own
// warnings may come before it), read as the program writes it; the program
// keeps running with its window, so it is stopped once the line is in.
QString RefusalLine(const QStringList& arguments) {
  QProcess program;
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.setReadChannel(QProcess::StandardError);  // what waitForReadyRead waits on
  program.start(QStringLiteral(KELMARIN_EDITOR_PATH),
                QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")} + arguments);
  if (!program.waitForStarted(60000)) return QStringLiteral("(did not start)");
  QString line;
  QByteArray pending;
  while (line.isEmpty()) {
    if (!program.waitForReadyRead(60000)) break;  // ended, or silent for a minute
    pending += program.readAllStandardError();
    qsizetype end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray one = pending.left(end);
      pending.remove(0, end + 1);
      if (one.startsWith("kelmarin: ")) {
        line = QString::fromUtf8(one);
        break;
      }
    }
  }
  program.kill();
  program.waitForFinished(60000);
  return line;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString hobeta_;
  QString picture_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    hobeta_ = dir_.filePath(QStringLiteral("pic.$c"));
    const std::vector<std::uint8_t> header(6929, 0x41);
    QVERIFY(WriteFileBytes(hobeta_, header.data(), header.size()));
    picture_ = dir_.filePath(QStringLiteral("photo.png"));
    std::vector<std::uint8_t> png(300, 0);
    const char signature[] = "\x89PNG\r\n\x1a\n";
    std::copy(signature, signature + 8, png.begin());
    QVERIFY(WriteFileBytes(picture_, png.data(), png.size()));
  }

  void theProgramSaysWhyOnStandardError() {
    const QString missing = dir_.filePath(QStringLiteral("no such.scr"));
    struct Case {
      QStringList arguments;
      QString line;
    };
    const std::vector<Case> cases{
        {{missing}, QStringLiteral("kelmarin: %1: no such file").arg(missing)},
        {{hobeta_},
         QStringLiteral("kelmarin: %1: a 6929-byte Hobeta file is not loaded from the command line; open it with "
                        "File \u203a Open")
             .arg(hobeta_)},
        {{picture_},
         QStringLiteral("kelmarin: %1: a picture is not loaded from the command line; import it with File \u203a Open")
             .arg(picture_)},
        {{hobeta_, missing},
         QStringLiteral("kelmarin: 2 arguments given; only a single file is loaded at start-up, so none was")},
    };
    for (const Case& c : cases) QCOMPARE(RefusalLine(c.arguments), c.line);
  }

  void theWindowIsTheOneAnEmptyStartGives() {
    WindowFixture plain;
    QVERIFY(plain.active());
    QVERIFY(plain.window().StartupRefusal().empty());
    const QImage bitmap = Grab(plain.control("BitmapCanvas"));
    const QImage colour = Grab(plain.control("ColourCanvas"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{CorePath(hobeta_)}, {CorePath(picture_)}, {CorePath(hobeta_), CorePath(hobeta_)}}) {
      WindowFixture f(arguments);
      QVERIFY(f.active());
      QVERIFY(!f.window().StartupRefusal().empty());
      QCOMPARE(f.window().windowTitle(), plain.window().windowTitle());
      QCOMPARE(f.control<QTabWidget>("MainPanel")->currentIndex(), 0);
      QCOMPARE(f.editor().screens.current(), ScreenImage{});
      QCOMPARE(f.editor().document.CurrentFileName, std::string());
      QCOMPARE(f.editor().document.sourceKind, SourceKind::None);
      QCOMPARE(Grab(f.control("BitmapCanvas")), bitmap);
      QCOMPARE(Grab(f.control("ColourCanvas")), colour);
      // No message box: the window itself is active.
      QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
