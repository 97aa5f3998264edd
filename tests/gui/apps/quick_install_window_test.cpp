// The quick-install window on its own (offscreen): the fake tool folder plays adb, the real aapt reads the
// APKs the test builds, and the scripted service answers for the user.
#include "apps/ui/quick_install_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/ui/install_run.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "device/device_states.h"
#include "fixtures/apk_builder.h"
#include "fixtures/gui/install_polls.h"
#include "fixtures/gui/thread_checks.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

using bw::apps::ui::InstallRun;
using bw::apps::ui::QuickInstallEnd;
using bw::apps::ui::QuickInstallWindow;
using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;

namespace {

// Upper bound in milliseconds for every wait in these tests. Each wait returns as soon as its
// condition holds, so the full 30 s is spent only when a test is about to fail.
constexpr int kWaitMs = 30000;

// One window under test, with everything it reads. The fake tool folder answers for adb, the temp
// dir holds the built APKs, the scripted UI records and answers message boxes, and the runner is
// checked for thread faults at teardown.
struct Harness {
  bw::testing::FakeToolFolder tools;
  bw::testing::TempDir dir;
  bw::core::Globals globals;
  bw::testing::ScriptedUserInteraction ui;
  bw::testing::UiThreadCheckedRunner runner;
  std::unique_ptr<QuickInstallWindow> window;
  // Each code the window's Ended signal carried, in order. It is filled by the connection made in
  // Open.
  std::vector<int> ends;

  // Sets the 1toAPK option to one_to_apk and keeps every other option at its default. It also
  // points the globals at the fake folders and lists a single ready device, X1. Tests that need
  // other devices script "adb devices" again before Open.
  explicit Harness(bool one_to_apk = false) {
    // Done first, so this harness starts from a fresh run state even after an earlier test ended
    // runs.
    bw::core::ResetRunsForTesting();
    globals.RunDir = tools.RunDir();
    globals.ToolDir = tools.ToolDir();
    bw::core::WriteDefaultOptions(globals.RunDir);
    // The option is changed in the freshly written default file, line by line, so the rest of the
    // file is left as written.
    std::vector<std::string> lines = bw::core::ReadOptionLines(globals.RunDir);
    bw::core::SetOptionLine(lines, bw::core::kOneToApkLine, one_to_apk ? "1toAPK=TRUE" : "1toAPK=FALSE");
    bw::core::SaveOptions(globals.RunDir, lines);
    // The device most tests install to.
    tools.On("adb", {"devices"}).Prints("List of devices attached\nX1\tdevice\n\n");
  }

  // Builds a real APK at relative under the temp dir and returns its full path. Missing folders
  // are created, e.g. Downloads for "Downloads/app.apk.1". The label is always 快装, which the label
  // checks expect. A failed build aborts the whole test program rather than one case.
  std::string Apk(const std::string& relative, const std::string& package = "com.example.quick") {
    const std::string path = dir.File(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    bw::testing::ApkSpec recipe;
    recipe.package = package;
    recipe.label = "快装";
    std::string error;
    if (!bw::testing::BuildApk(recipe, path, &error)) qFatal("%s", error.c_str());
    return path;
  }

  // Opens the window for path and waits until its labels and combo are filled (or it ended).
  bool Open(const std::string& path) {
    // The window takes its APK from the command-line arguments. After a rename, the tests expect
    // front() to hold the new path.
    globals.CommandLineArgs = {path};
    window = std::make_unique<QuickInstallWindow>(globals, ui, runner);
    // Connected before show and QuickInstallWindowCreated, so an end emitted while the window is
    // still being created (as for a non-APK) is recorded too.
    QObject::connect(window.get(), &QuickInstallWindow::Ended, [this](int end) { ends.push_back(end); });
    QSignalSpy labels(window.get(), &QuickInstallWindow::LabelsFilled);
    QSignalSpy devices(window.get(), &QuickInstallWindow::DevicesFilled);
    window->show();
    window->QuickInstallWindowCreated();
    // True once the devices are filled and either the labels are filled or the window has ended. A
    // file that ends the window still counts as opened. False on timeout.
    return QTest::qWaitFor([&] { return (!labels.isEmpty() || !ends.empty()) && !devices.isEmpty(); },
                           kWaitMs);
  }
  QString Label(const char* name) const {
    return window->findChild<QLabel*>(QString::fromUtf8(name))->text();
  }
  QComboBox* Combo() const { return window->findChild<QComboBox*>(QString::fromUtf8("设备选择")); }
  // The window's InstallRun child, which the cancel test polls for running().
  InstallRun* Run() const { return window->findChild<InstallRun*>(); }
  // The spy exists before the click, so an InstallDone emitted while the click is handled is still
  // counted. Clicks that end without InstallDone (no device, device not ready) are made directly
  // instead.
  bool ClickInstall() {
    QSignalSpy done(window.get(), &QuickInstallWindow::InstallDone);
    QTest::mouseClick(window->findChild<QPushButton*>(QString::fromUtf8("一键安装")), Qt::LeftButton);
    return done.wait(kWaitMs);
  }
  // Message boxes the window asked the scripted UI to show, oldest first.
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }

  // The window goes first so its work has stopped before the runner's faults are collected; any
  // fault fails the test.
  ~Harness() {
    window.reset();
    bw::testing::FailForFaults(bw::testing::TeardownFaults(runner, nullptr));
  }
};

}  // namespace

class QuickInstallWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void OneFileIsRenamedOnlyWhenTheSettingSaysSo_data();
  void OneFileIsRenamedOnlyWhenTheSettingSaysSo();
  void ADifferentApkOfTheTargetNameIsNotOverwrittenUnasked();
  void TextFileNamedApkEndsWithTheErrorBox();
  void InstallGoesToTheChosenSerial();
  void DeviceNotReadyIsExplainedByItsState_data();
  void DeviceNotReadyIsExplainedByItsState();
  void CancelEndsAtOnceWhileTheCleanUpGoesOn();
  void ProgressPollStopsWithTheInstallation();
  void TitleKeepsTheLinesMargin();
  void EmptyComboSaysThereIsNoDevice();
  void MainWindowButtonEndsTheWindowForTheMainWindow();
  void ClosingAlsoClosesABoxLeftOpen();
  void ConnectButtonConnectsAndRefillsTheCombo();
};

// Rows are setting, given file and expected path. The third row puts ".1" in the folder name, so
// only the file name's trailing ".1" may be dropped.
void QuickInstallWindowTest::OneFileIsRenamedOnlyWhenTheSettingSaysSo_data() {
  QTest::addColumn<bool>("setting");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("want");
  QTest::newRow("TRUE") << true << "Downloads/app.apk.1"
                        << "Downloads/app.apk";
  QTest::newRow("FALSE") << false << "Downloads/app.apk.1"
                         << "Downloads/app.apk.1";
  QTest::newRow("folder with an earlier .1") << true << "v2.1/app.apk.1"
                                             << "v2.1/app.apk";
}

void QuickInstallWindowTest::OneFileIsRenamedOnlyWhenTheSettingSaysSo() {
  QFETCH(bool, setting);
  QFETCH(QString, file);
  QFETCH(QString, want);
  Harness h(setting);
  const std::string original = h.Apk(file.toStdString());
  QVERIFY(h.Open(original));
  const std::string expected = h.dir.File(want.toStdString());
  QCOMPARE(h.window->apk_path(), expected);
  QCOMPARE(h.globals.CommandLineArgs.front(), expected);
  QVERIFY(std::filesystem::exists(expected));
  // The original survives only when nothing was renamed. In the FALSE row original equals expected
  // and must exist; in the others it must be gone.
  QCOMPARE(std::filesystem::exists(original), original == expected);
  QCOMPARE(h.Label("包名"), QString::fromUtf8("包名：com.example.quick"));
  QCOMPARE(h.Label("应用名"), QString::fromUtf8("应用名：快装"));
  // Compared as a prefix, so the label may go on after this text.
  QVERIFY(h.Label("最低兼容").startsWith(QString::fromUtf8("最低兼容(SDK)：21(Android 5.0)")));
  // A good APK neither ends the window nor shows any box.
  QVERIFY(h.ends.empty());
  QVERIFY(h.Boxes().empty());
}

void QuickInstallWindowTest::ADifferentApkOfTheTargetNameIsNotOverwrittenUnasked() {
  Harness h(true);
  const std::string old_apk = h.Apk("app.apk", "com.example.old");
  const std::string one = h.Apk("app.apk.1", "com.example.quick");
  // Scripted before Open because the question is asked while the window opens. Answering no keeps
  // app.apk.1 under its own name.
  h.ui.AnswerNext(bw::core::MsgAnswer::kNo);
  QVERIFY(h.Open(one));
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].title, std::string("询问"));
  // The question names the existing file that would be replaced.
  QVERIFY(boxes[0].text.find(old_apk) != std::string::npos);
  QCOMPARE(h.window->apk_path(), one);
  QVERIFY(std::filesystem::exists(one));
  QCOMPARE(h.Label("包名"), QString::fromUtf8("包名：com.example.quick"));

  // Asked again and answered yes: replaced.
  Harness again(true);
  const std::string target = again.Apk("app.apk", "com.example.old");
  const std::string source = again.Apk("app.apk.1", "com.example.quick");
  again.ui.AnswerNext(bw::core::MsgAnswer::kYes);
  QVERIFY(again.Open(source));
  QCOMPARE(again.window->apk_path(), target);
  // The .1 file was moved onto app.apk, so its old path no longer exists.
  QVERIFY(!std::filesystem::exists(source));
  QCOMPARE(again.Label("包名"), QString::fromUtf8("包名：com.example.quick"));
}

void QuickInstallWindowTest::TextFileNamedApkEndsWithTheErrorBox() {
  Harness h;
  const std::string text_file = h.dir.File("notes.apk");
  QVERIFY(bw::testing::BuildNotAnApk(text_file));
  QVERIFY(h.Open(text_file));
  // Open still returns true here, because the end satisfies its wait. The only end is kInvalidApk.
  QCOMPARE(h.ends, std::vector<int>{static_cast<int>(QuickInstallEnd::kInvalidApk)});
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("不是合法的APK安装包，请更换其他文件后重试！"));
  QCOMPARE(boxes[0].title, std::string("错误"));
  // Only the icon bits of the flags are compared.
  QCOMPARE(boxes[0].flags & bw::core::mb::kIconMask, bw::core::mb::kIconError);
  QVERIFY(!h.window->isVisible());
}

void QuickInstallWindowTest::InstallGoesToTheChosenSerial() {
  Harness h;
  // Both devices are ready, but push and install are scripted only for B2.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\nB2\tdevice\n\n");
  h.tools.On("adb", {"-s", "B2", "push"}).Prints("1 file pushed\n");
  h.tools.On("adb", {"-s", "B2", "shell", "pm", "install"}).Prints("Success\n");
  QVERIFY(h.Open(h.Apk("app.apk")));
  QCOMPARE(h.Combo()->count(), 2);
  // Index 1 is B2, the second device in the adb listing.
  QCOMPARE(h.Combo()->itemText(1), QString("B2"));
  h.Combo()->setCurrentIndex(1);
  QVERIFY(h.ClickInstall());
  QCOMPARE(h.Boxes().back().text, std::string("软件安装成功，快去体验吧！"));
  const std::vector<Args> adb = h.tools.CallsOf("adb");
  // pm install takes six arguments; the last is a remote path under /data/local/tmp starting with
  // bw-install-. rfind(prefix, 0) == 0 is a prefix test.
  QVERIFY(std::any_of(adb.begin(), adb.end(), [](const Args& call) {
    return call.size() == 6 &&
           Args(call.begin(), call.begin() + 5) == Args{"-s", "B2", "shell", "pm", "install"} &&
           call[5].rfind("/data/local/tmp/bw-install-", 0) == 0;
  }));
  // After "-s" the serial sits at index 1, so no call may name A1 there.
  for (const Args& call : adb) QVERIFY(call.size() < 2 || call[1] != "A1");
  QVERIFY(h.window->isVisible());  // shown again after the install
}

void QuickInstallWindowTest::DeviceNotReadyIsExplainedByItsState_data() {
  QTest::addColumn<QString>("state");
  QTest::newRow("unauthorized") << "unauthorized";
  QTest::newRow("offline") << "offline";
  QTest::newRow("recovery") << "recovery";
}

// adb's own words after a failed push ("Try 'adb kill-server'") tell the user nothing: the state does.
void QuickInstallWindowTest::DeviceNotReadyIsExplainedByItsState() {
  QFETCH(QString, state);
  Harness h;
  // X9 is listed in the row's state, and any "-s X9" call fails with adb's stderr.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nX9\t" + state.toStdString() + "\n\n");
  h.tools.On("adb", {"-s", "X9"})
      .PrintsToStderr("adb: error: failed to get feature set: device " + state.toStdString() +
                      ".\nTry 'adb kill-server' if that seems wrong.\n")
      .Exits(1);
  QVERIFY(h.Open(h.Apk("app.apk")));
  // A device that is not ready shows its serial and state separated by a tab.
  QCOMPARE(h.Combo()->itemText(0), "X9\t" + state);
  QTest::mouseClick(h.window->findChild<QPushButton*>(QString::fromUtf8("一键安装")), Qt::LeftButton);
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, bw::device::LookOfState(state.toStdString()).hint);
  // Only the listing ran: the install stopped before touching the device.
  QCOMPARE(h.tools.CallsOf("adb"), std::vector<Args>{Args{"devices"}});
  QVERIFY(h.window->isVisible());
}

// 取消 on a hung installation says so at once, while the clean-up (held here on a device that does not
// answer) goes on behind; the copy on this computer is removed once it is over.
void QuickInstallWindowTest::CancelEndsAtOnceWhileTheCleanUpGoesOn() {
  Harness h;
  // The fake adb writes its pid into these files when push or rm starts and then holds. A
  // non-empty Wait() means that command has begun.
  bw::testing::ReadyPipe pushing(h.dir.File("pushing"));
  bw::testing::ReadyPipe removing(h.dir.File("removing"));
  QVERIFY(pushing.ok() && removing.ok());
  h.tools.On("adb", {"-s", "X1", "push"}).WritesFile(pushing.path(), "{pid}").Holds();
  h.tools.On("adb", {"-s", "X1", "shell", "rm"}).WritesFile(removing.path(), "{pid}").Holds();
  // The percentage poll reads a size of 0 while the push hangs.
  h.tools.On("adb", {"-s", "X1", "shell", "du"}).Prints("0\t/data/local/tmp/x.apk\n");
  QVERIFY(h.Open(h.Apk("app.apk")));
  QSignalSpy done(h.window.get(), &QuickInstallWindow::InstallDone);
  QTest::mouseClick(h.window->findChild<QPushButton*>(QString::fromUtf8("一键安装")), Qt::LeftButton);
  QVERIFY(!pushing.Wait().empty());
  QDialog* progress = nullptr;
  // The visible progress dialog is found by object name among the top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QString::fromUtf8("进度窗口") && widget->isVisible()) {
      progress = qobject_cast<QDialog*>(widget);
    }
  }
  QVERIFY(progress != nullptr);
  QTest::mouseClick(progress->findChild<QPushButton*>(QString::fromUtf8("按钮_进度_取消")), Qt::LeftButton);
  // The clean-up has reached the device and hangs there: the user has been told already.
  QVERIFY(!removing.Wait().empty());
  QCOMPARE(done.count(), 1);
  auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("已取消"));
  QCOMPARE(boxes[0].title, std::string("提示"));
  QVERIFY(h.window->isVisible());
  QVERIFY(h.Run()->running());

  // Another installation waits for the clean-up, and says why.
  QTest::mouseClick(h.window->findChild<QPushButton*>(QString::fromUtf8("一键安装")), Qt::LeftButton);
  QCOMPARE(h.Boxes().size(), size_t{2});
  QCOMPARE(h.Boxes().back().text, std::string("已有一个安装正在进行，请等待它完成后再试！"));

  // Lets the held push and rm finish so the run can end.
  h.tools.Release();
  QTRY_VERIFY_WITH_TIMEOUT(!h.Run()->running(), kWaitMs);
  QCOMPARE(h.Boxes().size(), size_t{2});  // the routine's own end is not told again
  const std::vector<Args> adb = h.tools.CallsOf("adb");
  // A push call is {"-s", "X1", "push", local, remote}: index 3 is the local copy, whose folder
  // must be gone, and index 4 is the remote path that rm received.
  const auto push = std::find_if(adb.begin(), adb.end(),
                                 [](const Args& call) { return call.size() > 2 && call[2] == "push"; });
  QVERIFY(push != adb.end() && push->size() == 5);
  QVERIFY(!std::filesystem::exists(std::filesystem::path((*push)[3]).parent_path()));
  QVERIFY(std::find(adb.begin(), adb.end(), Args{"-s", "X1", "shell", "rm", (*push)[4]}) != adb.end());
}

// Once the installation has ended its percentage poll asks the device nothing more, also while the result
// box is open.
void QuickInstallWindowTest::ProgressPollStopsWithTheInstallation() {
  Harness h;
  const std::string pushed = h.dir.File("push-may-end");
  // push holds until the file named pushed exists, and the du answer writes that file. The first
  // percentage poll therefore releases the push, which guarantees at least one poll before the
  // end.
  h.tools.On("adb", {"-s", "X1", "push"}).HoldsUntil(pushed);
  h.tools.On("adb", {"-s", "X1", "shell", "du"})
      .Prints("4\t/data/local/tmp/x.apk\n")
      .WritesFile(pushed, "go");
  h.tools.On("adb", {"-s", "X1", "shell", "pm", "install"}).Prints("Success\n");
  QVERIFY(h.Open(h.Apk("app.apk")));
  bw::testing::PollsAfterEnd seen;
  bool box_seen = false;
  // Runs while a box is shown, but only for the first box. It checks the success text and starts
  // counting adb polls, forcing ticks through InstallProgressTick while the box stays open.
  h.ui.WhileBoxShown([&](const UiCall& box) {
    if (box_seen) return;
    box_seen = true;
    QCOMPARE(box.text, std::string("软件安装成功，快去体验吧！"));
    seen = bw::testing::WatchPollsAfterEnd(h.tools, [&h] { h.Run()->InstallProgressTick(); });
  });
  QVERIFY(h.ClickInstall());
  // Clears the callback so later boxes run nothing.
  h.ui.WhileBoxShown({});
  QVERIFY(box_seen);
  QVERIFY(seen.settled);
  QVERIFY(seen.before >= 1);
  QVERIFY(!seen.window_ticking);
  QCOMPARE(seen.after, 0);
}

// The title starts where the APK's lines start, not at the window's edge.
void QuickInstallWindowTest::TitleKeepsTheLinesMargin() {
  Harness h;
  QVERIFY(h.Open(h.Apk("app.apk")));
  auto* title = h.window->findChild<QLabel*>(QString::fromUtf8("APK解析窗口"));
  auto* first_line = h.window->findChild<QLabel*>(QString::fromUtf8("应用名"));
  QVERIFY(title != nullptr && first_line != nullptr);
  // The title has a left margin, shares it with the first line, and stops short of the right edge.
  QVERIFY(title->geometry().left() > 0);
  QCOMPARE(title->geometry().left(), first_line->geometry().left());
  QVERIFY(title->geometry().right() < h.window->width() - 1);
}

void QuickInstallWindowTest::EmptyComboSaysThereIsNoDevice() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\n\n");
  QVERIFY(h.Open(h.Apk("app.apk")));
  QCOMPARE(h.Combo()->count(), 0);
  QTest::mouseClick(h.window->findChild<QPushButton*>(QString::fromUtf8("一键安装")), Qt::LeftButton);
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QVERIFY(boxes[0].text.find("没有可用的设备") != std::string::npos);
  // With an empty list, clicking runs nothing beyond the first listing.
  QCOMPARE(h.tools.CallsOf("adb"), std::vector<Args>{Args{"devices"}});
}

void QuickInstallWindowTest::MainWindowButtonEndsTheWindowForTheMainWindow() {
  Harness h;
  QVERIFY(h.Open(h.Apk("app.apk")));
  QTest::mouseClick(h.window->findChild<QPushButton*>(QString::fromUtf8("启动主程序")), Qt::LeftButton);
  QCOMPARE(h.ends, std::vector<int>{static_cast<int>(QuickInstallEnd::kOpenMainWindow)});
  QVERIFY(!h.window->isVisible());
  // Ending for the main window keeps the window's size at 462x283.
  QCOMPARE(h.window->size(), QSize(462, 283));
}

void QuickInstallWindowTest::ConnectButtonConnectsAndRefillsTheCombo() {
  Harness h;
  QVERIFY(h.Open(h.Apk("app.apk")));
  // Scripted after Open, so the first fill used the default X1 list and this listing is used only
  // for the refill.
  h.tools.On("adb", {"connect"}).Prints("connected to 192.168.1.5:5555\n");
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nX1\tdevice\n192.168.1.5:5555\tdevice\n\n");
  QSignalSpy filled(h.window.get(), &QuickInstallWindow::DevicesFilled);
  h.window->findChild<QLineEdit*>(QString::fromUtf8("连接新设备"))->setText("192.168.1.5");
  QTest::mouseClick(h.window->findChild<QPushButton*>(QString::fromUtf8("无线连接")), Qt::LeftButton);
  QVERIFY(filled.wait(kWaitMs));
  QVERIFY(h.tools.CallsOf("adb").size() >= 3);
  // Call 0 was the first listing. The address was typed without a port and reaches adb with :5555
  // added.
  QCOMPARE(h.tools.CallsOf("adb")[1], (Args{"connect", "192.168.1.5:5555"}));
  QCOMPARE(h.Combo()->count(), 2);
  QCOMPARE(h.Combo()->itemText(1), QString("192.168.1.5:5555"));
  QCOMPARE(h.Boxes().back().text, std::string("连接成功！请在设备页面查看连接的设备！"));
}

// The system's request to end arrives while the result box waits for the user: the box goes with the
// window, or the program would stay.
void QuickInstallWindowTest::ClosingAlsoClosesABoxLeftOpen() {
  Harness h;
  QVERIFY(h.Open(h.Apk("app.apk")));
  int ended = 0;
  QObject::connect(h.window.get(), &QuickInstallWindow::Ended, [&ended] { ++ended; });
  QDialog box;
  box.setModal(true);
  // Fires once exec below has started its event loop, so the close arrives while the box waits.
  QTimer::singleShot(0, h.window.get(), [&h] { h.window->CloseProgram(); });
  // If the close fails to reach the box, the box is accepted after 10 s and the Rejected check
  // fails.
  QTimer::singleShot(10000, &box, &QDialog::accept);  // so a failure ends instead of hanging
  // Rejected here means closing the window also closed the box.
  QCOMPARE(box.exec(), int(QDialog::Rejected));
  QCOMPARE(ended, 1);
}

QTEST_MAIN(QuickInstallWindowTest)
#include "quick_install_window_test.moc"
