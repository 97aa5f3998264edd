// The fastboot group on the real main window (offscreen), driven by control names: the fake tool folder
// plays fastboot (which answers on standard error, and waits for ever without a rule), the scripted service
// answers for the user.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/user_interaction.h"
#include "fixtures/gui/window_harness.h"
#include "shell/progress_window.h"

using bw::core::MsgAnswer;
using bw::testing::Args;
using bw::testing::ReadyPipe;
using bw::testing::UiCall;
using bw::testing::UiCallKind;

namespace {

// Upper bound for each QTRY wait and for ClickAndWait.
constexpr int kWaitMs = 30000;
// What fastboot prints on standard error for a successful flash; tests rely on its step lines and
// the "Finished" line.
const char kOkay[] =
    "Sending 'boot' (65536 KB)   OKAY [  1.517s]\nWriting 'boot'   OKAY [  0.327s]\n"
    "Finished. Total time: 1.880s\n";

// Starts the window with a chosen device, by default serial F1 in fastboot mode, and opens the
// fastboot tab; an empty choice leaves no current device.
struct Harness : bw::testing::WindowHarness {
  explicit Harness(const bw::core::DeviceChoice& choice = {"F1", "fastboot", true}) {
    if (!choice.empty()) globals.Current.Set(choice);
    Start(false);
    window->SelectPage(bw::shell::kToolsPage);
    window->SelectToolsTab(bw::shell::kFastbootToolsTab);
    // Drops start-up calls so box indexes in the tests count from the test's first action.
    ui.ClearCalls();
  }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  // Every fastboot call the fake tool folder saw, as argument lists without the program path.
  std::vector<Args> Fastboot() const { return tools.CallsOf("fastboot"); }
  // The shown one: a closed window of an earlier step may linger until it is deleted.
  bw::shell::ProgressWindow* Progress() const {
    for (auto* progress : window->findChildren<bw::shell::ProgressWindow*>())
      if (progress->isVisible()) return progress;
    return nullptr;
  }
  // Text of the visible progress window's line label, or empty when no progress window is shown.
  QString ProgressLine() const {
    bw::shell::ProgressWindow* progress = Progress();
    return progress != nullptr ? progress->findChild<QLabel*>(QString::fromUtf8("标签EX2"))->text()
                               : QString();
  }
  void ClickCancel() {
    QTest::mouseClick(Progress()->findChild<QPushButton*>(QString::fromUtf8("按钮_进度_取消")),
                      Qt::LeftButton);
  }
  // Idle means the fastboot group is enabled again and no progress window is visible; the group
  // stays disabled while a run lasts.
  bool Idle() const { return Get<QGroupBox>("分组框_Fastboot工具")->isEnabled() && Progress() == nullptr; }
  void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
  // Clicks and waits until every call the click started is over.
  bool ClickAndWait(const char* button) {
    Click(button);
    // processEvents after the wait delivers events posted at the end of the run, and Idle is read
    // again so a state that only briefly looked idle does not pass.
    const bool done = QTest::qWaitFor([this] { return Idle(); }, kWaitMs);
    QCoreApplication::processEvents();
    return done && Idle();
  }
  void SetImage(const std::string& path) {
    Get<QLineEdit>("编辑框_Fastboot_文件")->setText(QString::fromStdString(path));
  }
};

// A path with a space and single quotes, to check quoting in the confirmation text.
const std::string kImage = "/home/u/my images/boot 'a'.img";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first of parts that text does not hold after the ones before it; "" when it holds them all in order.
std::string MissingInOrder(const std::string& text, const std::vector<std::string>& parts) {
  // For text "abcab" and parts {"b","a"}: "b" is found at 1, the search resumes at 2, "a" is found
  // at 3, so "" is returned; with parts {"b","b","b"} the third "b" is returned.
  size_t at = 0;
  for (const std::string& part : parts) {
    const size_t found = text.find(part, at);
    if (found == std::string::npos) return part;
    at = found + part.size();
  }
  return {};
}

// fastboot names a step padded to 50 columns and ends the line once the step is over.
std::string Step(const std::string& name) {
  // Example: "Sending 'boot' (65536 KB)" has 25 characters, so 25 padding spaces and one more
  // follow; a name of 50 or more characters gets the single space only.
  return name + std::string(name.size() < 50 ? 50 - name.size() : 0, ' ') + " ";
}

}  // namespace

class FastbootToolsTest : public QObject {
  Q_OBJECT

 private slots:
  void GroupStartsWithBootAndChoosesImages();
  void FlashWarnsThenConfirmsTheWholeCommandLine();
  void FlashReportsFastbootsAnswer();
  void BootNamesTheSerialAndReportsTheAnswer();
  void WipeFormatsMetadataThenData();
  void UnlockGoesThroughThreeSteps();
  void ReadsTheUserdataSize();
  void AWaitingFastbootIsCancelledFromTheProgressWindow();
  void ProgressShowsFastbootsOwnLines();
  void EscDuringAFlashDoesNotCancelIt();
  void CancellingADestructiveRunAsksAndReportsWhatRan();
  void AFailedWipeStepReportsWhichStepsRan();
  void ClosingTheProgressWindowCancelsAndTheProgramCloses();
  void NeedsAFastbootDevice();
};

void FastbootToolsTest::GroupStartsWithBootAndChoosesImages() {
  Harness h;
  auto* combo = h.Get<QComboBox>("组合框_Fastboot_分区选择");
  QCOMPARE(combo->currentText(), QString("boot"));
  // Four partitions, boot first and userdata at index 3.
  QCOMPARE(combo->count(), 4);
  QCOMPARE(combo->itemText(3), QString("userdata"));
  QCOMPARE(h.Get<QGroupBox>("分组框_Fastboot工具")->title(), QString::fromUtf8("Fastboot工具"));
  // An empty chosen path is a cancelled dialog and leaves the edit empty.
  h.ui.ChooseFileNext("");
  h.Click("超级按钮_Fastboot_选择");
  QCOMPARE(h.Get<QLineEdit>("编辑框_Fastboot_文件")->text(), QString());
  h.ui.ChooseFileNext(kImage);
  h.Click("超级按钮_Fastboot_选择");
  QCOMPARE(h.Get<QLineEdit>("编辑框_Fastboot_文件")->text().toStdString(), kImage);
  const auto dialogs = h.ui.CallsOf(UiCallKind::kChooseOpenFile);
  QCOMPARE(dialogs.size(), size_t{2});
  QCOMPARE(dialogs[0].title, std::string("请选择img/bin映像："));
  // The filter is "|"-separated pairs of description and pattern.
  QCOMPARE(dialogs[0].filter, std::string("原始映像文件(*.img)|*.img|二进制映像文件(*.bin)|*.bin"));
}

void FastbootToolsTest::FlashWarnsThenConfirmsTheWholeCommandLine() {
  {  // No to the warning: nothing is sent, nothing more is shown.
    Harness h;
    h.SetImage(kImage);
    h.ui.AnswerNext(MsgAnswer::kNo);
    // Only one box, the warning answered No.
    QVERIFY(h.ClickAndWait("按钮EX4"));
    QCOMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].title, std::string("警告"));
    QVERIFY(h.Fastboot().empty());
  }
  Harness h;
  // A rule matches each call whose arguments begin with the given ones, here each flash to F1; the
  // partition and image follow.
  h.tools.On("fastboot", {"-s", "F1", "flash"}).PrintsToStderr(kOkay);
  h.SetImage(kImage);
  h.Get<QComboBox>("组合框_Fastboot_分区选择")->setCurrentText("recovery");
  h.ui.AnswerNext(MsgAnswer::kYes);
  QVERIFY(h.ClickAndWait("按钮EX4"));
  // The partition picked in the combo and the image path are separate arguments, passed unquoted.
  QCOMPARE(h.Fastboot(), (std::vector<Args>{{"-s", "F1", "flash", "recovery", kImage}}));
  // Three boxes: the warning, the command line and the result.
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{3}, kWaitMs);
  QCOMPARE(h.Boxes()[1].title, std::string("确认操作"));
  // The confirmation has only an OK button and shows the whole command shell-quoted: each single
  // quote in the image path is closed, escaped and reopened as '\''.
  QCOMPARE(h.Boxes()[1].flags & bw::core::mb::kButtonMask, bw::core::mb::kOk);
  QCOMPARE(h.Boxes()[1].text, bw::core::ShellQuote(h.tools.ToolDir() + "fastboot") +
                                  " -s F1 flash recovery " + "'/home/u/my images/boot '\\''a'\\''.img'");
}

void FastbootToolsTest::FlashReportsFastbootsAnswer() {
  struct Case {
    std::string answer;
    std::string title;
  };
  const std::vector<Case> cases = {
      {kOkay, "提示"},
      {"Sending 'boot' (65536 KB)   OKAY [  1.5s]\nWriting 'boot'   FAILED (remote: 'Partition not found')\n"
       "fastboot: error: Command failed\n",
       "错误"},
  };
  for (const Case& c : cases) {
    Harness h;
    // Exit code 0 for the success case and 1 for the failure; the result box's title follows the
    // exit, and its text quotes fastboot's own output.
    h.tools.On("fastboot", {"-s", "F1", "flash"}).PrintsToStderr(c.answer).Exits(c.title == "提示" ? 0 : 1);
    h.SetImage(kImage);
    h.ui.AnswerNext(MsgAnswer::kYes);
    QVERIFY(h.ClickAndWait("按钮EX4"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{3}, kWaitMs);
    QCOMPARE(h.Boxes()[2].title, c.title);
    QVERIFY(h.Boxes()[2].text.find(c.title == "提示" ? "Finished" : "Partition not found") !=
            std::string::npos);
  }
}

void FastbootToolsTest::BootNamesTheSerialAndReportsTheAnswer() {
  Harness h;
  // Boot asks nothing first, so its only box is the result naming the image.
  h.tools.On("fastboot", {"-s", "F1", "boot"})
      .PrintsToStderr(
          "Sending 'boot.img' (32768 KB)  OKAY [ 0.8s]\n"
          "Booting  OKAY [ 0.1s]\nFinished. Total time: 0.9s\n");
  h.SetImage(kImage);
  QVERIFY(h.ClickAndWait("按钮EX5"));
  QCOMPARE(h.Fastboot(), (std::vector<Args>{{"-s", "F1", "boot", kImage}}));
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
  QCOMPARE(h.Boxes()[0].text, "已临时刷入" + kImage + "，请查看设备是否正常启动！");
}

void FastbootToolsTest::WipeFormatsMetadataThenData() {
  {
    Harness h;
    // Cancel at the danger warning sends no fastboot call and reports the cancel in a second box.
    h.ui.AnswerNext(MsgAnswer::kCancel);
    QVERIFY(h.ClickAndWait("按钮_工具_一键双清"));
    QCOMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Boxes()[0].title, std::string("危险操作"));
    QCOMPARE(h.Boxes()[1].text, std::string("操作已被用户取消！"));
    QVERIFY(h.Fastboot().empty());
  }
  Harness h;
  // This one rule covers both format calls, metadata first, then data.
  h.tools.On("fastboot", {"-s", "F1", "format"})
      .PrintsToStderr("Erasing 'x'  OKAY [ 0.1s]\nFinished. Total time: 0.2s\n");
  h.ui.AnswerNext(MsgAnswer::kOk);
  QVERIFY(h.ClickAndWait("按钮_工具_一键双清"));
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
  const std::vector<Args> expected = {{"-s", "F1", "format", "metadata"}, {"-s", "F1", "format", "data"}};
  QCOMPARE(h.Fastboot(), expected);
  QCOMPARE(h.Boxes()[1].text, std::string("双清操作执行完毕！"));
}

void FastbootToolsTest::UnlockGoesThroughThreeSteps() {
  {  // Yes after the first command ends the sequence.
    Harness h;
    h.tools.On("fastboot", {"-s", "F1"}).PrintsToStderr("OKAY [  0.0s]\nFinished. Total time: 0.0s\n");
    // OK starts the unlock; Yes after the first command means the device showed its prompt, so no
    // later command is sent.
    h.ui.AnswerNext(MsgAnswer::kOk);
    h.ui.AnswerNext(MsgAnswer::kYes);
    QVERIFY(h.ClickAndWait("按钮_工具_一键解锁BL"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
    QCOMPARE(h.Fastboot(), (std::vector<Args>{{"-s", "F1", "flashing", "unlock"}}));
  }
  Harness h;
  // Every command fails with exit code 1.
  h.tools.On("fastboot", {"-s", "F1"}).PrintsToStderr("FAILED (remote: 'unknown command')\n").Exits(1);
  // Answers, in order: OK to start, No after each of the first two commands, an empty unlock code,
  // and No after the third.
  h.ui.AnswerNext(MsgAnswer::kOk);
  h.ui.AnswerNext(MsgAnswer::kNo);
  h.ui.AnswerNext(MsgAnswer::kNo);
  h.ui.InputNext("");
  h.ui.AnswerNext(MsgAnswer::kNo);
  h.Click("按钮_工具_一键解锁BL");
  // Five boxes: the start, a question after each of the first two commands, the third command's
  // box and the final report.
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{5}, kWaitMs);
  QTRY_VERIFY_WITH_TIMEOUT(h.Idle(), kWaitMs);
  // The empty code is still passed, as its own last argument.
  const std::vector<Args> expected = {
      {"-s", "F1", "flashing", "unlock"}, {"-s", "F1", "oem", "unlock"}, {"-s", "F1", "oem", "unlock", ""}};
  QCOMPARE(h.Fastboot(), expected);
  QCOMPARE(h.ui.CallsOf(UiCallKind::kInputText).size(), size_t{1});
  QCOMPARE(h.ui.CallsOf(UiCallKind::kInputText)[0].text,
           std::string("请输入设备解锁码，具体获取方法可以百度"));
  QCOMPARE(h.Boxes()[3].text, std::string("第三串命令执行完毕，请查看设备上是否出现解锁提示"));
  QVERIFY(h.Boxes()[4].text.starts_with("本工具无法解锁您的设备"));
  // ... and says what each command got.
  const std::string missing = MissingInOrder(
      h.Boxes()[4].text, {"第一串命令（flashing unlock）：失败", "FAILED (remote: 'unknown command')",
                          "第二串命令（oem unlock）：失败", "第三串命令（oem unlock 解锁码）：失败"});
  QVERIFY2(missing.empty(), (missing + " is missing in: " + h.Boxes()[4].text).c_str());
}

void FastbootToolsTest::ReadsTheUserdataSize() {
  struct Case {
    std::string answer;
    std::string title;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"partition-size:userdata: 0x1bc2ffb000\nFinished. Total time: 0.001s\n", "提示",
       "检测出Userdata分区大小为：119.235653632GB\n提示：Android的总可用空间实际上就是Userdata分区总容量。"},
      {"getvar:partition-size:userdata FAILED (remote: 'Variable not found')\nFinished. Total time: 0.001s\n",
       "错误", ""},
  };
  for (const Case& c : cases) {
    Harness h;
    h.tools.On("fastboot", {"-s", "F1", "getvar"}).PrintsToStderr(c.answer);
    QVERIFY(h.ClickAndWait("按钮_工具_检测磁盘容量"));
    QCOMPARE(h.Fastboot(), (std::vector<Args>{{"-s", "F1", "getvar", "partition-size:userdata"}}));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Boxes()[0].title, c.title);
    if (!c.text.empty()) QCOMPARE(h.Boxes()[0].text, c.text);
  }
}

void FastbootToolsTest::AWaitingFastbootIsCancelledFromTheProgressWindow() {
  // Reading a value changes nothing on the device: the button and Esc cut it short without a question.
  for (const bool by_escape : {false, true}) {
    Harness h;  // no rule: fastboot waits for its device for ever
    h.Click("按钮_工具_检测磁盘容量");
    QTRY_VERIFY_WITH_TIMEOUT(h.Progress() != nullptr, kWaitMs);
    // Waits until fastboot really runs, so the cancel ends a live process.
    QTRY_COMPARE_WITH_TIMEOUT(h.Fastboot().size(), size_t{1}, kWaitMs);
    QVERIFY(!h.Get<QGroupBox>("分组框_Fastboot工具")->isEnabled());
    auto* cancel = h.Progress()->findChild<QPushButton*>(QString::fromUtf8("按钮_进度_取消"));
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), QString::fromUtf8("取消"));
    // Both ways end the run without any box.
    if (by_escape) {
      QTest::keyClick(h.Progress(), Qt::Key_Escape);
    } else {
      QTest::mouseClick(cancel, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(h.Idle(), kWaitMs);
    QVERIFY(h.Boxes().empty());
    // The program goes on: the next call runs and answers.
    h.tools.On("fastboot", {"-s", "F1", "getvar"}).PrintsToStderr("partition-size:userdata: 0xDAD6FB000\n");
    QVERIFY(h.ClickAndWait("按钮_工具_检测磁盘容量"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QVERIFY(h.Boxes()[0].text.starts_with("检测出Userdata分区大小为：58.744352768GB"));
  }
}

void FastbootToolsTest::ProgressShowsFastbootsOwnLines() {
  Harness h;
  // The fake fastboot writes to these pipes between its prints, and Wait returns what was written,
  // so the label can be checked while a step's line is still open.
  ReadyPipe sent(h.tools.RunDir() + "/sent");
  ReadyPipe written(h.tools.RunDir() + "/written");
  QVERIFY(sent.ok() && written.ok());
  h.tools.On("fastboot", {"-s", "F1", "flash"})
      .PrintsToStderr(Step("Sending 'boot' (65536 KB)"))
      .WritesFile(sent.path(), "1")
      .PrintsToStderr("OKAY [  1.517s]\n" + Step("Writing 'boot'"))
      .WritesFile(written.path(), "2")
      .PrintsToStderr("OKAY [  0.327s]\nFinished. Total time: 1.880s\n");
  h.SetImage(kImage);
  h.ui.AnswerNext(MsgAnswer::kYes);
  h.Click("按钮EX4");
  // The step being done shows while fastboot does it, before its line ends.
  QTRY_COMPARE_WITH_TIMEOUT(h.ProgressLine(), QString("Sending 'boot' (65536 KB)"), kWaitMs);
  // The percent bar stays hidden during this fastboot run.
  QVERIFY(!h.Progress()->findChild<QProgressBar*>(QString::fromUtf8("进度条EX1"))->isVisible());
  QCOMPARE(sent.Wait(), std::string("1"));
  QTRY_COMPARE_WITH_TIMEOUT(h.ProgressLine(), QString("Writing 'boot'"), kWaitMs);
  QCOMPARE(written.Wait(), std::string("2"));
  QTRY_VERIFY_WITH_TIMEOUT(h.Idle(), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{3}, kWaitMs);
  // The result names the flashed partition.
  QVERIFY(h.Boxes()[2].text.starts_with("已刷入boot分区"));
}

void FastbootToolsTest::EscDuringAFlashDoesNotCancelIt() {
  Harness h;
  ReadyPipe started(h.tools.RunDir() + "/started");
  ReadyPipe held(h.tools.RunDir() + "/held");
  QVERIFY(started.ok() && held.ok());
  h.tools.On("fastboot", {"-s", "F1", "flash"})
      .WritesFile(started.path(), "started")
      .PrintsToStderr(Step("Sending 'boot' (65536 KB)"))
      .WritesFile(held.path(), "held")
      .PrintsToStderr("OKAY [  1.517s]\n" + Step("Writing 'boot'") +
                      "OKAY [  0.327s]\nFinished. Total time: 1.9s\n");
  h.SetImage(kImage);
  h.ui.AnswerNext(MsgAnswer::kYes);
  h.Click("按钮EX4");
  // Fastboot is running before Esc is sent.
  QCOMPARE(started.Wait(), std::string("started"));
  QTRY_VERIFY_WITH_TIMEOUT(h.Progress() != nullptr, kWaitMs);
  // Esc on the progress window during a flash neither cancels nor asks.
  QTest::keyClick(h.Progress(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QVERIFY(h.Progress() != nullptr);
  QCOMPARE(h.Boxes().size(), size_t{2});  // the warning and the command line; Esc asked nothing
  // The flash was not cut short: fastboot goes on to its end and the flash is reported done.
  QCOMPARE(held.Wait(), std::string("held"));
  QTRY_VERIFY_WITH_TIMEOUT(h.Idle(), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{3}, kWaitMs);
  QVERIFY(h.Boxes()[2].text.starts_with("已刷入boot分区"));
}

void FastbootToolsTest::CancellingADestructiveRunAsksAndReportsWhatRan() {
  struct Case {
    const char* name;
    const char* button;
    std::vector<MsgAnswer> before;  // the answers the operation asks for before it runs
    Args rule;
    std::string printed;  // what the held fastboot printed before the cancel
    std::string shown;    // the progress line then
    std::vector<Args> calls;
    std::vector<std::string> report;  // parts of the report, in order
  };
  // A finished Sending step: the padded name and its OKAY line.
  const std::string kSent = Step("Sending 'boot' (65536 KB)") + "OKAY [  1.517s]\n";
  const std::vector<Case> cases = {
      {"flash while writing",
       "按钮EX4",
       {MsgAnswer::kYes},
       {"-s", "F1", "flash"},
       kSent + Step("Writing 'boot'"),
       "Writing 'boot'",
       {{"-s", "F1", "flash", "boot", kImage}},
       {"已取消刷入boot分区", "可能只写入了一部分", "设备可能无法启动",
        "已完成：Sending 'boot' (65536 KB) OKAY [ 1.517s]", "被取消：Writing 'boot'"}},
      {"flash while sending",
       "按钮EX4",
       {MsgAnswer::kYes},
       {"-s", "F1", "flash"},
       Step("Sending 'boot' (65536 KB)"),
       "Sending 'boot' (65536 KB)",
       {{"-s", "F1", "flash", "boot", kImage}},
       {"已取消刷入boot分区", "还没有开始写入", "被取消：Sending 'boot' (65536 KB)"}},
      {"boot",
       "按钮EX5",
       {},
       {"-s", "F1", "boot"},
       kSent + Step("Booting"),
       "Booting",
       {{"-s", "F1", "boot", kImage}},
       {"已取消临时启动映像", "已完成：Sending", "被取消：Booting"}},
      {"wipe",
       "按钮_工具_一键双清",
       {MsgAnswer::kOk},
       {"-s", "F1", "format", "metadata"},
       Step("Erasing 'metadata'"),
       "Erasing 'metadata'",
       {{"-s", "F1", "format", "metadata"}},
       {"已取消双清", "format metadata：被取消", "被取消：Erasing 'metadata'", "format data：未执行"}},
      {"unlock",
       "按钮_工具_一键解锁BL",
       {MsgAnswer::kOk},
       {"-s", "F1", "flashing"},
       "(bootloader) Waiting for the user to confirm\n",
       "(bootloader) Waiting for the user to confirm",
       {{"-s", "F1", "flashing", "unlock"}},
       {"已取消解锁Bootloader", "第一串命令（flashing unlock）：被取消", "第二串命令（oem unlock）：未执行",
        "第三串命令（oem unlock 解锁码）：未执行"}},
  };
  for (const Case& c : cases) {
    Harness h;
    // Holds keeps the fake fastboot running after it prints, so the run stays in the printed step
    // until cancelled.
    h.tools.On("fastboot", c.rule).PrintsToStderr(c.printed).Holds();
    h.SetImage(kImage);
    for (MsgAnswer answer : c.before) h.ui.AnswerNext(answer);
    h.Click(c.button);
    // The progress line shows the step under way when the fake stopped.
    QTRY_COMPARE_WITH_TIMEOUT(h.ProgressLine(), QString::fromStdString(c.shown), kWaitMs);
    const size_t asked = h.Boxes().size();
    // Declined: the run goes on.
    h.ui.AnswerNext(MsgAnswer::kNo);
    h.ClickCancel();
    // The cancel button first asks a Yes/No question, recorded as one more box.
    QCOMPARE(h.Boxes().size(), asked + 1);
    const UiCall question = h.Boxes().back();
    QVERIFY2(Has(question.text, "现在取消可能导致设备无法启动") && Has(question.text, "确定要取消吗？"),
             c.name);
    QCOMPARE(question.flags & bw::core::mb::kButtonMask, bw::core::mb::kYesNo);
    QCoreApplication::processEvents();
    QVERIFY2(h.Progress() != nullptr, c.name);
    // Closing the window asks the same.
    h.ui.AnswerNext(MsgAnswer::kNo);
    h.Progress()->close();
    QCOMPARE(h.Boxes().size(), asked + 2);
    // Closing asks with exactly the same text.
    QCOMPARE(h.Boxes().back().text, question.text);
    QCoreApplication::processEvents();
    QVERIFY2(h.Progress() != nullptr, c.name);
    // Confirmed: the run ends and the report tells what ran and what did not.
    h.ui.AnswerNext(MsgAnswer::kYes);
    h.ClickCancel();
    QTRY_VERIFY_WITH_TIMEOUT(h.Idle(), kWaitMs);
    // Three questions and the final report make asked + 4.
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), asked + 4, kWaitMs);
    QCOMPARE(h.Fastboot(), c.calls);
    // The report collapses runs of spaces: fastboot's padding and "OKAY [  1.517s]" appear as
    // "Sending 'boot' (65536 KB) OKAY [ 1.517s]".
    const std::string report = h.Boxes().back().text;
    const std::string missing = MissingInOrder(report, c.report);
    QVERIFY2(missing.empty(),
             (std::string(c.name) + ": no \"" + missing + "\" in order in:\n" + report).c_str());
  }
}

void FastbootToolsTest::AFailedWipeStepReportsWhichStepsRan() {
  // Both print the padded "Erasing 'x'" step and then its end.
  const std::string okay = Step("Erasing 'x'") + "OKAY [  0.1s]\nFinished. Total time: 0.2s\n";
  const std::string failed =
      Step("Erasing 'x'") + "FAILED (remote: 'Partition not found')\nfastboot: error: Command failed\n";
  struct Case {
    std::string metadata;
    std::string data;
    std::vector<std::string> report;
  };
  // In both cases both steps run: a failed metadata format does not stop the data one, and the
  // report says how each ended, quoting the failure.
  const std::vector<Case> cases = {
      {failed, okay, {"双清未能完成", "format metadata：失败", "Partition not found", "format data：已完成"}},
      {okay, failed, {"双清未能完成", "format metadata：已完成", "format data：失败", "Partition not found"}},
  };
  for (const Case& c : cases) {
    Harness h;
    h.tools.On("fastboot", {"-s", "F1", "format", "metadata"})
        .PrintsToStderr(c.metadata)
        .Exits(c.metadata == okay ? 0 : 1);
    h.tools.On("fastboot", {"-s", "F1", "format", "data"})
        .PrintsToStderr(c.data)
        .Exits(c.data == okay ? 0 : 1);
    h.ui.AnswerNext(MsgAnswer::kOk);
    QVERIFY(h.ClickAndWait("按钮_工具_一键双清"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
    QCOMPARE(h.Fastboot(),
             (std::vector<Args>{{"-s", "F1", "format", "metadata"}, {"-s", "F1", "format", "data"}}));
    QCOMPARE(h.Boxes()[1].title, std::string("错误"));
    const std::string missing = MissingInOrder(h.Boxes()[1].text, c.report);
    QVERIFY2(missing.empty(), ("no \"" + missing + "\" in order in:\n" + h.Boxes()[1].text).c_str());
  }
}

void FastbootToolsTest::ClosingTheProgressWindowCancelsAndTheProgramCloses() {
  {  // Closing the window (its title-bar button) cancels like the button, once the user confirms.
    Harness h;
    // OK starts the wipe; Yes below confirms the cancel asked when the window is closed during
    // metadata.
    h.ui.AnswerNext(MsgAnswer::kOk);
    h.Click("按钮_工具_一键双清");
    QTRY_VERIFY_WITH_TIMEOUT(h.Progress() != nullptr, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.Fastboot().size(), size_t{1}, kWaitMs);
    h.ui.AnswerNext(MsgAnswer::kYes);
    h.Progress()->close();
    QTRY_VERIFY_WITH_TIMEOUT(h.Idle(), kWaitMs);
    // The sequence ends with the cancelled step: "format data" is not sent, and the report says so.
    QCOMPARE(h.Fastboot(), (std::vector<Args>{{"-s", "F1", "format", "metadata"}}));
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{3}, kWaitMs);
    QVERIFY(Has(h.Boxes()[2].text, "format data：未执行"));
  }
  // The program's close ends a waiting fastboot that ignores SIGTERM; the window goes away without a hang.
  Harness h;
  // This fastboot ignores SIGTERM and never ends by itself, so closing the program must end it
  // some other way for the test to finish.
  h.tools.On("fastboot", {"-s", "F1", "getvar"}).IgnoresTerm().Holds();
  h.Click("按钮_工具_检测磁盘容量");
  QTRY_COMPARE_WITH_TIMEOUT(h.Fastboot().size(), size_t{1}, kWaitMs);
  h.window->CloseProgram();
  // Closing the program records a single exit with code 0.
  QCOMPARE(h.exits, std::vector<int>{0});
  // Destroying the window must not hang on the held process.
  h.window.reset();
}

void FastbootToolsTest::NeedsAFastbootDevice() {
  // No device at all, and a device in a mode other than fastboot.
  const std::vector<bw::core::DeviceChoice> devices = {{}, {"X1", "device", false}};
  for (const auto& device : devices) {
    Harness h(device);
    h.SetImage(kImage);
    for (const char* button :
         {"按钮EX4", "按钮EX5", "按钮_工具_一键双清", "按钮_工具_一键解锁BL", "按钮_工具_检测磁盘容量"})
      QVERIFY(h.ClickAndWait(button));
    // Each of the five buttons shows exactly one box, all with the same title, and no fastboot
    // call is made.
    QCOMPARE(h.Boxes().size(), size_t{5});
    for (const UiCall& box : h.Boxes()) QCOMPARE(box.title, std::string("提示"));
    QVERIFY(h.Fastboot().empty());
  }
}

QTEST_MAIN(FastbootToolsTest)
#include "fastboot_tools_test.moc"
