// The app page on the real main window (offscreen), driven by control names: the fake tool folder plays adb
// (aapt is the real one unless a test says otherwise) and the scripted service answers for the user.
#include "apps/ui/app_page.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/badging_dump.h"
#include "core/command_runner.h"
#include "core/device_quote.h"
#include "fixtures/apk_builder.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"
#include "shell/main_window_widgets.h"

using bw::core::MsgAnswer;
using bw::shell::MainWindow;
using bw::testing::Args;
using bw::testing::FakeToolFolder;
using bw::testing::ScriptedUserInteraction;
using bw::testing::UiCall;
using bw::testing::UiCallKind;
namespace mb = bw::core::mb;
namespace page = bw::shell;

namespace {

QString U(const std::string& text) { return QString::fromStdString(text); }

// The information box's text when nothing is known about a package: six lines with every value
// empty, both Android versions shown as "?" and the architecture line reading 32 bits. Tests
// expect it for a package that is not installed and for a name that is never sent to the device.
const char kEmptyInfo[] =
    "应用名：\n包名：\n软件版本：()\n最低兼容：(Android ?)\n最优支持：(Android ?)\n架构：32位";

// How long a wait for a tool's answer may last: generous, so a loaded machine never fails a test; a passing
// test never waits it out.
constexpr int kWaitMs = 30000;

// The eight buttons that act on the name in the package-name box. The guard tests click each one
// and expect no tool to run and the button to be enabled again at once.
const char* const kPackageButtons[] = {"按钮_提取安装包",    "按钮_卸载",     "按钮_卸载_保留数据",
                                       "按钮_冻结",          "按钮_解冻",     "按钮_应用_强行停止",
                                       "按钮_应用_清除数据", "按钮_卸载_启动"};

// Each test builds its own fixture, so tool rules, recorded tool calls and recorded user-interface
// calls never carry over from one case to the next. It adds to the window harness a pointer to the
// app page.
struct Harness : bw::testing::WindowHarness {
  // Not owned: the window owns the page, so the pointer must not be used after window.reset().
  bw::apps::ui::AppPage* app_page = nullptr;

  // The defaults give one ready device "X1". An empty serial leaves no current device at all, and
  // the state lets a test mark the device unauthorized or offline.
  explicit Harness(const std::string& serial = "X1", const std::string& state = "device") {
    if (!serial.empty()) globals.Current.Set({serial, state, false});
    // The device answers what no rule names with nothing, as a device would; the fake's default would be
    // adb's word that the device is gone, which drops it as the current device.
    if (!serial.empty()) tools.On("adb", {"-s", serial}).Exits(0);
    Start(false);
    // The page is found by its object name, so a renamed page fails the whole run here instead of
    // failing later on a null pointer.
    app_page = window->findChild<bw::apps::ui::AppPage*>(QString::fromUtf8("应用页"));
    if (app_page == nullptr) qFatal("no app page");
    // The controls the tests use live on this tab, so it is shown before anything is clicked.
    ShowAppTab();
    // Drops the recorded start-up notice, so each test's box and notice checks start from an empty
    // record.
    ui.ClearCalls();  // the start-up notice
  }

  void ShowAppTab() {
    // The app page is the second tab (index 1) of the tools page.
    window->SelectPage(page::kToolsPage);
    window->SelectToolsTab(1);
  }

  void Click(const char* button) {
    // The tab is shown again before every click because a test may have moved the window to
    // another page, for example the devices page after a guard refusal.
    ShowAppTab();
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }
  // Clicks a package button and waits until its operation is over: the button is enabled again.
  bool ClickAndWait(const char* name) {
    Click(name);
    auto* button = Get<QPushButton>(name);
    // This works because the page disables a package button while that button's run is in flight.
    // Returns false if the button stays off for kWaitMs.
    return QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs);
  }
  // Sets the package-name box and waits until the lookup it starts has shown its answer.
  bool SetPackage(const std::string& name) {
    auto* box = Get<QLineEdit>("编辑框_应用_包名");
    // Setting the same text emits no change and starts no lookup, so waiting for an answer would
    // time out. The box already holds the name, so success is reported at once.
    if (box->text() == U(name)) return true;
    // The spy is attached before the text changes, so an answer that arrives quickly is still
    // recorded.
    QSignalSpy answers(app_page, &bw::apps::ui::AppPage::InfoAnswered);
    box->setText(U(name));
    return QTest::qWaitFor(
        [&answers] {
          for (const QList<QVariant>& answer : answers) {
            // The first argument of InfoAnswered is true only for the answer that reached the box.
            // The answer of a superseded lookup carries false, so the wait ends only on the answer
            // for this name.
            if (answer.at(0).toBool()) return true;
          }
          return false;
        },
        kWaitMs);
  }
  QString Info() const { return Get<QPlainTextEdit>("编辑框_应用_应用信息")->toPlainText(); }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  std::vector<Args> Adb() const { return tools.CallsOf("adb"); }
};

// Builds adb's argument list for a shell command on device X1. For example,
// Shell({"pm","clear","com.x.y"}) gives {"-s","X1","shell","pm","clear","com.x.y"}.
Args Shell(std::vector<std::string> words) {
  Args args = {"-s", "X1", "shell"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

std::string BuildApk(const bw::testing::TempDir& dir, const bw::testing::ApkSpec& recipe,
                     const std::string& name) {
  // A failed build aborts the whole run through qFatal instead of failing one case, because no
  // later check would mean anything without the file.
  std::string error;
  const std::string path = dir.File(name);
  if (!bw::testing::BuildApk(recipe, path, &error))
    qFatal("cannot build %s: %s", name.c_str(), error.c_str());
  return path;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  // Keyed by file name alone and sorted, so one comparison shows both the files that stayed and
  // the files that are new, whatever order the folder lists them in.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
    files[entry.path().filename().string()] = bw::testing::ReadTextFile(entry.path().string());
  }
  return files;
}

// Ends every held fake call if the test has not done so by then, so a page that waits for a tool on the UI
// thread fails the test (fired() is true) instead of hanging it. A passing test never comes near the limit.
class ReleaseWatchdog {
 public:
  explicit ReleaseWatchdog(FakeToolFolder& tools, std::chrono::seconds limit = std::chrono::seconds(60))
      : thread_([this, &tools, limit] {
          std::unique_lock lock(mutex_);
          // The predicate is checked under the lock before the first wait. If the destructor
          // disarms before this thread starts waiting, the wait still returns at once, and
          // spurious wakeups are ignored.
          if (!wake_.wait_for(lock, limit, [this] { return disarmed_; })) {
            fired_ = true;
            tools.Release();
          }
        }) {}
  ~ReleaseWatchdog() {
    {
      // The flag is set under the same mutex the thread waits on, so the thread cannot miss it.
      // Joining afterwards means the watchdog thread has finished once the object is destroyed.
      std::lock_guard lock(mutex_);
      disarmed_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool disarmed_ = false;
  // Atomic because the watchdog thread writes it while the test thread reads it without taking the
  // mutex.
  std::atomic<bool> fired_{false};
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

// Each private slot is one QtTest case, run in declaration order. Every case builds its own
// Harness, so no case depends on another.
class AppPageTest : public QObject {
  Q_OBJECT

 private slots:
  void ChosenApkShowsItsSixLines();
  void TextFileNamedApkIsInvalid();
  void DroppedFileShowsItsInformation();
  void InstalledSplitPackageShowsTheBaseFileLabel();
  void TypingWhileAaptHangsKeepsTheWindowLiveAndShowsOnlyTheLastPath();
  void GuardedButtonsWithoutAReadyDeviceRunNothing();
  void NameWithoutDotRunsNothing();
  void ButtonStaysOffWhileItsRunIsInFlight();
  void ClosingThePageEndsHungRuns();
  void LaunchWithRelativeActivity();
  void SimpleOperationsReportByTheToolsAnswer();
  void FreezeSendsBothCommandsAndJudgesTheNewState();
  void UninstallTable();
  void RefusedUninstallWarnsThenRemovesForTheUser();
  void RefusedUninstallOfAPackageThatIsNotInstalledWarnsOfNothing();
  void ExtractKeepsWhatTheFolderHoldsAndNamesTheNewFile();
  void ExtractReportsAFailedPullAndLeavesNoTemporaryFile();
  void CaptureFollowsTheForegroundApp();
  void NamesFromTheDeviceNeverReachTheShellUnquoted();
};

void AppPageTest::ChosenApkShowsItsSixLines() {
  Harness h;
  bw::testing::TempDir dir;
  bw::testing::ApkSpec recipe;
  recipe.package = "com.example.zh";
  recipe.label = "测试应用😀";
  recipe.version_name = "1.2.3";
  recipe.version_code = 123;
  recipe.min_sdk = 21;
  recipe.target_sdk = 36;
  recipe.abis = {"arm64-v8a", "armeabi-v7a"};
  // A name with Chinese characters and a space checks that the path reaches aapt unchanged, as a
  // single argument.
  const std::string apk = BuildApk(dir, recipe, "中文 包.apk");
  // Queues the answer the scripted file chooser gives on its next call.
  h.ui.ChooseFileNext(apk);
  h.Click("按钮_应用_上传文件");
  const auto dialogs = h.ui.CallsOf(UiCallKind::kChooseOpenFile);
  QCOMPARE(dialogs.size(), size_t{1});
  QCOMPARE(dialogs[0].title, std::string("请选择APK文件："));
  QCOMPARE(dialogs[0].filter, std::string("Android 软件程序包(*.apk)|*.apk"));
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_安装")->text(), U(apk));
  // Worked values: min_sdk 21 shows as "21(Android 5.0)", target_sdk 36 shows "?" for its Android
  // version, and the ABIs arm64-v8a and armeabi-v7a show as "64位/32位".
  QTRY_COMPARE_WITH_TIMEOUT(
      h.Info(),
      U("应用名：测试应用😀\n包名：com.example.zh\n软件版本：1.2.3(123)\n最低兼容：21(Android 5.0)\n"
        "最优支持：36(Android ?)\n架构：64位/32位"),
      kWaitMs);
  // Exactly one aapt call, with the path passed as its own argument.
  QCOMPARE(h.tools.CallsOf("aapt"), std::vector<Args>{(Args{"dump", "badging", apk})});

  // A cancelled chooser leaves the box alone, so nothing is looked up again.
  h.ui.ChooseFileNext("");
  h.Click("按钮_应用_上传文件");
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_安装")->text(), U(apk));
  // The count is still one, so the unchanged path started no second lookup.
  QCOMPARE(h.tools.CallsOf("aapt").size(), size_t{1});
}

void AppPageTest::TextFileNamedApkIsInvalid() {
  Harness h;
  bw::testing::TempDir dir;
  // The file is named .apk but is not an APK. A path to a file that does not exist, tried next,
  // gets the same text.
  QVERIFY(bw::testing::BuildNotAnApk(dir.File("fake.apk")));
  h.Get<QLineEdit>("编辑框_应用_安装")->setText(U(dir.File("fake.apk")));
  QTRY_COMPARE_WITH_TIMEOUT(h.Info(), QString::fromUtf8("非法的APK程序"), kWaitMs);
  // Clearing the box first makes the second expectation wait for a fresh answer, instead of being
  // met by the text left from the first path.
  h.Get<QPlainTextEdit>("编辑框_应用_应用信息")->clear();
  h.Get<QLineEdit>("编辑框_应用_安装")->setText(U(dir.File("missing.apk")));
  QTRY_COMPARE_WITH_TIMEOUT(h.Info(), QString::fromUtf8("非法的APK程序"), kWaitMs);
  // No device is needed and none was asked for.
  QVERIFY(h.Adb().empty());
  QVERIFY(h.Boxes().empty());
}

void AppPageTest::DroppedFileShowsItsInformation() {
  Harness h;
  bw::testing::TempDir dir;
  bw::testing::ApkSpec recipe;
  recipe.label = "Drop";
  const std::string apk = BuildApk(dir, recipe, "drop.apk");
  h.window->SelectPage(page::kHomePage);
  // The drop arrives while the home page is shown. The window must switch to the tools page, and
  // the dropped path must be looked up like a chosen one. The recipe sets only the label, so the
  // package name is the builder's default.
  h.window->OnFileDropped(U(apk));
  QCOMPARE(h.window->CurrentPage(), int{page::kToolsPage});
  QTRY_VERIFY_WITH_TIMEOUT(h.Info().startsWith(QString::fromUtf8("应用名：Drop\n包名：com.example.demo\n")),
                           kWaitMs);
}

void AppPageTest::InstalledSplitPackageShowsTheBaseFileLabel() {
  Harness h;
  bw::testing::TempDir dir;
  bw::testing::ApkSpec recipe;
  recipe.package = "com.example.split";
  recipe.label = "分包应用";
  recipe.abis = {"x86_64", "x86"};
  recipe.split_languages = {"de"};
  const std::string base = BuildApk(dir, recipe, "base.apk");
  const std::string split = bw::testing::SplitApkPath(base, "de");
  // The rules below expect each device path as QuoteForDeviceShell quotes it, so the page must
  // send these "~~" and "==" paths quoted the same way.
  const std::string folder = "/data/app/~~w==/com.example.split-2==/";
  // pm's lines end in "\r\n", so the page has to strip the carriage return from each path before
  // dumping that file.
  h.tools.On("adb", Shell({"pm", "path", "com.example.split"}))
      .Prints("package:" + folder + "base.apk\r\npackage:" + folder + "split_config.de.apk\r\n");
  // The device's aapt answers what the real aapt says about each file.
  for (const auto& [device_file, local_file] :
       {std::pair{folder + "base.apk", base}, std::pair{folder + "split_config.de.apk", split}}) {
    // Each device-side dump answers with what the local aapt in /usr/bin/ prints for the matching
    // local file, so the page parses real aapt output for both the base and the split.
    h.tools
        .On("adb",
            Shell({"/data/local/tmp/aapt", "d", "badging", bw::core::QuoteForDeviceShell(device_file)}))
        .Prints(bw::apps::DumpLocalBadging(bw::core::DefaultRunner(), "/usr/bin/", local_file));
  }
  QVERIFY(h.SetPackage("com.example.split"));
  // The six lines come from base.apk. Version 1.0(1) and SDKs 21 and 29 are the builder's
  // defaults, since the recipe sets none of them.
  QCOMPARE(h.Info(),
           QString::fromUtf8("应用名：分包应用\n包名：com.example.split\n软件版本：1.0(1)\n"
                             "最低兼容：21(Android 5.0)\n最优支持：29(Android 10)\n架构：x86/x86_64"));

  // Not installed: pm names nothing, the six lines stay empty and no message is raised.
  h.tools.On("adb", Shell({"pm", "path", "com.example.absent"})).Exits(1);
  // pm exits 1 with no output for an unknown package. The page shows the empty six lines and
  // treats this as no error.
  QVERIFY(h.SetPackage("com.example.absent"));
  QCOMPARE(h.Info(), QString::fromUtf8(kEmptyInfo));
  QVERIFY(h.Boxes().empty());
}

void AppPageTest::TypingWhileAaptHangsKeepsTheWindowLiveAndShowsOnlyTheLastPath() {
  Harness h;
  // The watchdog guards the held dumps below. Each dump echoes its third argument ({arg:2}), the
  // path, into the package line, so the shown text tells which lookup answered. It then hangs
  // until the test calls Release.
  ReleaseWatchdog watchdog(h.tools);
  // Every dump names the path it was given and then hangs until the test releases it.
  h.tools.On("aapt", {"dump", "badging"})
      .Prints("package: name='{arg:2}' versionCode='1' versionName='1'\n")
      .Holds();
  auto* box = h.Get<QLineEdit>("编辑框_应用_安装");
  auto* info = h.Get<QPlainTextEdit>("编辑框_应用_应用信息");
  QStringList shown;
  // Records every text the box ever shows, so the test can prove that only the last answer was
  // displayed.
  connect(info, &QPlainTextEdit::textChanged, this, [&shown, info] { shown << info->toPlainText(); });
  QSignalSpy answers(h.app_page, &bw::apps::ui::AppPage::InfoAnswered);

  // Typed key by key: one lookup, for the whole path, once the typing pauses.
  QTest::keyClicks(box, "/apks/one.apk");
  // One call for thirteen keystrokes: the lookup waits for typing to pause and then names the
  // whole path.
  QTRY_COMPARE_WITH_TIMEOUT(h.tools.CallsOf("aapt").size(), size_t{1}, kWaitMs);
  QCOMPARE(h.tools.CallsOf("aapt")[0], (Args{"dump", "badging", "/apks/one.apk"}));

  // While that aapt hangs, timers fire and other controls work.
  bool timer_fired = false;
  // A zero-delay timer firing while aapt hangs proves the event loop keeps turning, so the page
  // does not wait for the tool on the UI thread.
  QTimer::singleShot(0, this, [&timer_fired] { timer_fired = true; });
  QTRY_VERIFY(timer_fired);
  // The cancelled chooser still records one call, showing the button answered while the lookup
  // hung.
  h.ui.ChooseFileNext("");
  h.Click("按钮_应用_上传文件");
  QCOMPARE(h.ui.CallsOf(UiCallKind::kChooseOpenFile).size(), size_t{1});
  QTest::keyClicks(h.Get<QLineEdit>("编辑框_应用_活动名"), ".Main");
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_活动名")->text(), QString(".Main"));

  // Two more paths before the first answer: only the last one is looked up.
  box->clear();
  // Typing is followed at once by setText, before any pause, so the next lookup names only
  // "/apks/three.apk" and two.apk never reaches aapt.
  QTest::keyClicks(box, "/apks/two.apk");
  box->setText("/apks/three.apk");
  QTRY_COMPARE_WITH_TIMEOUT(h.tools.CallsOf("aapt").size(), size_t{2}, kWaitMs);
  QCOMPARE(h.tools.CallsOf("aapt")[1], (Args{"dump", "badging", "/apks/three.apk"}));
  // Both calls are still held, so nothing has been shown yet.
  QVERIFY(h.Info().isEmpty());

  h.tools.Release();
  QTRY_VERIFY_WITH_TIMEOUT(h.Info().contains("/apks/three.apk"), kWaitMs);
  // The first lookup answered too (cut short when the path changed), and was dropped.
  QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(answers.size()), 2, kWaitMs);
  // One true and one false: the first lookup's answer is dropped and only the last one is shown.
  QCOMPARE(answers[0].at(0).toBool() + answers[1].at(0).toBool(), 1);
  // The box changed exactly once, straight to the final answer, with no intermediate text.
  QCOMPARE(shown, QStringList{h.Info()});
  QVERIFY(!watchdog.fired());
  // Releasing the held calls started no further lookups.
  QCOMPARE(h.tools.CallsOf("aapt").size(), size_t{2});
}

void AppPageTest::GuardedButtonsWithoutAReadyDeviceRunNothing() {
  struct Device {
    const char* serial;
    const char* state;
  };
  // Three cases: no current device (empty serial), an unauthorized device and an offline device.
  for (const Device& device : {Device{"", ""}, Device{"X1", "unauthorized"}, Device{"X1", "offline"}}) {
    Harness h(device.serial, device.state);
    // The name is set before the record is cleared, so the lookup's own calls do not count against
    // the buttons.
    QVERIFY(h.SetPackage("com.example.app"));
    h.tools.ClearCalls();
    for (const char* button : kPackageButtons) {
      const std::string row = std::string(button) + " / " + device.state;
      h.ui.ClearCalls();
      h.ShowAppTab();
      h.Click(button);
      // Returned at once: the button is usable again without waiting for anything.
      QVERIFY2(h.Get<QPushButton>(button)->isEnabled(), row.c_str());
      const auto boxes = h.Boxes();
      QCOMPARE(boxes.size(), size_t{1});
      QCOMPARE(boxes[0].title, std::string("提示"));
      // Only the no-device case checks the box's wording; the unauthorized and offline cases check
      // its title.
      if (std::string(device.serial).empty()) QCOMPARE(boxes[0].text, std::string("请先连接一台设备！"));
      // QTRY allows the switch to the devices page to arrive through the event loop after the box.
      QTRY_COMPARE(h.window->CurrentPage(), int{page::kDevicesPage});
      // The guard runs no tool at all, not even adb.
      QVERIFY2(h.tools.Calls().empty(), row.c_str());
      QVERIFY(h.ui.CallsOf(UiCallKind::kChooseFolder).empty());
    }
  }
}

void AppPageTest::NameWithoutDotRunsNothing() {
  Harness h;
  // "com" has no dot, so every button must refuse it with an error box before asking any tool or
  // folder chooser.
  QVERIFY(h.SetPackage("com"));
  h.tools.ClearCalls();
  for (const char* button : kPackageButtons) {
    h.ui.ClearCalls();
    h.Click(button);
    QVERIFY(h.Get<QPushButton>(button)->isEnabled());
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("非法的软件包名！"));
    QCOMPARE(boxes[0].title, std::string("错误"));
    // Only the icon bits are compared; the button bits of the flags are masked out.
    QCOMPARE(boxes[0].flags & mb::kIconMask, mb::kIconError);
  }
  QVERIFY(h.tools.Calls().empty());
  QVERIFY(h.ui.CallsOf(UiCallKind::kChooseFolder).empty());
}

void AppPageTest::ButtonStaysOffWhileItsRunIsInFlight() {
  Harness h;
  ReleaseWatchdog watchdog(h.tools);
  QVERIFY(h.SetPackage("com.x.y"));
  h.tools.ClearCalls();
  // The held force-stop keeps its run in flight until Release.
  h.tools.On("adb", Shell({"am", "force-stop"})).Holds();
  auto* button = h.Get<QPushButton>("按钮_应用_强行停止");
  h.Click("按钮_应用_强行停止");
  // Disabled as soon as the click returns, not after the tool starts.
  QVERIFY(!button->isEnabled());
  // Waits until the call has really reached the fake, so the second click below happens during the
  // run.
  QTRY_COMPARE_WITH_TIMEOUT(h.Adb().size(), size_t{1}, kWaitMs);
  // A second click on the disabled button starts nothing; the other buttons still work.
  h.Click("按钮_应用_强行停止");
  // Another button's run completes while force-stop is still held.
  h.tools.On("adb", Shell({"pm", "enable"})).Prints("Package com.x.y new state: enabled\n");
  QVERIFY(h.ClickAndWait("按钮_解冻"));
  QCOMPARE(h.Boxes().size(), size_t{1});
  QCOMPARE(h.Boxes()[0].text, std::string("解冻成功！"));
  // Still off: the end of another button's run does not re-enable this one.
  QVERIFY(!button->isEnabled());

  h.tools.Release();
  QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWaitMs);
  QCOMPARE(h.Boxes().size(), size_t{2});
  QCOMPARE(h.Boxes()[1].text, std::string("停止成功！"));
  // A single force-stop in the record proves the second click started nothing.
  QCOMPARE(h.Adb(),
           (std::vector<Args>{Shell({"am", "force-stop", "com.x.y"}), Shell({"pm", "enable", "com.x.y"})}));
  QVERIFY(!watchdog.fired());
}

void AppPageTest::ClosingThePageEndsHungRuns() {
  Harness h;
  ReleaseWatchdog watchdog(h.tools);
  QVERIFY(h.SetPackage("com.x.y"));
  // Both tools hang and ignore the polite request to end.
  h.tools.On("aapt", {"dump", "badging"}).IgnoresTerm().Holds();
  // Both fakes ignore the polite request to end, so window.reset() can return only if the page
  // ends them by force.
  h.tools.On("adb", Shell({"am", "force-stop"})).IgnoresTerm().Holds();
  h.tools.ClearCalls();
  // Starts an aapt lookup and a force-stop together, giving two calls in flight.
  h.Get<QLineEdit>("编辑框_应用_安装")->setText("/apks/hung.apk");
  h.Click("按钮_应用_强行停止");
  QTRY_COMPARE_WITH_TIMEOUT(h.tools.Calls().size(), size_t{2}, kWaitMs);
  h.window.reset();  // returns only once the page has ended both tools and joined its threads
  // Not fired: the close ended the tools itself; the watchdog's release did not.
  QVERIFY(!watchdog.fired());
  QVERIFY(h.Boxes().empty());
}

void AppPageTest::LaunchWithRelativeActivity() {
  Harness h;
  QVERIFY(h.SetPackage("com.example.app"));
  // A relative activity is joined to the package as "com.example.app/.MainActivity".
  h.Get<QLineEdit>("编辑框_应用_活动名")->setText(".MainActivity");
  h.tools.ClearCalls();
  h.tools.On("adb", Shell({"am", "start"}))
      .Prints("Starting: Intent { cmp=com.example.app/.MainActivity }\n");
  QVERIFY(h.ClickAndWait("按钮_卸载_启动"));
  QCOMPARE(h.Adb(), (std::vector<Args>{Shell({"am", "start", "com.example.app/.MainActivity"})}));
  QCOMPARE(h.Boxes().at(0).text, std::string("启动成功！"));

  h.ui.ClearCalls();
  h.Get<QLineEdit>("编辑框_应用_活动名")->setText(".Nope");
  // A rule added later for the same command answers in its place. The refusal cases below rely on
  // this too. The success line goes to stdout and the error to stderr, so stderr decides failure.
  h.tools.On("adb", Shell({"am", "start"}))
      .Prints("Starting: Intent { cmp=com.example.app/.Nope }\n")
      .PrintsToStderr(
          "Error type 3\nError: Activity class {com.example.app/com.example.app.Nope} does not exist.\n");
  QVERIFY(h.ClickAndWait("按钮_卸载_启动"));
  QCOMPARE(h.Boxes().at(0).title, std::string("错误"));
  // The error box starts with its fixed first line and then carries adb's log.
  QVERIFY(h.Boxes().at(0).text.starts_with("启动失败，ADB返回错误日志：\n"));
  QVERIFY(h.Boxes().at(0).text.find("does not exist.") != std::string::npos);
}

void AppPageTest::SimpleOperationsReportByTheToolsAnswer() {
  struct Case {
    const char* button;
    std::vector<std::string> words;
    const char* answer;
    const char* want;  // the information box's text, or the error box's first line
  };
  const Case cases[] = {
      {"按钮_解冻", {"pm", "enable", "com.x.y"}, "Package com.x.y new state: enabled\n", "解冻成功！"},
      {"按钮_解冻",
       {"pm", "enable", "com.x.y"},
       "Exception occurred while executing 'enable':\njava.lang.IllegalArgumentException: Unknown package: "
       "com.x.y\n",
       "解冻失败，ADB返回错误日志：\n"},
      {"按钮_应用_强行停止", {"am", "force-stop", "com.x.y"}, "", "停止成功！"},
      {"按钮_应用_强行停止",
       {"am", "force-stop", "com.x.y"},
       "error: device 'X1' not found\n",
       "停止失败，ADB返回错误日志：\n"},
      {"按钮_应用_清除数据", {"pm", "clear", "com.x.y"}, "Success\n", "执行成功！"},
      {"按钮_应用_清除数据", {"pm", "clear", "com.x.y"}, "Failed\n", "执行失败，ADB返回错误日志：\n"},
  };
  for (const Case& c : cases) {
    // A fresh harness for every case, so one case's rules and records cannot reach the next.
    Harness h;
    QVERIFY(h.SetPackage("com.x.y"));
    h.tools.ClearCalls();
    // The page tells success from failure by what the tool printed. An empty answer to force-stop
    // counts as success, while "Failed" from pm clear does not.
    h.tools.On("adb", Shell(c.words)).Prints(c.answer);
    QVERIFY(h.ClickAndWait(c.button));
    QCOMPARE(h.Adb(), std::vector<Args>{Shell(c.words)});
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    const std::string want = c.want;
    // A want ending in a newline is an error box's first line, followed by the tool's whole
    // answer. For example: "停止失败，ADB返回错误日志：\n" + "error: device 'X1' not found\n".
    if (want.ends_with("\n")) {
      QCOMPARE(boxes[0].title, std::string("错误"));
      QCOMPARE(boxes[0].flags & mb::kIconMask, mb::kIconError);
      QCOMPARE(boxes[0].text, want + c.answer);
    } else {
      QCOMPARE(boxes[0].text, want);
      QCOMPARE(boxes[0].title, std::string("提示"));
      QCOMPARE(boxes[0].flags & mb::kIconMask, mb::kIconInformation);
    }
  }
}

void AppPageTest::FreezeSendsBothCommandsAndJudgesTheNewState() {
  const std::string refused =
      "Exception occurred while executing 'disable':\njava.lang.SecurityException: Shell cannot change "
      "component "
      "state for com.x.y/null to 2\n";
  {
    // First case: pm disable is refused, and pm disable-user succeeds. The page judges freezing by
    // the second command's new-state line.
    Harness h;
    QVERIFY(h.SetPackage("com.x.y"));
    h.tools.ClearCalls();
    h.tools.On("adb", Shell({"pm", "disable", "com.x.y"})).Prints(refused);
    h.tools.On("adb", Shell({"pm", "disable-user", "com.x.y"}))
        .Prints("Package com.x.y new state: disabled-user\n");
    QVERIFY(h.ClickAndWait("按钮_冻结"));
    // Both commands are sent, in this order.
    QCOMPARE(h.Adb(), (std::vector<Args>{Shell({"pm", "disable", "com.x.y"}),
                                         Shell({"pm", "disable-user", "com.x.y"})}));
    QCOMPARE(h.Boxes().at(0).text, std::string("冻结成功！"));
  }
  {
    // Second case: both commands are refused. The one error box carries both answers.
    Harness h;
    QVERIFY(h.SetPackage("com.x.y"));
    h.tools.On("adb", Shell({"pm", "disable", "com.x.y"})).Prints(refused);
    h.tools.On("adb", Shell({"pm", "disable-user", "com.x.y"}))
        .Prints("Error: java.lang.IllegalArgumentException: Unknown package: com.x.y\n");
    QVERIFY(h.ClickAndWait("按钮_冻结"));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("错误"));
    QVERIFY(boxes[0].text.find("Shell cannot change component state") != std::string::npos);
    QVERIFY(boxes[0].text.find("Unknown package: com.x.y") != std::string::npos);
  }
}

void AppPageTest::UninstallTable() {
  struct Case {
    const char* button;
    Args command;
    const char* answer;
    const char* notice;  // "" = an error box instead
  };
  // The plain uninstall goes through adb's own uninstall command, while the keep-data one goes
  // through pm uninstall -k in the shell. Success shows a tray notice instead of a box.
  const Case cases[] = {
      {"按钮_卸载", {"-s", "X1", "uninstall", "com.x.y"}, "Success\n", "已卸载应用 com.x.y"},
      {"按钮_卸载_保留数据", Shell({"pm", "uninstall", "-k", "com.x.y"}), "Success\n",
       "已保留数据卸载应用 com.x.y"},
      {"按钮_卸载", {"-s", "X1", "uninstall", "com.x.y"}, "error: device 'X1' not found\n", ""},
  };
  for (const Case& c : cases) {
    Harness h;
    QVERIFY(h.SetPackage("com.x.y"));
    h.tools.ClearCalls();
    h.tools.On("adb", c.command).Prints(c.answer);
    QVERIFY(h.ClickAndWait(c.button));
    QCOMPARE(h.Adb(), std::vector<Args>{c.command});
    // An empty notice marks the failing case. There the error box carries adb's answer after its
    // first line, and no tray notice is raised.
    if (std::string(c.notice).empty()) {
      QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());
      QCOMPARE(h.Boxes().at(0).title, std::string("错误"));
      QCOMPARE(h.Boxes().at(0).text, "卸载失败，ADB返回错误日志：\n" + std::string(c.answer));
    } else {
      QVERIFY(h.Boxes().empty());
      const auto notice = h.ui.CurrentNotice();
      QVERIFY(notice.has_value());
      QCOMPARE(notice->text, std::string(c.notice));
      QCOMPARE(notice->title, std::string("提示"));
      QCOMPARE(static_cast<int>(notice->kind), 1);
      QCOMPARE(notice->timeout_seconds, 10);
    }
  }
}

void AppPageTest::RefusedUninstallWarnsThenRemovesForTheUser() {
  struct Case {
    const char* button;
    Args first;
    Args removal;  // the plain button drops the data, the keep-data one keeps it
    const char* notice;
  };
  // Each case pairs the first uninstall with the removal for user 0. The plain button drops the
  // package's data; the keep-data button passes -k and keeps it.
  const Case cases[] = {
      {"按钮_卸载",
       {"-s", "X1", "uninstall", "com.android.chrome"},
       Shell({"pm", "uninstall", "--user", "0", "com.android.chrome"}),
       "已卸载系统应用 com.android.chrome"},
      {"按钮_卸载_保留数据", Shell({"pm", "uninstall", "-k", "com.android.chrome"}),
       Shell({"pm", "uninstall", "-k", "--user", "0", "com.android.chrome"}),
       "已保留数据卸载系统应用 com.android.chrome"},
  };
  const Args pm_path = Shell({"pm", "path", "com.android.chrome"});
  for (const Case& c : cases) {
    Harness h;
    // Set before SetPackage, so the information lookup also sees the /system/app path.
    h.tools.On("adb", pm_path).Prints("package:/system/app/Chrome/Chrome.apk\n");
    QVERIFY(h.SetPackage("com.android.chrome"));
    h.tools.ClearCalls();
    h.tools.On("adb", c.first).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
    h.tools.On("adb", c.removal).Prints("Success\n");

    // Cancel: the warning is the only box, and nothing runs after the first uninstall and the pm
    // path check.
    h.ui.AnswerNext(MsgAnswer::kCancel);
    QVERIFY(h.ClickAndWait(c.button));
    auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("该应用为系统应用，请谨慎卸载，否则可能会使手机变砖！是否继续？"));
    QCOMPARE(boxes[0].title, std::string("警告"));
    // All flags are compared: a warning icon with OK and Cancel buttons.
    QCOMPARE(boxes[0].flags, mb::kIconWarning | mb::kOkCancel);
    QCOMPARE(h.Adb(), (std::vector<Args>{c.first, pm_path}));
    QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());

    h.tools.ClearCalls();
    // OK: the same two calls run, then the removal.
    h.ui.AnswerNext(MsgAnswer::kOk);
    QVERIFY(h.ClickAndWait(c.button));
    QCOMPARE(h.Adb(), (std::vector<Args>{c.first, pm_path, c.removal}));
    QCOMPARE(h.ui.CurrentNotice()->text, std::string(c.notice));

    // The removal refused too: its own answer is shown, no notice.
    h.tools.On("adb", c.removal).Prints("Failure [DELETE_FAILED_USER_RESTRICTED]\n");
    // The removal's answer was replaced above with a refusal. There are two boxes: the warning,
    // then the error carrying that refusal.
    h.ui.ClearCalls();
    h.ui.AnswerNext(MsgAnswer::kOk);
    QVERIFY(h.ClickAndWait(c.button));
    boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{2});
    QCOMPARE(boxes[1].title, std::string("错误"));
    QCOMPARE(boxes[1].text,
             std::string("卸载失败，ADB返回错误日志：\nFailure [DELETE_FAILED_USER_RESTRICTED]\n"));
    QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());
  }
}

void AppPageTest::RefusedUninstallOfAPackageThatIsNotInstalledWarnsOfNothing() {
  struct Case {
    const char* button;
    Args first;
    const char* pm_path_answer;  // pm prints nothing for an unknown package
    int pm_path_exit;
    const char* box_text;
    const char* box_title;
    size_t notices;  // the device list's notice that the current device is gone
  };
  // After a refused first uninstall, pm path decides: no output with exit 1 means not installed. A
  // device-gone text with the same exit code is shown as an error instead, so the page reads the
  // text, not only the exit code.
  const Case cases[] = {
      {"按钮_卸载", {"-s", "X1", "uninstall", "com.x.gone"}, "", 1, "该应用未安装！", "提示", 0},
      {"按钮_卸载_保留数据", Shell({"pm", "uninstall", "-k", "com.x.gone"}), "", 1, "该应用未安装！", "提示",
       0},
      // The device went away between the two calls: that is not "not installed".
      {"按钮_卸载",
       {"-s", "X1", "uninstall", "com.x.gone"},
       "error: device 'X1' not found\n",
       1,
       "卸载失败，ADB返回错误日志：\nerror: device 'X1' not found\n",
       "错误",
       1},
  };
  const Args pm_path = Shell({"pm", "path", "com.x.gone"});
  for (const Case& c : cases) {
    Harness h;
    h.tools.On("adb", pm_path).Prints(c.pm_path_answer).Exits(c.pm_path_exit);
    // The package's information is read while the device is still there.
    h.tools.On("adb", pm_path).Exits(1).Times(1);
    // Of the two pm path rules, the later one is limited to one use and answers the lookup
    // SetPackage starts. The case's own rule answers the check after the refused uninstall.
    QVERIFY(h.SetPackage("com.x.gone"));
    h.tools.ClearCalls();
    h.tools.On("adb", c.first).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
    QVERIFY(h.ClickAndWait(c.button));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});  // no warning: there is nothing to remove
    QCOMPARE(boxes[0].text, std::string(c.box_text));
    QCOMPARE(boxes[0].title, std::string(c.box_title));
    // Only the first uninstall and the pm path check run; no removal is tried.
    QCOMPARE(h.Adb(), (std::vector<Args>{c.first, pm_path}));
    QCOMPARE(h.ui.CallsOf(UiCallKind::kShowTrayNotice).size(), c.notices);
  }
}

void AppPageTest::ExtractKeepsWhatTheFolderHoldsAndNamesTheNewFile() {
  Harness h;
  bw::testing::TempDir out;
  const std::string folder = out.path();
  QVERIFY(bw::testing::WriteTextFile(out.File("base.apk"), "earlier base"));
  QVERIFY(bw::testing::WriteTextFile(out.File("com.x.y.apk"), "earlier copy"));
  const std::string device_dir = "/data/app/~~k==/com.x.y-1==/";
  // pm lists the split first and base.apk second; the pull below must still take base.apk.
  h.tools.On("adb", Shell({"pm", "path", "com.x.y"}))
      .Prints("package:" + device_dir + "split_config.arm64_v8a.apk\npackage:" + device_dir + "base.apk\n");
  QVERIFY(h.SetPackage("com.x.y"));
  // The pull rule writes "PK-bytes" to {arg:4}, the fifth argument. That is the local target the
  // page names, so the fake writes where the page asked.
  h.tools.ClearCalls();
  // adb writes where it is told: the last argument.
  h.tools.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", "PK-bytes").Prints("1 file pulled.\n");

  // An empty folder is a cancelled chooser.
  h.ui.ChooseFolderNext("");
  QVERIFY(h.ClickAndWait("按钮_提取安装包"));
  // The pm path check runs before the folder is asked for, so a cancel still leaves that one call
  // and no pull.
  QCOMPARE(h.Adb(), std::vector<Args>{Shell({"pm", "path", "com.x.y"})});  // cancelled: no pull
  QVERIFY(h.Boxes().empty());

  // com.x.y.apk is already taken, so the first save is "(2)" and the next "(3)". The base.apk in
  // the folder plays no part in the name.
  for (const char* saved : {"com.x.y (2).apk", "com.x.y (3).apk"}) {
    h.ui.ClearCalls();
    h.ui.ChooseFolderNext(folder);
    QVERIFY(h.ClickAndWait("按钮_提取安装包"));
    QCOMPARE(h.ui.CallsOf(UiCallKind::kChooseFolder).back().text, std::string("请选择保存目录："));
    const Args pull = h.Adb().back();
    // Five arguments. The fifth, the local target, is left out of the comparison; the resulting
    // file names are checked through the folder's contents below.
    QCOMPARE(pull.size(), size_t{5});
    QCOMPARE(Args(pull.begin(), pull.begin() + 4), (Args{"-s", "X1", "pull", device_dir + "base.apk"}));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("提示"));
    QCOMPARE(boxes[0].text, "安装包已保存到：\n" + out.File(saved));
  }
  // The earlier files keep their bytes, and both new files hold what the pull wrote.
  QCOMPARE(FolderContents(folder), (std::map<std::string, std::string>{{"base.apk", "earlier base"},
                                                                       {"com.x.y.apk", "earlier copy"},
                                                                       {"com.x.y (2).apk", "PK-bytes"},
                                                                       {"com.x.y (3).apk", "PK-bytes"}}));
}

void AppPageTest::ExtractReportsAFailedPullAndLeavesNoTemporaryFile() {
  Harness h;
  bw::testing::TempDir out;
  const std::string folder = out.path();
  h.tools.On("adb", Shell({"pm", "path", "com.x.y"})).Prints("package:/data/app/com.x.y-1/base.apk\n");
  QVERIFY(h.SetPackage("com.x.y"));
  const std::string failure = "adb: error: failed to copy '/data/app/com.x.y-1/base.apk': device offline\n";
  // adb got part of the file before it broke off.
  h.tools.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", "PK-half").PrintsToStderr(failure).Exits(1);
  // The pull writes half a file, prints the failure on stderr and exits 1.
  h.ui.ChooseFolderNext(folder);
  QVERIFY(h.ClickAndWait("按钮_提取安装包"));
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].title, std::string("错误"));
  QCOMPARE(boxes[0].text, "提取失败，ADB返回错误日志：\n" + failure);
  // Empty: the part-written file is gone after the failure.
  QVERIFY(FolderContents(folder).empty());

  // Not installed: nothing to save, so no folder is asked for.
  h.ui.ClearCalls();
  // The not-installed answer is known before a folder is asked for, so no chooser opens.
  h.tools.On("adb", Shell({"pm", "path", "com.x.gone"})).Exits(1);
  QVERIFY(h.SetPackage("com.x.gone"));
  QVERIFY(h.ClickAndWait("按钮_提取安装包"));
  QCOMPARE(h.Boxes().size(), size_t{1});
  QCOMPARE(h.Boxes()[0].text, std::string("该应用未安装！"));
  QVERIFY(h.ui.CallsOf(UiCallKind::kChooseFolder).empty());
}

void AppPageTest::CaptureFollowsTheForegroundApp() {
  Harness h;
  // Another window is listed first; the expected names come from the mCurrentFocus line. The
  // activity box must get the full class name from that line, not the short form in mFocusedApp.
  h.tools.On("adb", Shell({"dumpsys", "window"}))
      .Prints(
          "WINDOW MANAGER WINDOWS (dumpsys window windows)\n  Window #2 Window{9 u0 com.other/.Main}:\n"
          "  mCurrentFocus=Window{3b1c2e5 u0 com.example.app/com.example.app.ui.MainActivity}\n"
          "  mFocusedApp=ActivityRecord{9d2a1 u0 com.example.app/.ui.MainActivity t7}\n");
  auto* capture = h.Get<page::SlideSwitch>("滑动按钮_截取包名开关");
  auto* timer = h.window->findChild<QTimer*>(QString::fromUtf8("时钟_截取包名"));
  QVERIFY(timer != nullptr);
  auto* package_box = h.Get<QLineEdit>("编辑框_应用_包名");
  auto* activity_box = h.Get<QLineEdit>("编辑框_应用_活动名");
  const QString normal_style = package_box->styleSheet();
  QSignalSpy package_changes(package_box, &QLineEdit::textChanged);

  // Turning the switch on starts a one-second timer and restyles both boxes.
  QTest::mouseClick(capture, Qt::LeftButton);
  QVERIFY(capture->isChecked());
  QVERIFY(timer->isActive());
  QCOMPARE(timer->interval(), 1000);
  QVERIFY(package_box->styleSheet() != normal_style);
  QVERIFY(activity_box->styleSheet() != normal_style);

  // Counts the recorded adb calls equal to args.
  auto count = [&h](const Args& args) {
    size_t n = 0;
    for (const Args& call : h.Adb()) n += call == args ? 1 : 0;
    return n;
  };
  // A third tick has started only once the second one is done with its answer.
  QTRY_VERIFY_WITH_TIMEOUT(count(Shell({"dumpsys", "window"})) >= 3, kWaitMs);
  // The package is the part before the slash and the activity the part after it.
  QCOMPARE(package_box->text(), QString::fromUtf8("com.example.app"));
  QCOMPARE(activity_box->text(), QString::fromUtf8("com.example.app.ui.MainActivity"));
  // Several ticks but one text change: the same name is not set again.
  QCOMPARE(package_changes.count(), 1);
  // The one change of name starts one information lookup.
  QTRY_COMPARE_WITH_TIMEOUT(count(Shell({"pm", "path", "com.example.app"})), size_t{1}, kWaitMs);

  // Turning the switch off stops the timer, clears the activity, keeps the package name and
  // restores the style.
  QTest::mouseClick(capture, Qt::LeftButton);
  QVERIFY(!timer->isActive());
  QCOMPARE(activity_box->text(), QString());
  QCOMPARE(package_box->text(), QString::fromUtf8("com.example.app"));
  QCOMPARE(package_box->styleSheet(), normal_style);
}

void AppPageTest::NamesFromTheDeviceNeverReachTheShellUnquoted() {
  // Each focus line carries shell metacharacters in the package part.
  for (const char* focus : {"com.x;reboot/.Main", "$(id)/.Main", "com.x`id`/.Main"}) {
    Harness h;
    h.tools.On("adb", Shell({"dumpsys", "window"}))
        .Prints(std::string("  mCurrentFocus=Window{1 u0 ") + focus + "}\n");
    h.tools.ClearCalls();
    auto* package_box = h.Get<QLineEdit>("编辑框_应用_包名");
    // Calls the page directly instead of waiting for a timer tick.
    h.app_page->SetCaptureOn(true);
    h.app_page->CaptureForeground();
    // Waits until the capture has put the name into the box, then stops further ticks.
    QTRY_VERIFY_WITH_TIMEOUT(!package_box->text().isEmpty(), kWaitMs);
    h.app_page->SetCaptureOn(false);
    // The lookup of the hostile name answers without asking the device.
    QTRY_COMPARE_WITH_TIMEOUT(h.Info(), QString::fromUtf8(kEmptyInfo), kWaitMs);
    // Each button refuses the name with an error box, so two boxes in all; the second, from clear
    // data, is checked below.
    QVERIFY(h.ClickAndWait("按钮_冻结"));
    QVERIFY(h.ClickAndWait("按钮_应用_清除数据"));
    // Only dumps ran (a timer tick may have added one): neither the information lookup nor a button sent
    // the name anywhere.
    const std::vector<Args> calls = h.Adb();
    QVERIFY(!calls.empty());
    for (const Args& call : calls) QCOMPARE(call, Shell({"dumpsys", "window"}));
    QCOMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Boxes()[1].text, std::string("非法的软件包名！"));
  }
  // A valid package with a hostile activity: the activity reaches the device shell as one quoted word.
  Harness h;
  QVERIFY(h.SetPackage("com.x.y"));
  h.Get<QLineEdit>("编辑框_应用_活动名")->setText(".Main;reboot");
  h.tools.ClearCalls();
  QVERIFY(h.ClickAndWait("按钮_卸载_启动"));
  // Single quotes make "com.x.y/.Main;reboot" one word, so the device shell sees ';' inside the
  // argument instead of ending the command.
  QCOMPARE(h.Adb(), std::vector<Args>{Shell({"am", "start", "'com.x.y/.Main;reboot'"})});
}

// QTEST_MAIN creates the application object QtTest needs and runs every slot. The .moc include
// supplies the meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_MAIN(AppPageTest)
#include "app_page_test.moc"
