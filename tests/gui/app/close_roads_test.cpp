// The roads out of the program that do not start at the window: the system's request to end and a quit of
// the application. Each must run the main window's close sequence, which ends a hung tool call.
#include "app/close_roads.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "core/run_control.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/tool_folder.h"

namespace {

// The window, wired to every road out, with its refresh hung in "adb devices" (ignoring SIGTERM).
struct HungRefresh {
  bw::testing::WindowHarness h;
  bw::testing::ReadyPipe ready{h.tools.RunDir() + "/devices-ready"};
  long hung = 0;  // the hung call's process id

  HungRefresh() {
    h.tools.On("adb", {"devices"}).IgnoresTerm().WritesFile(ready.path(), "{pid}").Holds();
    h.Start();
    if (ready.ok()) hung = std::stol("0" + ready.Wait());
    bw::app::CloseOnEveryRoadOut(h.window.get());
  }
  // A failed test must still be able to end the window's threads.
  ~HungRefresh() { h.tools.Release(); }

  void ExpectClosed() {
    QTRY_COMPARE_WITH_TIMEOUT(h.exits, std::vector<int>{0}, 30000);
    QVERIFY(!h.window->isVisible());
    QVERIFY(bw::core::RunsShutDown());
    QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(hung), 0) != 0, 30000);
  }
};

}  // namespace

class CloseRoadsTest : public QObject {
  Q_OBJECT

 private slots:
  // First: the request watcher is installed once per process.
  void SigtermTakesTheCloseSequence() {
    HungRefresh w;
    QVERIFY(w.hung > 0);
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    w.ExpectClosed();
  }

  // A quit that passed no window (the event loop simply ends) still closes first.
  void QuitOfTheApplicationTakesTheCloseSequence() {
    HungRefresh w;
    QVERIFY(w.hung > 0);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    w.ExpectClosed();
  }
};

QTEST_MAIN(CloseRoadsTest)
#include "close_roads_test.moc"
