// The program started with a file: the system's request to end, sent while the installation hangs on a
// device, ends the quick-install window the way it ends the main window. Its own program: the request can
// be taken once per process.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/quick_install_start.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "fixtures/apk_builder.h"
#include "fixtures/gui/thread_checks.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

using bw::apps::ui::QuickInstallEnd;
using bw::apps::ui::QuickInstallWindow;
using bw::testing::Args;

namespace {

bool Alive(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

// Starts the installation once the window's device combo is filled.
void InstallWhenReady() {
  QuickInstallWindow* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* quick = qobject_cast<QuickInstallWindow*>(widget)) window = quick;
  }
  if (window == nullptr) qFatal("no quick-install window");
  auto* combo = window->findChild<QComboBox*>(QString::fromUtf8("设备选择"));
  if (combo->count() > 0) {
    window->QuickInstallClicked();
    return;
  }
  QObject::connect(
      window, &QuickInstallWindow::DevicesFilled, window, [window] { window->QuickInstallClicked(); },
      Qt::SingleShotConnection);
}

}  // namespace

class QuickInstallCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void SigtermDuringAHungInstallationEndsLikeTheMainWindow() {
    bw::testing::FakeToolFolder tools;
    bw::testing::TempDir dir;
    bw::core::Globals globals;
    bw::testing::ScriptedUserInteraction ui;
    bw::testing::UiThreadCheckedRunner runner;
    globals.RunDir = tools.RunDir();
    globals.ToolDir = tools.ToolDir();
    bw::core::WriteDefaultOptions(globals.RunDir);
    const std::string apk = dir.File("app.apk");
    std::string error;
    QVERIFY2(bw::testing::BuildApk(bw::testing::ApkSpec{}, apk, &error), error.c_str());
    globals.CommandLineArgs = {apk};

    // A device that stops answering: the push and the size poll hang and ignore the polite request.
    bw::testing::ReadyPipe pushing(dir.File("pushing"));
    bw::testing::ReadyPipe polling(dir.File("polling"));
    QVERIFY(pushing.ok() && polling.ok());
    tools.On("adb", {"devices"}).Prints("List of devices attached\nX1\tdevice\n\n");
    tools.On("adb", {"-s", "X1", "push"}).IgnoresTerm().WritesFile(pushing.path(), "{pid}").Holds();
    tools.On("adb", {"-s", "X1", "shell", "du"}).IgnoresTerm().WritesFile(polling.path(), "{pid}").Holds();

    long push_pid = 0;
    long poll_pid = 0;
    // Waits for both hung children, then asks the program to end, as the system would.
    std::thread requester([&] {
      push_pid = std::stol("0" + pushing.Wait());
      poll_pid = std::stol("0" + polling.Wait());
      ::kill(::getpid(), SIGTERM);
    });
    QTimer::singleShot(0, &InstallWhenReady);
    const QuickInstallEnd end = bw::app::RunQuickInstall(globals, ui, runner);
    requester.join();

    QCOMPARE(end, QuickInstallEnd::kClosed);
    QVERIFY(bw::core::RunsShutDown());
    QVERIFY(push_pid > 0 && poll_pid > 0);
    QVERIFY(!Alive(push_pid));
    QVERIFY(!Alive(poll_pid));
    const std::vector<Args> adb = tools.CallsOf("adb");
    const auto push = std::find_if(adb.begin(), adb.end(),
                                   [](const Args& call) { return call.size() == 5 && call[2] == "push"; });
    QVERIFY(push != adb.end());
    QVERIFY(!std::filesystem::exists(std::filesystem::path((*push)[3]).parent_path()));
    // Ended, not failed: nothing is told to a user who asked the program to end.
    QVERIFY(ui.CallsOf(bw::testing::UiCallKind::kMessageBox).empty());
    tools.Release();
    bw::testing::FailForFaults(bw::testing::TeardownFaults(runner, nullptr));
  }
};

QTEST_MAIN(QuickInstallCloseTest)
#include "quick_install_close_test.moc"
