// The system and advanced tabs on the real main window (offscreen), driven by control names: the fake tool
// folder plays adb and scrcpy, the scripted service answers for the user.
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/user_interaction.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/temp_dir.h"
#include "system/system_commands.h"

using bw::core::MsgAnswer;
using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;

namespace {

// Upper bound in milliseconds for every wait on background work here; qWaitFor and the QTRY_
// macros poll until it runs out, so a hung command fails the test instead of blocking it.
constexpr int kWaitMs = 30000;
// Tab indexes passed to SelectToolsTab; they must match the order of the tabs on the tools page.
constexpr int kSystemTab = 4;
constexpr int kAdvancedTab = 5;
// Leading part of the device path the module is pushed to; the test checks only this prefix and
// that more follows, so the rest may differ from run to run.
const std::string kModuleDevicePrefix = "/data/local/tmp/bw-module-";

// A started window with one current device and an empty UI call log, so each test counts only the
// message boxes and file choosers its own clicks cause.
struct Harness : bw::testing::WindowHarness {
  explicit Harness(const std::string& serial = "X1") {
    // An empty serial leaves no current device, which the no-device cases rely on; otherwise the
    // given serial is set before Start so the tabs have a target from the first click.
    if (!serial.empty()) globals.Current.Set({serial, "device", false});
    Start(false);
    // Clearing after Start drops any boxes raised while the window came up.
    ui.ClearCalls();
  }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  // The adb calls of these tabs: other tabs read the device when the tools page shows them.
  std::vector<Args> Adb() const {
    // Keeps only the adb calls these tabs make. Index 0 is "-s", 1 the serial, 2 the adb command
    // and 3 the shell command; e.g. {"-s","X1","shell","getprop"} is dropped,
    // {"-s","X1","reboot","-p"} is kept.
    std::vector<Args> ours;
    for (const Args& call : tools.CallsOf("adb")) {
      // The size check comes first so call[3] is never read past the end.
      const bool shell_call = call.size() > 3 && call[2] == "shell";
      const bool our_shell = shell_call && (call[3] == "settings" || call[3] == "su" || call[3] == "rm" ||
                                            call[3] == bw::system::RootCheckScript());
      if (call.size() > 2 && (call[2] == "reboot" || call[2] == "push" || our_shell)) ours.push_back(call);
    }
    return ours;
  }
  // Selects the page and tab before clicking so the button is on a shown page. It returns at once,
  // so callers use it where the refusal box appears without background work, or wait themselves.
  void Click(int tab, const char* button) {
    window->SelectPage(bw::shell::kToolsPage);
    window->SelectToolsTab(tab);
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }
  // How the device answers the root check.
  void AnswersRootCheck(const std::string& output) { tools.OnExactly("adb", RootCheck()).Prints(output); }
  // Uses serial X1, the default serial of Harness, so it only matches a harness built without one.
  static Args RootCheck() { return {"-s", "X1", "shell", bw::system::RootCheckScript()}; }
  // Clicks and waits until the button's work is over (it is enabled again).
  bool ClickAndWait(int tab, const char* button) {
    Click(tab, button);
    auto* control = Get<QPushButton>(button);
    // Relies on the button being disabled while its work runs; if the work ends before the first
    // poll, the button is already enabled and this returns true at once.
    const bool done = QTest::qWaitFor([control] { return control->isEnabled(); }, kWaitMs);
    // Lets events queued as the work ended run before the caller inspects the recorded calls.
    QCoreApplication::processEvents();
    return done;
  }
};

// Replaces PATH for one test and puts it back.
struct PathOverride {
  std::string saved;
  // The old value is saved before it is replaced; the destructor restores it on every exit from
  // the scope, including a failed QCOMPARE returning early.
  explicit PathOverride(const std::string& value) : saved(qgetenv("PATH").toStdString()) {
    qputenv("PATH", QByteArray::fromStdString(value));
  }
  ~PathOverride() { qputenv("PATH", QByteArray::fromStdString(saved)); }
};

// A missing file gives an empty string, so the terminal test can poll with it before the log
// exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class SystemToolsTest : public QObject {
  Q_OBJECT

 private slots:
  void RebootSendsTheChosenTarget();
  void RebootWithoutChoiceOrDeviceSendsNothing();
  void RebootFailureQuotesAdb();
  void MirroringAsksThenStartsScrcpy();
  void MirroringEndsWithTheProgram();
  void MirroringWithoutScrcpySaysSo();
  void CaptivePortalFix();
  void MagiskModuleFlashing();
  void TerminalOpensInTheToolFolder();
};

// Each case pairs a combo index with the adb arguments expected after the serial, e.g. index 2
// gives {"-s","X1","reboot","bootloader"} and index 0 a bare reboot.
void SystemToolsTest::RebootSendsTheChosenTarget() {
  struct Case {
    int index;
    Args tail;
  };
  const std::vector<Case> cases = {{7, {"reboot", "-p"}}, {0, {"reboot"}}, {2, {"reboot", "bootloader"}}};
  for (const Case& c : cases) {
    Harness h;
    // One rule answers every reboot variant, since each case's arguments start with these three.
    h.tools.On("adb", {"-s", "X1", "reboot"}).Prints("");
    h.Get<QComboBox>("组合框_高级重启")->setCurrentIndex(c.index);
    // The combo holds eight targets, so index 7 is the last one.
    QCOMPARE(h.Get<QComboBox>("组合框_高级重启")->count(), 8);
    QVERIFY(h.ClickAndWait(kSystemTab, "按钮_高级重启"));
    Args expected = {"-s", "X1"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    // Exactly one tracked adb call: the reboot, with nothing else sent before or after.
    QCOMPARE(h.Adb(), std::vector<Args>{expected});
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Boxes()[0].text, std::string("命令执行完毕，请查看您的设备！"));
    QCOMPARE(h.Boxes()[0].title, std::string("提示"));
  }
}

void SystemToolsTest::RebootWithoutChoiceOrDeviceSendsNothing() {
  {
    Harness h;
    // A fresh window has no target chosen (index -1); the click must then show one box and send
    // nothing.
    QCOMPARE(h.Get<QComboBox>("组合框_高级重启")->currentIndex(), -1);
    // Click, not ClickAndWait: the refusal comes straight from the click, so the box is recorded
    // when it returns.
    h.Click(kSystemTab, "按钮_高级重启");
    QCOMPARE(h.Boxes().size(), size_t{1});
    QVERIFY(h.Adb().empty());
  }
  {
    // No current device with a valid target still gives one box and no adb call.
    Harness h("");
    h.Get<QComboBox>("组合框_高级重启")->setCurrentIndex(7);
    h.Click(kSystemTab, "按钮_高级重启");
    QCOMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].text, std::string("请先连接一台设备！"));
    QVERIFY(h.Adb().empty());
  }
}

void SystemToolsTest::RebootFailureQuotesAdb() {
  Harness h;
  // adb fails with exit status 1 and a message on stderr; the box must quote that message.
  h.tools.On("adb", {"-s", "X1", "reboot"}).PrintsToStderr("adb: device 'X1' not found\n").Exits(1);
  h.Get<QComboBox>("组合框_高级重启")->setCurrentIndex(1);
  QVERIFY(h.ClickAndWait(kSystemTab, "按钮_高级重启"));
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
  QCOMPARE(h.Boxes()[0].title, std::string("错误"));
  QVERIFY(h.Boxes()[0].text.find("device 'X1' not found") != std::string::npos);
}

// The answer to the question decides the scrcpy arguments: Cancel starts nothing, No adds
// --stay-awake, Yes also adds --turn-screen-off before it.
void SystemToolsTest::MirroringAsksThenStartsScrcpy() {
  struct Case {
    MsgAnswer answer;
    std::vector<Args> calls;
  };
  const std::vector<Case> cases = {
      {MsgAnswer::kCancel, {}},
      {MsgAnswer::kNo, {{"-s", "X1", "--stay-awake"}}},
      {MsgAnswer::kYes, {{"-s", "X1", "--turn-screen-off", "--stay-awake"}}},
  };
  for (const Case& c : cases) {
    Harness h;
    // The fake scrcpy prints and exits at once with status 0.
    h.tools.On("scrcpy", {"-s"}).Prints("INFO: Renderer: opengl\n");
    h.ui.AnswerNext(c.answer);
    QVERIFY(h.ClickAndWait(kSystemTab, "超级按钮_投屏按钮"));
    QTRY_COMPARE_WITH_TIMEOUT(h.tools.CallsOf("scrcpy"), c.calls, kWaitMs);
    // Only the question box: a scrcpy run that ends normally adds no second box.
    QCOMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].title, std::string("询问"));
    QCOMPARE(h.Boxes()[0].text, std::string("设备连接成功后是否进入熄屏状态？放弃请按取消按钮。"));
  }
  // A scrcpy that cannot reach the device: its answer is shown, not swallowed.
  Harness h;
  h.tools.On("scrcpy", {"-s"}).PrintsToStderr("ERROR: Could not find any ADB device\n").Exits(1);
  h.ui.AnswerNext(MsgAnswer::kNo);
  QVERIFY(h.ClickAndWait(kSystemTab, "超级按钮_投屏按钮"));
  // The second box is the error, after the question box.
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
  QCOMPARE(h.Boxes()[1].title, std::string("错误"));
  QVERIFY(h.Boxes()[1].text.find("Could not find any ADB device") != std::string::npos);
}

void SystemToolsTest::MirroringEndsWithTheProgram() {
  Harness h;
  // Holds keeps the fake scrcpy running until stopped, like a live mirroring session.
  h.tools.On("scrcpy", {"-s"}).Prints("INFO: Renderer: opengl\n").Holds();
  h.ui.AnswerNext(MsgAnswer::kNo);
  h.Click(kSystemTab, "超级按钮_投屏按钮");
  // The window stays responsive while the mirroring runs; its button waits for the session's end.
  QTRY_COMPARE_WITH_TIMEOUT(h.tools.CallsOf("scrcpy").size(), size_t{1}, kWaitMs);
  // While scrcpy runs, the button stays disabled so a second session cannot start.
  QVERIFY(!h.Get<QPushButton>("超级按钮_投屏按钮")->isEnabled());
  // Ends the running scrcpy through the window; the button must then come back.
  h.window->StopBackgroundWork();
  QTRY_VERIFY_WITH_TIMEOUT(h.Get<QPushButton>("超级按钮_投屏按钮")->isEnabled(), kWaitMs);
  QCOMPARE(h.Boxes().size(), size_t{1});  // the question only: an ended session is no failure
}

void SystemToolsTest::MirroringWithoutScrcpySaysSo() {
  bw::testing::TempDir empty_bin;
  // Declared before Harness, so it is destroyed after the window and PATH is restored only once
  // the window is gone.
  PathOverride path(empty_bin.path());
  Harness h;
  // With the fake tool removed and PATH pointing at an empty folder, no scrcpy can be found
  // anywhere.
  h.tools.RemoveTool("scrcpy");
  h.Click(kSystemTab, "超级按钮_投屏按钮");
  // The missing-tool box appears straight from the click, so no wait is needed.
  QCOMPARE(h.Boxes().size(), size_t{1});
  QCOMPARE(h.Boxes()[0].title, std::string("错误"));
  QVERIFY(h.Boxes()[0].text.find("scrcpy") != std::string::npos);
  QVERIFY(h.tools.CallsOf("scrcpy").empty());
}

void SystemToolsTest::CaptivePortalFix() {
  const Args expected = {"-s",
                         "X1",
                         "shell",
                         "settings",
                         "put",
                         "global",
                         "captive_portal_https_url",
                         "https://www.google.cn/generate_204"};
  {
    Harness h;
    // The fake answers every "settings" shell call with nothing printed and status 0.
    h.tools.On("adb", {"-s", "X1", "shell", "settings"}).Prints("");
    QVERIFY(h.ClickAndWait(kAdvancedTab, "超级按钮EX1"));
    QCOMPARE(h.Adb(), std::vector<Args>{expected});
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Boxes()[0].text, std::string("设置成功！"));
  }
  Harness h;
  // The fake still exits with status 0 here, yet the box must be an error: the outcome is judged
  // from the printed exception text, not only the exit status.
  h.tools.On("adb", {"-s", "X1", "shell", "settings"})
      .Prints(
          "Security exception: Permission denial: writing to settings requires "
          "android.permission.WRITE_SECURE_SETTINGS\n"
          "java.lang.SecurityException: Permission denial\n");
  QVERIFY(h.ClickAndWait(kAdvancedTab, "超级按钮EX1"));
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
  QCOMPARE(h.Boxes()[0].title, std::string("错误"));
}

void SystemToolsTest::MagiskModuleFlashing() {
  {  // The warning answered No: nothing is asked or sent.
    // The first box is the warning; answering No gives a second box and neither a root check nor a
    // file chooser.
    Harness h;
    h.ui.AnswerNext(MsgAnswer::kNo);
    h.Click(kAdvancedTab, "超级按钮EX18");
    QCOMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Boxes()[0].title, std::string("警告"));
    QCOMPARE(h.Boxes()[1].text, std::string("您取消了本次操作。"));
    QVERIFY(h.Adb().empty());
  }
  {  // The chooser cancelled: only the root check was sent.
    Harness h;
    // The root check's output here is the marker for a rooted device.
    h.AnswersRootCheck("bw-root:yes\n");
    h.ui.AnswerNext(MsgAnswer::kYes);
    // An empty path from the chooser stands for a cancelled chooser.
    h.ui.ChooseFileNext("");
    QVERIFY(h.ClickAndWait(kAdvancedTab, "超级按钮EX18"));
    QCOMPARE(h.ui.CallsOf(UiCallKind::kChooseOpenFile).size(), size_t{1});
    QCOMPARE(h.ui.CallsOf(UiCallKind::kChooseOpenFile)[0].title, std::string("请选择模块压缩包："));
    QCOMPARE(h.Adb(), std::vector<Args>{Harness::RootCheck()});
  }
  // A device without root, and one that does not answer: told plainly, before any file is chosen or pushed.
  const std::pair<const char*, const char*> refusals[] = {{"bw-root:no\n", "需要root权限"},
                                                          {"error: device offline\n", "root权限"}};
  for (const auto& [answer, told] : refusals) {
    Harness h;
    h.AnswersRootCheck(answer);
    h.ui.AnswerNext(MsgAnswer::kYes);
    QVERIFY(h.ClickAndWait(kAdvancedTab, "超级按钮EX18"));
    QCOMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Boxes()[1].title, std::string("错误"));
    // QVERIFY2 prints the actual box text if the search fails.
    QVERIFY2(h.Boxes()[1].text.find(told) != std::string::npos, h.Boxes()[1].text.c_str());
    // The error must also state that no file was pushed.
    QVERIFY(h.Boxes()[1].text.find("未向设备推送任何文件") != std::string::npos);
    QVERIFY(h.ui.CallsOf(UiCallKind::kChooseOpenFile).empty());
    QCOMPARE(h.Adb(), std::vector<Args>{Harness::RootCheck()});
  }
  bw::testing::TempDir folder;
  // The name holds spaces, quotes and a semicolon, so the expected push call shows the local path
  // reaching adb as one unchanged argument.
  const std::string module = folder.File("my 'mod'; rm -rf.zip");
  // Two bytes are enough: the fake adb never reads the file.
  QVERIFY(bw::testing::WriteTextFile(module, "PK"));
  {  // Root first; then pushed from where it lies, installed as root, removed; Magisk's answer shown
     // unchanged.
    Harness h;
    const std::string answer = "- Copying zip to temp directory\n- Installing 模块\n- Done\n";
    h.AnswersRootCheck("bw-root:yes\n");
    h.tools.On("adb", {"-s", "X1", "push"}).Prints("1 file pushed, 0 skipped.\n");
    h.tools.On("adb", {"-s", "X1", "shell", "su"}).Prints(answer);
    h.tools.On("adb", {"-s", "X1", "shell", "rm"}).Prints("");
    h.ui.AnswerNext(MsgAnswer::kYes);
    h.ui.ChooseFileNext(module);
    QVERIFY(h.ClickAndWait(kAdvancedTab, "超级按钮EX18"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
    // The module goes to a device file of this run's own.
    QCOMPARE(h.Adb().size(), size_t{4});
    // Index 1 is the push, after the root check; its last argument is the device path it chose.
    const std::string device_zip = h.Adb()[1].back();
    QVERIFY(device_zip.rfind(kModuleDevicePrefix, 0) == 0);
    // Rejects a path that is the prefix plus four characters or fewer.
    QVERIFY(device_zip.size() > kModuleDevicePrefix.size() + 4);
    const std::vector<Args> expected = {
        Harness::RootCheck(),
        {"-s", "X1", "push", module, device_zip},
        {"-s", "X1", "shell", "su", "-c", "'magisk --install-module " + device_zip + "'"},
        {"-s", "X1", "shell", "rm", device_zip},
    };
    QCOMPARE(h.Adb(), expected);
    QCOMPARE(h.Boxes()[1].title, std::string("提示："));
    // Magisk's output is shown exactly as printed, with no text added.
    QCOMPARE(h.Boxes()[1].text, answer);
  }
  {  // A failed push stops before the install and says why.
    Harness h;
    h.AnswersRootCheck("bw-root:yes\n");
    h.tools.On("adb", {"-s", "X1", "push"})
        .PrintsToStderr("adb: error: failed to get feature set: device 'X1' not found\n")
        .Exits(1);
    h.ui.AnswerNext(MsgAnswer::kYes);
    h.ui.ChooseFileNext(module);
    QVERIFY(h.ClickAndWait(kAdvancedTab, "超级按钮EX18"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
    // No install; only the half-pushed file the push may have left is removed.
    QCOMPARE(h.Adb().size(), size_t{3});
    // The remove targets the same device path the failed push used.
    QCOMPARE(h.Adb()[2], (Args{"-s", "X1", "shell", "rm", h.Adb()[1].back()}));
    QCOMPARE(h.Boxes()[1].title, std::string("错误"));
    QVERIFY(h.Boxes()[1].text.find("not found") != std::string::npos);
  }
}

void SystemToolsTest::TerminalOpensInTheToolFolder() {
  bw::testing::TempDir bin(false);
  {  // No terminal on PATH: the user is told.
    // PATH holds only the empty folder, so no terminal program can be found.
    PathOverride path(bin.path());
    Harness h;
    h.Click(kSystemTab, "超级按钮EX8");
    QCOMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].title, std::string("错误"));
  }
  // A terminal that notes where it was opened and with which PATH.
  const std::string xterm = bin.File("xterm");
  QVERIFY(bw::testing::WriteTextFile(xterm, "#!/bin/sh\n{ pwd; echo \"$PATH\"; } > terminal.log\n"));
  // owner_all gives the owner execute rights, so the script can be run.
  std::filesystem::permissions(xterm, std::filesystem::perms::owner_all);
  // The test folder comes first, so its xterm is the terminal found.
  PathOverride path(bin.path() + ":/usr/bin:/bin");
  Harness h;
  h.Click(kSystemTab, "超级按钮EX8");
  QVERIFY(h.Boxes().empty());
  std::string tool_dir = h.tools.ToolDir();
  // ToolDir ends with one trailing character, dropped so the path equals the output of pwd.
  tool_dir.pop_back();
  const std::string log = tool_dir + "/terminal.log";
  // Waits for a second newline, i.e. for both lines, since a single read may see the file half
  // written.
  QTRY_VERIFY_WITH_TIMEOUT(ReadFile(log).find('\n', ReadFile(log).find('\n') + 1) != std::string::npos,
                           kWaitMs);
  const std::string text = ReadFile(log);
  // First line is the tool folder, the second the PATH with the tool folder put in front; e.g.
  // tool folder /t and bin /b give "/t\n/t:/b:/usr/bin:/bin\n".
  QCOMPARE(text, tool_dir + "\n" + tool_dir + ":" + bin.path() + ":/usr/bin:/bin\n");
}

QTEST_MAIN(SystemToolsTest)
#include "system_tools_test.moc"
