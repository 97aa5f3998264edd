// The screen and keys tabs on the real main window (offscreen), driven by control names: the fake tool folder
// plays adb and the scripted service answers for the user.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "core/files.h"
#include "fixtures/gui/window_harness.h"
#include "input/ui/screen_controls.h"
#include "shell/main_window_widgets.h"

using bw::core::MsgAnswer;
using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;
namespace mb = bw::core::mb;

namespace {

// Upper bound for every wait on work started in the window; each wait returns as soon as its
// condition holds, so this length only matters when a test is about to fail.
constexpr int kWaitMs = 30000;

// Prefixes the words with the serial X1, the device the harness makes current, e.g.
// Shell({"input", "keyevent", "3"}) gives {"-s", "X1", "shell", "input", "keyevent", "3"}.
Args Shell(std::vector<std::string> words) {
  Args args = {"-s", "X1", "shell"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// Each test builds its own harness, so tool rules, scripted answers and recorded calls never carry
// over from one test to the next.
struct Harness : bw::testing::WindowHarness {
  bw::input::ui::ScreenControls* screen = nullptr;

  Harness() {
    // A device answers nothing to a change, and its screen values when asked for them.
    tools.On("adb", Shell({"wm"})).Prints("");
    tools.On("adb", Shell({"input"})).Prints("");
    tools.On("adb", Shell({"chmod"})).Prints("");
    tools.On("adb", Shell({"app_process"})).Prints("");
    // These two exact queries are what the screen read runs; their answers give the values the tab
    // shows at start.
    tools.OnExactly("adb", Shell({"wm", "size"})).Prints("Physical size: 1080x2400\n");
    tools.OnExactly("adb", Shell({"wm", "density"})).Prints("Physical density: 440\nOverride density: 320\n");
    // Set before Start so the window comes up with X1 current, the serial every Shell call
    // addresses.
    globals.Current.Set({"X1", "device", false});
    Start(false);
    // Without the screen controls no test here can run, so the whole run stops rather than failing
    // later on a null pointer.
    screen = window->findChild<bw::input::ui::ScreenControls*>();
    if (screen == nullptr) qFatal("no screen controls");
    // Showing the tab reads the device's screen values; the tests start once that is done.
    QSignalSpy loaded(screen, &bw::input::ui::ScreenControls::ScreenInfoLoaded);
    // The spy exists before the tab is shown, so a load that finishes during the switch to tab 2
    // is still counted.
    window->SelectPage(bw::shell::kToolsPage);
    window->SelectToolsTab(2);
    if (!QTest::qWaitFor([&loaded] { return loaded.count() == 1; }, kWaitMs)) qFatal("no screen values");
    ui.ClearCalls();  // the start-up notice
    // Drops the wm size and wm density calls of the start-up read, so each test sees only the adb
    // calls it caused.
    tools.ClearCalls();
  }

  // Clicks a button and waits until the work it started is over (the button is enabled again).
  bool ClickAndWait(const char* name) {
    auto* button = Get<QPushButton>(name);
    QTest::mouseClick(button, Qt::LeftButton);
    // False if the button is still disabled after kWaitMs, which a test reports as a hung command.
    return QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs);
  }
  // Message boxes the scripted service was asked to show, in the order they were asked for.
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  std::vector<Args> Adb() const { return tools.CallsOf("adb"); }
  // Sets the text directly, without key events, so any checking of the value happens only when a
  // button is clicked.
  void Type(const char* box, const char* text) { Get<QLineEdit>(box)->setText(QString::fromUtf8(text)); }
};

}  // namespace

class ScreenKeysTest : public QObject {
  Q_OBJECT

 private slots:
  // Moving the slider only mirrors its value into the box and the label; it sends nothing to the
  // device.
  void SliderFillsTheBoxAndLabel() {
    Harness h;
    h.Get<QSlider>("滑块条EX1")->setValue(180);
    QCOMPARE(h.Get<QLineEdit>("编辑框EX4")->text(), QString("180"));
    QCOMPARE(h.Text("标签EX1"), QString::fromUtf8("修改后DPI：180"));
    QVERIFY(h.Adb().empty());
  }

  // What the information tab reads of the screen reaches this tab through the frame, not by its names.
  void AScreenReadingFromTheInformationTabIsShown() {
    Harness h;
    bw::shell::ScreenReading reading;
    reading.resolution = "720x1600";
    reading.current_dpi = "300";
    reading.default_dpi = "320";
    reading.slider_minimum = 60;
    reading.slider_maximum = 400;
    reading.slider_position = 300;
    // Emitted on the frame's device facts rather than set on this tab's controls, so the test
    // covers the path a reading takes between tabs.
    emit h.window->device_facts().screenRead(reading);
    QCOMPARE(h.Text("标签_屏幕_当前分辨率"), QString("720x1600"));
    QCOMPARE(h.Text("标签_屏幕_当前DPI"), QString("300"));
    QCOMPARE(h.Text("标签_屏幕_默认DPI"), QString("320"));
    QCOMPARE(h.Get<QSlider>("滑块条EX1")->maximum(), 400);
    QCOMPARE(h.Text("标签EX1"), QString::fromUtf8("修改后DPI：300"));
  }

  void ScreenButtonsSendTheirCommandAndReloadWhereTheyShould_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("density") << "按钮EX1" << QStringList{"wm", "density", "320"}
                             << QString::fromUtf8("修改成功，部分设备需重启生效。") << true;
    QTest::newRow("density reset") << "按钮EX2" << QStringList{"wm", "density", "reset"}
                                   << QString::fromUtf8("已恢复默认，部分设备需重启生效。") << true;
    QTest::newRow("size") << "按钮EX7" << QStringList{"wm", "size", "1080x2400"}
                          << QString::fromUtf8("修改成功，部分设备需重启生效。") << false;
    QTest::newRow("size reset") << "按钮EX6" << QStringList{"wm", "size", "reset"}
                                << QString::fromUtf8("已恢复默认，部分设备需重启生效。") << true;
  }
  void ScreenButtonsSendTheirCommandAndReloadWhereTheyShould() {
    QFETCH(QString, button);
    QFETCH(QStringList, words);
    QFETCH(QString, message);
    QFETCH(bool, reloads);
    Harness h;
    h.Type("编辑框EX4", "320");
    h.Type("编辑框EX1", "1080");
    h.Type("编辑框EX2", "2400");
    // Only the size button asks the warning first; answering Ok lets it go on, and that warning
    // becomes the first of the recorded boxes.
    if (button == QString::fromUtf8("按钮EX7")) h.ui.AnswerNext(MsgAnswer::kOk);
    // The device's values after the change.
    h.tools.OnExactly("adb", Shell({"wm", "size"}))
        .Prints("Physical size: 1080x2400\nOverride size: 720x1600\n");
    h.tools.OnExactly("adb", Shell({"wm", "density"}))
        .Prints("Physical density: 440\nOverride density: 300\n");
    // Both spies exist before the click, so a reload that starts and ends during ClickAndWait is
    // still counted.
    QSignalSpy requested(h.screen, &bw::input::ui::ScreenControls::ScreenInfoRequested);
    QSignalSpy loaded(h.screen, &bw::input::ui::ScreenControls::ScreenInfoLoaded);
    QVERIFY(h.ClickAndWait(button.toUtf8().constData()));

    std::vector<std::string> expected_words;
    for (const QString& word : words) expected_words.push_back(word.toStdString());
    // The change command is the first adb call; any reload calls come after it.
    QCOMPARE(h.Adb().at(0), Shell(expected_words));
    const std::vector<UiCall> boxes = h.Boxes();
    // back() rather than [0] because for the size row the warning box comes before the success
    // notice.
    QCOMPARE(QString::fromStdString(boxes.back().text), message);
    QCOMPARE(boxes.back().title, std::string("提示"));
    QCOMPARE(boxes.back().flags & mb::kIconMask, mb::kIconInformation);
    // The reload, when there is one, starts right after the box is closed.
    QCOMPARE(requested.count(), reloads ? 1 : 0);
    if (reloads) {
      // The reload parses the new answers: the override 720x1600 becomes the current resolution,
      // override density 300 the current DPI and physical 440 the default, and the slider bounds
      // and label follow these values.
      QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kWaitMs);
      QCOMPARE(h.Text("标签_屏幕_当前分辨率"), QString("720x1600"));
      QCOMPARE(h.Text("标签_屏幕_当前DPI"), QString("300"));
      QCOMPARE(h.Text("标签_屏幕_默认DPI"), QString("440"));
      QCOMPARE(h.Get<QSlider>("滑块条EX1")->maximum(), 450);
      QCOMPARE(h.Get<QSlider>("滑块条EX1")->minimum(), 150);
      QCOMPARE(h.Text("标签EX1"), QString::fromUtf8("修改后DPI：300"));
    } else {
      // Without a reload the single wm size command is the only call, and the label keeps the
      // resolution read at start.
      QCOMPARE(h.Adb().size(), size_t{1});
      QCOMPARE(h.Text("标签_屏幕_当前分辨率"), QString("1080x2400"));
    }
  }

  void CancellingTheResolutionWarningSendsNothing() {
    Harness h;
    h.Type("编辑框EX1", "1080");
    h.Type("编辑框EX2", "2400");
    h.ui.AnswerNext(MsgAnswer::kCancel);
    QTest::mouseClick(h.Get<QPushButton>("按钮EX7"), Qt::LeftButton);
    const std::vector<UiCall> boxes = h.Boxes();
    // The warning, then the notice that the user cancelled; the button is enabled again and no
    // command was sent.
    QCOMPARE(boxes.size(), size_t{2});
    QCOMPARE(boxes[0].title, std::string("危险操作"));
    QCOMPARE(boxes[0].flags, mb::kOkCancel | mb::kIconWarning);
    QVERIFY(boxes[0].text.find("「变砖」") != std::string::npos);
    QCOMPARE(boxes[1].text, std::string("操作已被用户取消。"));
    QVERIFY(h.Get<QPushButton>("按钮EX7")->isEnabled());
    QVERIFY(h.Adb().empty());
  }

  // Each row carries one bad value: empty, words with a shell separator, too small, negative or
  // too large.
  void WrongValuesAreRefusedBeforeAnythingIsSent_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("density");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("density empty") << "按钮EX1"
                                   << ""
                                   << "1080"
                                   << "2400";
    QTest::newRow("density words") << "按钮EX1"
                                   << "320; reboot"
                                   << "1080"
                                   << "2400";
    QTest::newRow("density too low") << "按钮EX1"
                                     << "10"
                                     << "1080"
                                     << "2400";
    QTest::newRow("width negative") << "按钮EX7"
                                    << "320"
                                    << "-1080"
                                    << "2400";
    QTest::newRow("height empty") << "按钮EX7"
                                  << "320"
                                  << "1080"
                                  << "";
    QTest::newRow("height huge") << "按钮EX7"
                                 << "320"
                                 << "1080"
                                 << "99999";
  }
  void WrongValuesAreRefusedBeforeAnythingIsSent() {
    QFETCH(QString, button);
    QFETCH(QString, density);
    QFETCH(QString, width);
    QFETCH(QString, height);
    Harness h;
    h.Get<QLineEdit>("编辑框EX4")->setText(density);
    h.Get<QLineEdit>("编辑框EX1")->setText(width);
    h.Get<QLineEdit>("编辑框EX2")->setText(height);
    QTest::mouseClick(h.Get<QPushButton>(button.toUtf8().constData()), Qt::LeftButton);
    const std::vector<UiCall> boxes = h.Boxes();
    // The size rows get no scripted answer, yet exactly one box, an error, is shown: the values
    // are checked before the warning would be asked.
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("错误"));
    QVERIFY(h.Adb().empty());
  }

  void AWmFailureGetsAnErrorBoxAndNoReload() {
    Harness h;
    // This rule prints an Error line and sets no exit code, so the error box is driven by what wm
    // printed; no reload follows the failure.
    h.tools.On("adb", Shell({"wm", "density", "320"})).Prints("Error: density change refused\n");
    h.Type("编辑框EX4", "320");
    QSignalSpy requested(h.screen, &bw::input::ui::ScreenControls::ScreenInfoRequested);
    QVERIFY(h.ClickAndWait("按钮EX1"));
    const std::vector<UiCall> boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("错误"));
    QVERIFY(boxes[0].text.find("Error: density change refused") != std::string::npos);
    QCOMPARE(requested.count(), 0);
  }

  void KeysSendTheirCodes_data() {
    QTest::addColumn<int>("item");  // key list row, or -1 for a pad button
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("code");
    // Rows 0, 5 and 7 of the key list send Android key codes 3 (home), 111 (escape) and 25 (volume
    // down); the pad buttons send 19, 22 and 23 (up, right, centre).
    QTest::newRow("home") << 0 << ""
                          << "3";
    QTest::newRow("esc") << 5 << ""
                         << "111";
    QTest::newRow("volume down") << 7 << ""
                                 << "25";
    QTest::newRow("pad up") << -1 << "超级按钮EX9"
                            << "19";
    QTest::newRow("pad right") << -1 << "超级按钮EX13"
                               << "22";
    QTest::newRow("pad centre") << -1 << "超级按钮EX10"
                                << "23";
  }
  void KeysSendTheirCodes() {
    QFETCH(int, item);
    QFETCH(QString, button);
    QFETCH(QString, code);
    Harness h;
    // Tab 3 is the keys tab; the harness left tab 2 showing.
    h.window->SelectToolsTab(3);
    QWidget* source = nullptr;
    if (item >= 0) {
      h.ClickItem("图标列表框EX1", item);
      source = h.Get<QWidget>("图标列表框EX1");
    } else {
      source = h.Get<QPushButton>(button.toUtf8().constData());
      QTest::mouseClick(source, Qt::LeftButton);
    }
    // The list or the pad button is enabled again once its key event has been sent, so the
    // recorded calls are complete here.
    QTRY_VERIFY_WITH_TIMEOUT(source->isEnabled(), kWaitMs);
    QCOMPARE(h.Adb(), std::vector<Args>{Shell({"input", "keyevent", code.toStdString()})});
  }

  void TextGoesThroughInputTextEscapedAndTheBoxEmpties() {
    Harness h;
    h.window->SelectToolsTab(3);
    h.Type("编辑框EX7", "it's a $(reboot) & 100%");
    QVERIFY(h.ClickAndWait("按钮EX14"));
    // The text is wrapped in single quotes and each ' becomes '\''; each space becomes %s for
    // input text. So "it's a $(reboot) & 100%" becomes 'it'\''s%sa%s$(reboot)%s&%s100%'. The $, &,
    // parentheses and % stay as they are inside the quotes.
    QCOMPARE(h.Adb(), std::vector<Args>{Shell({"input", "text", "'it'\\''s%sa%s$(reboot)%s&%s100%'"})});
    QCOMPARE(h.Get<QLineEdit>("编辑框EX7")->text(), QString());
    QVERIFY(h.Boxes().empty());
  }

  void ATypingFailureIsShown() {
    Harness h;
    h.window->SelectToolsTab(3);
    // The stderr text must reach the error box, so the box shows why typing failed.
    h.tools.On("adb", Shell({"input", "text"})).PrintsToStderr("error: device offline\n").Exits(1);
    h.Type("编辑框EX7", "hello");
    QVERIFY(h.ClickAndWait("按钮EX14"));
    const std::vector<UiCall> boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("错误"));
    QVERIFY(boxes[0].text.find("error: device offline") != std::string::npos);
  }

  void TextInputCannotTypeIsRefusedWithAHint() {
    Harness h;
    h.window->SelectToolsTab(3);
    // input text cannot type these characters; the click is refused with a hint naming yadb, and
    // the text stays in the box to be sent another way.
    h.Type("编辑框EX7", "你好");
    QTest::mouseClick(h.Get<QPushButton>("按钮EX14"), Qt::LeftButton);
    const std::vector<UiCall> boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QVERIFY(boxes[0].text.find("yadb") != std::string::npos);
    QVERIFY(h.Adb().empty());
    QCOMPARE(h.Get<QLineEdit>("编辑框EX7")->text(), QString::fromUtf8("你好"));
  }

  void YadbTypesAnyTextWhenTheToolIsThere() {
    Harness h;
    h.window->SelectToolsTab(3);
    // Having a file named yadb in the tool folder is what makes the tool count as present; its
    // content does not matter here.
    QVERIFY(bw::core::WriteFileAtomic(h.tools.ToolDir() + "yadb", "dex"));
    h.tools.On("adb", {"-s", "X1", "push"}).Prints("1 file pushed, 0 skipped.\n");
    // Turning this switch on routes typing through yadb instead of input text.
    h.Get<bw::shell::SlideSwitch>("滑动按钮EX3")->setChecked(true);
    h.Type("编辑框EX7", "你好 'x'");
    QVERIFY(h.ClickAndWait("按钮EX14"));
    const std::vector<Args> calls = h.Adb();
    QCOMPARE(calls.size(), size_t{3});
    // The tool is pushed, made executable and then run, in this order. The text is quoted as for
    // input text, but spaces stay as spaces.
    QCOMPARE(calls[0], (Args{"-s", "X1", "push", h.tools.ToolDir() + "yadb", "/data/local/tmp/yadb"}));
    QCOMPARE(calls[1], Shell({"chmod", "0755", "/data/local/tmp/yadb"}));
    QCOMPARE(calls[2], Shell({"app_process", "-Djava.class.path=/data/local/tmp/yadb", "/data/local/tmp",
                              "com.ysbing.yadb.Main", "-keyboard", "'你好 '\\''x'\\'''"}));
    QCOMPARE(h.Get<QLineEdit>("编辑框EX7")->text(), QString());
    QVERIFY(h.Boxes().empty());
  }

  // The yadb switch is on but the tool folder has no yadb file, so the click only says so.
  void YadbMissingSaysSoAndSendsNothing() {
    Harness h;
    h.window->SelectToolsTab(3);
    h.Get<bw::shell::SlideSwitch>("滑动按钮EX3")->setChecked(true);
    h.Type("编辑框EX7", "hello");
    QTest::mouseClick(h.Get<QPushButton>("按钮EX14"), Qt::LeftButton);
    const std::vector<UiCall> boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QVERIFY(boxes[0].text.find("没有yadb") != std::string::npos);
    QVERIFY(h.Adb().empty());
  }
};

// Creates the application, runs every private slot in turn (once per data row for slots with a
// _data twin) and returns the number of failures; the .moc include is needed because the class
// with Q_OBJECT is declared in this file.
QTEST_MAIN(ScreenKeysTest)
#include "screen_keys_test.moc"
