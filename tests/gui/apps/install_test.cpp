// Installing from the app page on the real main window (offscreen): the fake tool folder plays adb, the real
// aapt reads APKs the test builds, and the scripted service answers for the user.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "apps/posix/file_association_posix.h"
#include "apps/ui/association_button.h"
#include "apps/ui/install_controls.h"
#include "apps/ui/install_run.h"
#include "fixtures/apk_builder.h"
#include "fixtures/gui/install_polls.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"
#include "platform/system.h"

using bw::apps::ui::InstallControls;
using bw::apps::ui::InstallRun;
using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;

namespace {

constexpr int kWaitMs = 30000;
// Leading words of every install call for device X1. The code appends options and the pushed path
// after them, so Has() with this prefix matches an install call whatever its options are.
const Args kInstallPrefix = {"-s", "X1", "shell", "pm", "install"};

// True when any recorded call begins with all words of prefix, in order. A call shorter than the
// prefix never matches, so std::equal cannot read past its end. For example,
// {"-s","X1","shell","pm","install","-r","/p"} matches kInstallPrefix, but {"-s","X1","shell"}
// does not.
bool Has(const std::vector<Args>& calls, const Args& prefix) {
  return std::any_of(calls.begin(), calls.end(), [&prefix](const Args& call) {
    return call.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), call.begin());
  });
}

// The device file the installation pushed to (the push's last argument), "" when nothing was pushed.
std::string PushedFile(const std::vector<Args>& calls) {
  // A push is recognised as five words with "push" third ("-s X1 push <local> <device>"), so
  // call[4] is the device path. Only the first push found counts.
  for (const Args& call : calls) {
    if (call.size() == 5 && call[2] == "push") return call[4];
  }
  // An empty result makes later comparisons against PushedFile fail, rather than match by
  // accident.
  return {};
}

// Watch mode wraps an installation in these two calls: the package installer is disabled before it
// and enabled after. The tests compare whole calls against these lists, not prefixes.
const Args kDisable = {"-s", "X1", "shell", "pm", "disable-user", "com.android.packageinstaller"};
const Args kEnable = {"-s", "X1", "shell", "pm", "enable", "com.android.packageinstaller"};

// Main window with device X1 selected, the app tab open and a freshly built demo APK. The fake adb
// answers getprop, push, install and rm with success. Each test overrides single answers with
// later On() calls for the same words.
struct Harness : bw::testing::WindowHarness {
  InstallControls* controls = nullptr;
  bw::testing::TempDir dir;
  std::string apk;

  explicit Harness(bool with_device = true) {
    // Skipped by NotAnApkIsRejectedBeforeTheDeviceGuard, so that the run has no current device to
    // act on.
    if (with_device) globals.Current.Set({"X1", "device", false});
    Start(false);
    controls = window->findChild<InstallControls*>(QString::fromUtf8("安装控件"));
    // qFatal stops the whole test binary, because no test can run without these controls.
    if (controls == nullptr) qFatal("no install controls");
    window->SelectPage(bw::shell::kToolsPage);
    window->SelectToolsTab(1);
    // Drops the UI calls made while the window started, so Boxes() and notices show only what the
    // test itself caused.
    ui.ClearCalls();
    std::string error;
    // The file name holds a space and non-ASCII characters, so every install in these tests runs
    // with such a path.
    apk = dir.File("演示 app.apk");
    // The default spec yields the package com.example.demo, which the force-install tests expect
    // in uninstall calls and in the question text.
    if (!bw::testing::BuildApk(bw::testing::ApkSpec{}, apk, &error)) qFatal("%s", error.c_str());
    // The default product does not trigger watch mode, so runs take the plain path unless a test
    // overrides getprop.
    tools.On("adb", {"-s", "X1", "shell", "getprop"}).Prints("raven\n");
    tools.On("adb", {"-s", "X1", "push"}).Prints("temp.apk: 1 file pushed, 0 skipped.\n");
    tools.On("adb", kInstallPrefix).Prints("Success\n");
    tools.On("adb", {"-s", "X1", "shell", "rm"}).Prints("");
  }

  // Fills the box, clicks install and waits until the click's work is over.
  bool Install(const std::string& path) {
    Get<QLineEdit>("编辑框_应用_安装")->setText(QString::fromStdString(path));
    QSignalSpy finished(controls, &InstallControls::InstallFinished);
    QTest::mouseClick(Get<QPushButton>("按钮_软件_一键安装"), Qt::LeftButton);
    // The click can finish its work before mouseClick returns, for example when a bad file is
    // rejected. The count is therefore checked first, since wait() alone would wait for a second
    // emission and time out.
    return finished.count() > 0 || finished.wait(kWaitMs);
  }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  std::vector<Args> Adb() const { return tools.CallsOf("adb"); }
};

}  // namespace

class InstallTest : public QObject {
  Q_OBJECT

 private slots:
  void SuccessReportsAndAsksForTheListReload();
  void PackageManagerFailureQuotesTheTool();
  void NotAnApkIsRejectedBeforeTheDeviceGuard();
  void ForceInstallOfAPackageNotInstalled();
  void ForceInstallAsksBeforeRemovingData_data();
  void ForceInstallAsksBeforeRemovingData();
  void OptionWordsFollowTheBoxes();
  void WatchModeOnTheFirstLineOnly_data();
  void WatchModeOnTheFirstLineOnly();
  void ProgressPollsTheChosenDeviceAndNoSecondInstallStarts();
  void ProgressPollStopsWithTheInstallation();
  void WatchInstallGivesTheInstallerBackWhateverTheEnd_data();
  void WatchInstallGivesTheInstallerBackWhateverTheEnd();
  void DroppedApkFillsTheBoxAndOpensTheAppPage();
  void AssociationSaysSuccessOnlyWhenEveryWriteSucceeded();
};

void InstallTest::SuccessReportsAndAsksForTheListReload() {
  Harness h;
  QSignalSpy reload(h.controls, &InstallControls::AppListsReloadRequested);
  // The default fake answers make a full run: read, push, install, then remove the pushed file.
  QVERIFY(h.Install(h.apk));
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("软件安装成功，快去体验吧！"));
  QCOMPARE(boxes[0].title, std::string("提示"));
  // Only a successful run asks for the app lists to be reloaded, exactly once.
  QCOMPARE(reload.count(), 1);
  const std::string file = PushedFile(h.Adb());
  // The pushed file sits under the bw-install- prefix in /data/local/tmp, and the same path is
  // installed and then removed.
  QVERIFY(file.rfind("/data/local/tmp/bw-install-", 0) == 0);
  QVERIFY(Has(h.Adb(), {"-s", "X1", "shell", "pm", "install", file}));
  QVERIFY(Has(h.Adb(), {"-s", "X1", "shell", "rm", file}));
  // The progress dialog is gone and the button is enabled again once the run ends.
  QTRY_VERIFY_WITH_TIMEOUT(h.window->findChild<QDialog*>(QString::fromUtf8("进度窗口")) == nullptr, kWaitMs);
  QVERIFY(h.Get<QPushButton>("按钮_软件_一键安装")->isEnabled());
}

void InstallTest::PackageManagerFailureQuotesTheTool() {
  Harness h;
  QSignalSpy reload(h.controls, &InstallControls::AppListsReloadRequested);
  // This later On() for the same words takes over from the harness's Success answer.
  h.tools.On("adb", kInstallPrefix)
      .Prints("Failure [INSTALL_FAILED_OLDER_SDK: Requires newer sdk version]\n");
  QVERIFY(h.Install(h.apk));
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  // The error box quotes the tool's output verbatim, trailing newline included.
  QCOMPARE(boxes[0].text,
           std::string("安装失败，ADB返回错误日志：\nFailure [INSTALL_FAILED_OLDER_SDK: Requires "
                       "newer sdk version]\n"));
  QCOMPARE(boxes[0].title, std::string("错误"));
  QCOMPARE(reload.count(), 0);
}

void InstallTest::NotAnApkIsRejectedBeforeTheDeviceGuard() {
  // With no device, a file that is not an APK must still be reported by the error tray notice (5 s
  // timeout), not by a message box. adb must never run.
  Harness h(/*device=*/false);
  const std::string text_file = h.dir.File("readme.apk");
  QVERIFY(bw::testing::BuildNotAnApk(text_file));
  QVERIFY(h.Install(text_file));
  const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
  QCOMPARE(notices.size(), size_t{1});
  QCOMPARE(notices[0].notice.text,
           std::string("不是合法的文件目录或APK安装包已损坏，请更换其他文件后重试！"));
  QCOMPARE(notices[0].notice.kind, bw::core::NoticeKind::kError);
  QCOMPARE(notices[0].notice.timeout_seconds, 5);
  QVERIFY(h.Boxes().empty());  // not the guard's "请先连接一台设备！"
  QVERIFY(h.Adb().empty());
}

void InstallTest::ForceInstallOfAPackageNotInstalled() {
  Harness h;
  // Not installed: nothing to lose, so nothing is asked.
  h.tools.On("adb", {"-s", "X1", "shell", "pm", "path"}).Exits(1);
  h.tools.On("adb", {"-s", "X1", "uninstall"}).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n").Exits(1);
  QTest::mouseClick(h.Get<QCheckBox>("选择框_软件_强制安装"), Qt::LeftButton);
  QVERIFY(h.Install(h.apk));
  QVERIFY(Has(h.Adb(), {"-s", "X1", "uninstall", "com.example.demo"}));
  QVERIFY(Has(h.Adb(), {"-s", "X1", "shell", "pm", "install", "-r", PushedFile(h.Adb())}));
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("软件安装成功，快去体验吧！"));
}

void InstallTest::ForceInstallAsksBeforeRemovingData_data() {
  // "installed" makes pm path print a package path. "offline" makes it fail with an error on
  // stderr, and this test expects that case to still raise the Yes/No question.
  QTest::addColumn<QString>("device");  // what "pm path" does
  QTest::addColumn<bool>("yes");
  QTest::newRow("installed, yes") << "installed" << true;
  QTest::newRow("installed, no") << "installed" << false;
  QTest::newRow("device does not say, no") << "offline" << false;
}

// The uninstall takes the app's data with it: the user is asked first, and No leaves the device alone.
void InstallTest::ForceInstallAsksBeforeRemovingData() {
  QFETCH(QString, device);
  QFETCH(bool, yes);
  Harness h;
  if (device == "installed") {
    h.tools.On("adb", {"-s", "X1", "shell", "pm", "path"})
        .Prints("package:/data/app/com.example.demo-1/base.apk\n");
  } else {
    h.tools.On("adb", {"-s", "X1", "shell", "pm", "path"}).PrintsToStderr("adb: device offline\n").Exits(1);
  }
  h.tools.On("adb", {"-s", "X1", "uninstall"}).Prints("Success\n");
  QTest::mouseClick(h.Get<QCheckBox>("选择框_软件_强制安装"), Qt::LeftButton);
  // The queued answer is given to the next message box, which is the force-install question.
  h.ui.AnswerNext(yes ? bw::core::MsgAnswer::kYes : bw::core::MsgAnswer::kNo);
  QSignalSpy reload(h.controls, &InstallControls::AppListsReloadRequested);
  QVERIFY(h.Install(h.apk));
  const auto boxes = h.Boxes();
  QVERIFY(!boxes.empty());
  // The mask keeps only the button bits of the flags, so other flag bits do not affect the check.
  QCOMPARE(boxes[0].flags & bw::core::mb::kButtonMask, bw::core::mb::kYesNo);
  QVERIFY(boxes[0].text.find("com.example.demo") != std::string::npos);
  QVERIFY(boxes[0].text.find("数据") != std::string::npos);
  const std::vector<Args> adb = h.Adb();
  if (yes) {
    const auto uninstall =
        std::find(adb.begin(), adb.end(), Args{"-s", "X1", "uninstall", "com.example.demo"});
    QVERIFY(uninstall != adb.end());
    // The uninstall must come before the push. If no push were recorded, find_if would return
    // end(), which the uninstall iterator still precedes.
    QVERIFY(uninstall < std::find_if(
                            adb.begin(), adb.end(), [](const Args& call) { return call[2] == "push"; }));
    QCOMPARE(boxes.back().text, std::string("软件安装成功，快去体验吧！"));
  } else {
    // Only the look-up ran: nothing removed, pushed or installed.
    for (const Args& call : adb)
      QCOMPARE(Args(call.begin(), call.begin() + 5), (Args{"-s", "X1", "shell", "pm", "path"}));
    QCOMPARE(boxes.size(), size_t{1});
    // The question is the only box, and no reload is asked.
    QCOMPARE(reload.count(), 0);
  }
  QVERIFY(h.Get<QPushButton>("按钮_软件_一键安装")->isEnabled());
}

void InstallTest::OptionWordsFollowTheBoxes() {
  Harness h;
  auto* grant = h.Get<QCheckBox>("选择框_软件_授予权限");
  auto* downgrade = h.Get<QCheckBox>("选择框_软件_降级安装");
  QTest::mouseClick(grant, Qt::LeftButton);
  QTest::mouseClick(grant, Qt::LeftButton);
  // Clicking grant twice leaves it off, and no boxes give an empty string.
  QCOMPARE(h.controls->InstallOptions(), std::string());
  QTest::mouseClick(grant, Qt::LeftButton);
  QTest::mouseClick(downgrade, Qt::LeftButton);
  // Each checked box adds " -<letter> ", so two boxes give two spaces between the words. The
  // install call still carries them as separate words, -g then -d.
  QCOMPARE(h.controls->InstallOptions(), std::string(" -g  -d "));
  QVERIFY(h.Install(h.apk));
  QVERIFY(Has(h.Adb(), {"-s", "X1", "shell", "pm", "install", "-g", "-d", PushedFile(h.Adb())}));
}

void InstallTest::WatchModeOnTheFirstLineOnly_data() {
  QTest::addColumn<QString>("product");
  QTest::addColumn<bool>("watch");
  // Rows show the match is case-sensitive and looks only at the first line of getprop output:
  // "gll-al00" and "GLL" on a second line leave watch mode off.
  QTest::newRow("GLL") << "GLL-AL00\n" << true;
  QTest::newRow("gll") << "gll-al00\n" << false;
  QTest::newRow("second line") << "raven\nGLL\n" << false;
}

void InstallTest::WatchModeOnTheFirstLineOnly() {
  QFETCH(QString, product);
  QFETCH(bool, watch);
  Harness h;
  h.tools.On("adb", {"-s", "X1", "shell", "getprop"}).Prints(product.toStdString());
  h.tools.On("adb", {"-s", "X1", "shell", "pm", "disable-user"}).Prints("new state: disabled-user\n");
  h.tools.On("adb", {"-s", "X1", "shell", "pm", "enable"}).Prints("new state: enabled\n");
  QVERIFY(h.Install(h.apk));
  QCOMPARE(Has(h.Adb(), kDisable), watch);
  QCOMPARE(Has(h.Adb(), kEnable), watch);
  // The mode label is visible, relative to the window, exactly when watch mode ran.
  QCOMPARE(h.Get<QLabel>("标签_华为模式")->isVisibleTo(h.window.get()), watch);
  const auto boxes = h.Boxes();
  if (watch) {
    // A watch run shows two boxes. The first announces the mode and includes the disable output;
    // the second reports success with the enable output appended.
    QCOMPARE(boxes.size(), size_t{2});
    QVERIFY(boxes[0].text.rfind("已自动开启华为Watch模式！", 0) == 0);
    QVERIFY(boxes[0].text.find("disabled-user") != std::string::npos);
    QCOMPARE(boxes[1].text, std::string("软件安装成功！现在可以放心断开连接了！\nnew state: enabled\n"));
  } else {
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("软件安装成功，快去体验吧！"));
  }
}

void InstallTest::ProgressPollsTheChosenDeviceAndNoSecondInstallStarts() {
  Harness h;
  // Two devices attached: only a poll that names X1 is answered with a size.
  const std::string pushed = h.dir.File("push-may-end");
  // The push blocks until the file named by pushed exists, which keeps the run in progress while
  // the test looks at it.
  h.tools.On("adb", {"-s", "X1", "push"}).HoldsUntil(pushed);
  h.tools.On("adb", {"-s", "X1", "shell", "du"}).Prints("4\t/data/local/tmp/bw-install-1.apk\n");
  QSignalSpy shown(&h.controls->run(), &InstallRun::ProgressShown);
  QSignalSpy finished(h.controls, &InstallControls::InstallFinished);
  h.Get<QLineEdit>("编辑框_应用_安装")->setText(QString::fromStdString(h.apk));
  QTest::mouseClick(h.Get<QPushButton>("按钮_软件_一键安装"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), kWaitMs);
  // The first argument of ProgressShown must be positive, taken from the size that du reports.
  QVERIFY(shown.first().at(0).toInt() > 0);
  // Each poll names the device and asks for this run's own file.
  for (const Args& call : h.Adb()) {
    // Only du calls are progress polls; each must name X1 and this run's pushed file.
    if (std::find(call.begin(), call.end(), "du") == call.end()) continue;
    QCOMPARE(call.at(1), std::string("X1"));
    QCOMPARE(call.back(), PushedFile(h.Adb()));
  }
  auto* window = h.window->findChild<QDialog*>(QString::fromUtf8("进度窗口"));
  QVERIFY(window != nullptr && window->isVisible());
  QVERIFY(!h.Get<QLabel>("标签EX3")->text().isEmpty());

  // A second click while the push runs starts nothing.
  const size_t aapt_runs = h.tools.CallsOf("aapt").size();
  h.controls->InstallButtonClicked();
  QVERIFY(!h.Get<QPushButton>("按钮_软件_一键安装")->isEnabled());
  QCOMPARE(h.tools.CallsOf("aapt").size(), aapt_runs);

  // Creating the file releases the held push, and the run goes on to install.
  QVERIFY(bw::testing::WriteTextFile(pushed, "go"));
  QVERIFY(finished.wait(kWaitMs));
  QCOMPARE(h.Boxes().back().text, std::string("软件安装成功，快去体验吧！"));
  const std::vector<Args> adb = h.Adb();
  // Counts pm install calls; a second one would mean the blocked click slipped through.
  const auto installs = std::count_if(adb.begin(), adb.end(), [](const Args& call) {
    return call.size() > 4 && call[3] == "pm" && call[4] == "install";
  });
  QCOMPARE(installs, 1);
}

// The percentage poll asks the device only while the installation runs: never again once the result box is
// open (a real box keeps the timers running for as long as the user leaves it there).
void InstallTest::ProgressPollStopsWithTheInstallation() {
  Harness h;
  // The first poll lets the push end, so the installation ends right after a poll.
  const std::string pushed = h.dir.File("push-may-end");
  // The du answer itself writes the release file, so the push ends right after the first poll.
  h.tools.On("adb", {"-s", "X1", "push"}).HoldsUntil(pushed);
  h.tools.On("adb", {"-s", "X1", "shell", "du"})
      .Prints("4\t/data/local/tmp/x.apk\n")
      .WritesFile(pushed, "go");
  bw::testing::PollsAfterEnd seen;
  bool box_seen = false;
  // The callback runs while a result box is shown; box_seen limits it to the first box. Inside it,
  // WatchPollsAfterEnd drives extra ticks and reports polls seen before and after the end.
  h.ui.WhileBoxShown([&](const UiCall& box) {
    if (box_seen) return;
    box_seen = true;
    QCOMPARE(box.text, std::string("软件安装成功，快去体验吧！"));
    seen = bw::testing::WatchPollsAfterEnd(h.tools, [&h] { h.controls->run().InstallProgressTick(); });
  });
  QVERIFY(h.Install(h.apk));
  // Clears the callback so that boxes shown later do not run it.
  h.ui.WhileBoxShown({});
  QVERIFY(box_seen);
  QVERIFY(seen.settled);
  QVERIFY(seen.before >= 1);
  QVERIFY(!seen.window_ticking);
  // At least one poll happened during the run, none after it, and the window's timer is not
  // ticking.
  QCOMPARE(seen.after, 0);
}

void InstallTest::WatchInstallGivesTheInstallerBackWhateverTheEnd_data() {
  QTest::addColumn<QString>("end");
  QTest::newRow("failure") << "failure";
  QTest::newRow("cancel") << "cancel";
  QTest::newRow("close") << "close";
}

// A watch whose installation fails, is cancelled from the progress window or is cut short by the program's
// close gets its package installer back.
void InstallTest::WatchInstallGivesTheInstallerBackWhateverTheEnd() {
  QFETCH(QString, end);
  Harness h;
  // Watch product plus answers for both installer calls, so each end path can be checked for the
  // enable.
  h.tools.On("adb", {"-s", "X1", "shell", "getprop"}).Prints("GLL-AL00\n");
  h.tools.On("adb", {"-s", "X1", "shell", "pm", "disable-user"}).Prints("new state: disabled-user\n");
  h.tools.On("adb", {"-s", "X1", "shell", "pm", "enable"}).Prints("new state: enabled\n");
  QSignalSpy finished(h.controls, &InstallControls::InstallFinished);
  h.Get<QLineEdit>("编辑框_应用_安装")->setText(QString::fromStdString(h.apk));
  if (end == "failure") {
    h.tools.On("adb", kInstallPrefix).Prints("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\n");
    QTest::mouseClick(h.Get<QPushButton>("按钮_软件_一键安装"), Qt::LeftButton);
    QVERIFY(finished.wait(kWaitMs));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{2});
    QCOMPARE(boxes[1].title, std::string("错误"));
    QVERIFY(boxes[1].text.find("INSTALL_FAILED_INSUFFICIENT_STORAGE") != std::string::npos);
    // On failure, the second box carries both the tool's error and the output of re-enabling the
    // installer.
    QVERIFY(boxes[1].text.find("已重新启用软件包安装程序：new state: enabled") != std::string::npos);
  } else {
    // The push never ends, so cancel and close both come while the installer is still disabled, as
    // the two checks below confirm.
    h.tools.On("adb", {"-s", "X1", "push"}).Holds();
    QTest::mouseClick(h.Get<QPushButton>("按钮_软件_一键安装"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Has(h.Adb(), {"-s", "X1", "push"}), kWaitMs);
    QVERIFY(Has(h.Adb(), kDisable));
    QVERIFY(!Has(h.Adb(), kEnable));
    if (end == "cancel") {
      auto* progress = h.window->findChild<QDialog*>(QString::fromUtf8("进度窗口"));
      QVERIFY(progress != nullptr);
      // Rejecting the progress dialog emits InstallFinished at once and shows the cancelled box.
      // The enable then happens in clean-up, which the QTRY waits for by polling running().
      progress->reject();
      // Told at once; the installer comes back in the clean-up that goes on behind.
      QCOMPARE(finished.count(), 1);
      QCOMPARE(h.Boxes().back().text, std::string("已取消"));
      QTRY_VERIFY_WITH_TIMEOUT(!h.controls->run().running(), kWaitMs);
    } else {
      // Closing the program during the held push must exit with code 0 and still enable the
      // installer first.
      h.window->CloseProgram();
      QCOMPARE(h.exits, std::vector<int>{0});
    }
  }
  const std::vector<Args> adb = h.Adb();
  const auto disabled = std::find(adb.begin(), adb.end(), kDisable);
  const auto enabled = std::find(adb.begin(), adb.end(), kEnable);
  QVERIFY(disabled != adb.end());
  QVERIFY(enabled != adb.end());
  // For every end, the disable comes before the enable, and the enable runs exactly once.
  QVERIFY(disabled < enabled);
  QCOMPARE(std::count(adb.begin(), adb.end(), kEnable), 1);
}

void InstallTest::DroppedApkFillsTheBoxAndOpensTheAppPage() {
  Harness h;
  h.window->SelectPage(bw::shell::kHomePage);
  // A dropped APK fills the install box and switches the tool list to row 1, even from the home
  // page.
  h.window->OnFileDropped(QString::fromStdString(h.apk));
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_安装")->text(), QString::fromStdString(h.apk));
  QCOMPARE(h.Get<QListWidget>("工具选择")->currentRow(), 1);
}

void InstallTest::AssociationSaysSuccessOnlyWhenEveryWriteSucceeded() {
  Harness h;
  bw::testing::TempDir home(false);
  // Redirects the XDG folders into a temporary home so association writes land there and not in
  // the real user folders.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.File("data")));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));
  auto* button = h.Get<QPushButton>("按钮EX8");
  auto* association = h.window->findChild<bw::apps::ui::AssociationButton*>(QString::fromUtf8("文件关联"));
  QVERIFY(association != nullptr);
  QSignalSpy done(association, &bw::apps::ui::AssociationButton::Done);
  button->click();
  QVERIFY(done.wait(kWaitMs));
  // Done(true) comes with the success box.
  QCOMPARE(done.takeFirst().at(0).toBool(), true);
  QCOMPARE(h.Boxes().back().text, std::string("添加成功！"));
  // The running program, not a file in the run directory (which holds none when installed).
  const std::string entry = bw::testing::ReadTextFile(home.File("data/applications/bridgewick.desktop"));
  // The desktop entry must name the running executable.
  QCOMPARE(bw::apps::ReadDesktopEntryKeys(entry).program, bw::platform::ExecutablePath());

  // A file where the config folder should be: the defaults list cannot be written.
  QVERIFY(bw::testing::WriteTextFile(home.File("config2"), "not a folder"));
  // The config home now points at a regular file, so the defaults list cannot be written.
  // Done(false) comes with an error box whose text starts with the failure prefix.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config2")));
  button->click();
  QVERIFY(done.wait(kWaitMs));
  QCOMPARE(done.takeFirst().at(0).toBool(), false);
  QVERIFY(h.Boxes().back().text.rfind("关联失败：", 0) == 0);
  QCOMPARE(h.Boxes().back().title, std::string("错误"));
  // Unsets both variables so later tests in this process do not inherit them.
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("XDG_CONFIG_HOME");
}

QTEST_MAIN(InstallTest)
#include "install_test.moc"
