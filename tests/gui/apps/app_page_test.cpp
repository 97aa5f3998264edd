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
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/badging_dump.h"
#include "core/command_runner.h"
#include "core/device_quote.h"
#include "shell/main_window_widgets.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/apk_builder.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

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

const char kEmptyInfo[] =
    "应用名：\n包名：\n软件版本：()\n最低兼容：(Android ?)\n最优支持：(Android ?)\n架构：32位";

struct Harness : bw::testing::WindowHarness {
  bw::apps::ui::AppPage* app_page = nullptr;

  explicit Harness(const std::string& serial = "X1") {
    if (!serial.empty()) globals.Current.Set({serial, "device", false});
    Start(false);
    app_page = window->findChild<bw::apps::ui::AppPage*>(QString::fromUtf8("应用页"));
    if (app_page == nullptr) qFatal("no app page");
    ShowAppTab();
    ui.ClearCalls();  // the start-up notice
  }

  void ShowAppTab() {
    window->SelectPage(page::kToolsPage);
    window->SelectToolsTab(1);
  }

  void Click(const char* button) {
    ShowAppTab();
    QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton);
  }
  void SetPackage(const std::string& name) { Get<QLineEdit>("编辑框_应用_包名")->setText(U(name)); }
  QString Info() const { return Get<QPlainTextEdit>("编辑框_应用_应用信息")->toPlainText(); }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  std::vector<Args> Adb() const { return tools.CallsOf("adb"); }
};

Args Shell(std::vector<std::string> words) {
  Args args = {"-s", "X1", "shell"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

std::string BuildApk(const bw::testing::TempDir& dir, const bw::testing::ApkSpec& recipe,
                     const std::string& name) {
  std::string error;
  const std::string path = dir.File(name);
  if (!bw::testing::BuildApk(recipe, path, &error)) qFatal("cannot build %s: %s", name.c_str(), error.c_str());
  return path;
}

}  // namespace

class AppPageTest : public QObject {
  Q_OBJECT

 private slots:
  void ChosenApkShowsItsSixLines();
  void TextFileNamedApkIsInvalid();
  void DroppedFileShowsItsInformation();
  void InstalledSplitPackageShowsTheBaseFileLabel();
  void SlowOlderLookupDoesNotOverwriteANewerOne();
  void GuardedButtonsWithoutDeviceShowTheGuardAndTheDevicesPage();
  void NameWithoutDotRunsNothing();
  void ClearDataWithoutDeviceStillRuns();
  void LaunchWithRelativeActivity();
  void SimpleOperationsReportByTheToolsAnswer();
  void FreezeSendsBothCommandsAndJudgesTheNewState();
  void UninstallTable();
  void RefusedUninstallWarnsThenRemovesForTheUser();
  void ExtractPullsTheBaseFileUnderThePackageName();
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
  const std::string apk = BuildApk(dir, recipe, "中文 包.apk");
  h.ui.ChooseFileNext(apk);
  h.Click("按钮_应用_上传文件");
  const auto dialogs = h.ui.CallsOf(UiCallKind::kChooseOpenFile);
  QCOMPARE(dialogs.size(), size_t{1});
  QCOMPARE(dialogs[0].title, std::string("请选择APK文件："));
  QCOMPARE(dialogs[0].filter, std::string("Android 软件程序包(*.apk)|*.apk"));
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_安装")->text(), U(apk));
  QCOMPARE(h.Info(),
           U("应用名：测试应用😀\n包名：com.example.zh\n软件版本：1.2.3(123)\n最低兼容：21(Android 5.0)\n"
             "最优支持：36(Android ?)\n架构：64位/32位"));
  QCOMPARE(h.tools.CallsOf("aapt").back(), (Args{"dump", "badging", apk}));

  // A cancelled chooser leaves box and information alone.
  h.ui.ChooseFileNext("");
  h.Click("按钮_应用_上传文件");
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_安装")->text(), U(apk));
  QCOMPARE(h.tools.CallsOf("aapt").size(), size_t{1});
}

void AppPageTest::TextFileNamedApkIsInvalid() {
  Harness h;
  bw::testing::TempDir dir;
  QVERIFY(bw::testing::BuildNotAnApk(dir.File("fake.apk")));
  h.Get<QLineEdit>("编辑框_应用_安装")->setText(U(dir.File("fake.apk")));
  QCOMPARE(h.Info(), QString::fromUtf8("非法的APK程序"));
  h.Get<QLineEdit>("编辑框_应用_安装")->setText(U(dir.File("missing.apk")));
  QCOMPARE(h.Info(), QString::fromUtf8("非法的APK程序"));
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
  h.window->OnFileDropped(U(apk));
  QCOMPARE(h.window->CurrentPage(), int{page::kToolsPage});
  QVERIFY(h.Info().startsWith(QString::fromUtf8("应用名：Drop\n包名：com.example.demo\n")));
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
  const std::string folder = "/data/app/~~w==/com.example.split-2==/";
  h.tools.On("adb", Shell({"pm", "path", "com.example.split"}))
      .Prints("package:" + folder + "base.apk\r\npackage:" + folder + "split_config.de.apk\r\n");
  // The device's aapt answers what the real aapt says about each file.
  for (const auto& [device_file, local_file] :
       {std::pair{folder + "base.apk", base}, std::pair{folder + "split_config.de.apk", split}}) {
    h.tools
        .On("adb",
            Shell({"/data/local/tmp/aapt", "d", "badging", bw::core::QuoteForDeviceShell(device_file)}))
        .Prints(bw::apps::DumpLocalBadging(bw::core::DefaultRunner(), "/usr/bin/", local_file));
  }
  h.SetPackage("com.example.split");
  QCOMPARE(h.Info(),
           QString::fromUtf8("应用名：分包应用\n包名：com.example.split\n软件版本：1.0(1)\n"
                             "最低兼容：21(Android 5.0)\n最优支持：29(Android 10)\n架构：x86/x86_64"));

  // Not installed: pm names nothing, the six lines stay empty and no message is raised.
  h.SetPackage("com.example.absent");
  QCOMPARE(h.Info(), QString::fromUtf8(kEmptyInfo));
  QVERIFY(h.Boxes().empty());
}

void AppPageTest::SlowOlderLookupDoesNotOverwriteANewerOne() {
  Harness h;
  // As in the program: while a tool runs on the UI thread, the UI keeps handling events.
  bw::core::SetUiEventHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
  h.tools.On("aapt", {"dump", "badging", "/slow.apk"})
      .Sleeps(600)
      .Prints("package: name='com.old.one' versionCode='1' versionName='1'\n");
  h.tools.On("aapt", {"dump", "badging", "/fast.apk"})
      .Prints("package: name='com.new.one' versionCode='2' versionName='2'\n");
  auto* box = h.Get<QLineEdit>("编辑框_应用_安装");
  QTimer::singleShot(150, box, [box] { box->setText("/fast.apk"); });
  box->setText("/slow.apk");
  bw::core::SetUiEventHook({});
  QCOMPARE(h.tools.CallsOf("aapt").size(), size_t{2});
  QVERIFY2(h.Info().contains("com.new.one"), qPrintable(h.Info()));
}

void AppPageTest::GuardedButtonsWithoutDeviceShowTheGuardAndTheDevicesPage() {
  Harness h("");
  h.SetPackage("com.example.app");
  h.tools.ClearCalls();
  for (const char* button : {"按钮_提取安装包", "按钮_卸载", "按钮_卸载_保留数据", "按钮_冻结", "按钮_解冻",
                             "按钮_应用_强行停止", "按钮_卸载_启动"}) {
    h.ui.ClearCalls();
    h.Click(button);
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("请先连接一台设备！"));
    QCOMPARE(boxes[0].title, std::string("提示"));
    QTRY_COMPARE(h.window->CurrentPage(), int{page::kDevicesPage});
    QVERIFY2(h.Adb().empty(), button);
  }
}

void AppPageTest::NameWithoutDotRunsNothing() {
  Harness h;
  h.SetPackage("com");
  h.tools.ClearCalls();
  for (const char* button : {"按钮_提取安装包", "按钮_卸载", "按钮_卸载_保留数据", "按钮_冻结", "按钮_解冻",
                             "按钮_应用_强行停止", "按钮_应用_清除数据", "按钮_卸载_启动"}) {
    h.ui.ClearCalls();
    h.Click(button);
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("非法的软件包名！"));
    QCOMPARE(boxes[0].title, std::string("错误"));
    QCOMPARE(boxes[0].flags & mb::kIconMask, mb::kIconError);
  }
  QVERIFY(h.Adb().empty());
  QVERIFY(h.ui.CallsOf(UiCallKind::kChooseFolder).empty());
}

void AppPageTest::ClearDataWithoutDeviceStillRuns() {
  Harness h("");
  h.SetPackage("com.example.app");
  h.tools.ClearCalls();
  h.tools.On("adb", {"-s", "", "shell", "pm", "clear", "com.example.app"}).Prints("Success\n").Times(1);
  h.Click("按钮_应用_清除数据");
  QCOMPARE(h.Adb(), (std::vector<Args>{{"-s", "", "shell", "pm", "clear", "com.example.app"}}));
  QCOMPARE(h.Boxes().at(0).text, std::string("执行成功！"));
  QCOMPARE(h.Boxes().at(0).title, std::string("提示"));
  QCOMPARE(h.window->CurrentPage(), int{page::kToolsPage});

  // Without the rule adb answers as it does with no device: that is no success.
  h.ui.ClearCalls();
  h.Click("按钮_应用_清除数据");
  const auto boxes = h.Boxes();
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].title, std::string("错误"));
  QVERIFY(boxes[0].text.find("error:") != std::string::npos);
}

void AppPageTest::LaunchWithRelativeActivity() {
  Harness h;
  h.SetPackage("com.example.app");
  h.Get<QLineEdit>("编辑框_应用_活动名")->setText(".MainActivity");
  h.tools.ClearCalls();
  h.tools.On("adb", Shell({"am", "start"}))
      .Prints("Starting: Intent { cmp=com.example.app/.MainActivity }\n");
  h.Click("按钮_卸载_启动");
  QCOMPARE(h.Adb(), (std::vector<Args>{Shell({"am", "start", "com.example.app/.MainActivity"})}));
  QCOMPARE(h.Boxes().at(0).text, std::string("启动成功！"));

  h.ui.ClearCalls();
  h.Get<QLineEdit>("编辑框_应用_活动名")->setText(".Nope");
  h.tools.On("adb", Shell({"am", "start"}))
      .Prints("Starting: Intent { cmp=com.example.app/.Nope }\n")
      .PrintsToStderr(
          "Error type 3\nError: Activity class {com.example.app/com.example.app.Nope} does not exist.\n");
  h.Click("按钮_卸载_启动");
  QCOMPARE(h.Boxes().at(0).title, std::string("错误"));
  QVERIFY(h.Boxes().at(0).text.find("does not exist.") != std::string::npos);
}

void AppPageTest::SimpleOperationsReportByTheToolsAnswer() {
  struct Case {
    const char* button;
    std::vector<std::string> words;
    const char* answer;
    const char* want;  // the information box's text, or "" for an error box
  };
  const Case cases[] = {
      {"按钮_解冻", {"pm", "enable", "com.x.y"}, "Package com.x.y new state: enabled\n", "解冻成功！"},
      {"按钮_解冻",
       {"pm", "enable", "com.x.y"},
       "Exception occurred while executing 'enable':\njava.lang.IllegalArgumentException: Unknown package: "
       "com.x.y\n",
       ""},
      {"按钮_应用_强行停止", {"am", "force-stop", "com.x.y"}, "", "停止成功！"},
      {"按钮_应用_强行停止", {"am", "force-stop", "com.x.y"}, "error: device 'X1' not found\n", ""},
      {"按钮_应用_清除数据", {"pm", "clear", "com.x.y"}, "Success\n", "执行成功！"},
      {"按钮_应用_清除数据", {"pm", "clear", "com.x.y"}, "Failed\n", ""},
  };
  for (const Case& c : cases) {
    Harness h;
    h.SetPackage("com.x.y");
    h.tools.ClearCalls();
    h.tools.On("adb", Shell(c.words)).Prints(c.answer);
    h.Click(c.button);
    QCOMPARE(h.Adb(), std::vector<Args>{Shell(c.words)});
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    if (std::string(c.want).empty()) {
      QCOMPARE(boxes[0].title, std::string("错误"));
      QCOMPARE(boxes[0].flags & mb::kIconMask, mb::kIconError);
      QVERIFY2(boxes[0].text.find(c.answer) != std::string::npos, boxes[0].text.c_str());
    } else {
      QCOMPARE(boxes[0].text, std::string(c.want));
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
    Harness h;
    h.SetPackage("com.x.y");
    h.tools.ClearCalls();
    h.tools.On("adb", Shell({"pm", "disable", "com.x.y"})).Prints(refused);
    h.tools.On("adb", Shell({"pm", "disable-user", "com.x.y"}))
        .Prints("Package com.x.y new state: disabled-user\n");
    h.Click("按钮_冻结");
    QCOMPARE(h.Adb(), (std::vector<Args>{Shell({"pm", "disable", "com.x.y"}),
                                         Shell({"pm", "disable-user", "com.x.y"})}));
    QCOMPARE(h.Boxes().at(0).text, std::string("冻结成功！"));
  }
  {
    Harness h;
    h.SetPackage("com.x.y");
    h.tools.On("adb", Shell({"pm", "disable", "com.x.y"})).Prints(refused);
    h.tools.On("adb", Shell({"pm", "disable-user", "com.x.y"}))
        .Prints("Error: java.lang.IllegalArgumentException: Unknown package: com.x.y\n");
    h.Click("按钮_冻结");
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
  const Case cases[] = {
      {"按钮_卸载", {"-s", "X1", "uninstall", "com.x.y"}, "Success\n", "已卸载应用 com.x.y"},
      {"按钮_卸载_保留数据", Shell({"pm", "uninstall", "-k", "com.x.y"}), "Success\n",
       "已保留数据卸载应用 com.x.y"},
      {"按钮_卸载", {"-s", "X1", "uninstall", "com.x.y"}, "error: device 'X1' not found\n", ""},
  };
  for (const Case& c : cases) {
    Harness h;
    h.SetPackage("com.x.y");
    h.tools.ClearCalls();
    h.tools.On("adb", c.command).Prints(c.answer);
    h.Click(c.button);
    QCOMPARE(h.Adb(), std::vector<Args>{c.command});
    if (std::string(c.notice).empty()) {
      QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());
      QCOMPARE(h.Boxes().at(0).title, std::string("错误"));
      QVERIFY(h.Boxes().at(0).text.find(c.answer) != std::string::npos);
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
    const char* notice;
  };
  const Case cases[] = {
      {"按钮_卸载", {"-s", "X1", "uninstall", "com.android.chrome"}, "已卸载系统应用 com.android.chrome"},
      {"按钮_卸载_保留数据", Shell({"pm", "uninstall", "-k", "com.android.chrome"}),
       "已保留数据卸载系统应用 com.android.chrome"},
  };
  const Args removal = Shell({"pm", "uninstall", "-k", "--user", "0", "com.android.chrome"});
  for (const Case& c : cases) {
    Harness h;
    h.SetPackage("com.android.chrome");
    h.tools.ClearCalls();
    h.tools.On("adb", c.first).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
    h.tools.On("adb", removal).Prints("Success\n");

    h.ui.AnswerNext(MsgAnswer::kCancel);
    h.Click(c.button);
    auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("该应用为系统应用，请谨慎卸载，否则可能会使手机变砖！是否继续？"));
    QCOMPARE(boxes[0].title, std::string("警告"));
    QCOMPARE(boxes[0].flags, mb::kIconWarning | mb::kOkCancel);
    QCOMPARE(h.Adb(), std::vector<Args>{c.first});
    QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());

    h.ui.AnswerNext(MsgAnswer::kOk);
    h.Click(c.button);
    QCOMPARE(h.Adb(), (std::vector<Args>{c.first, c.first, removal}));
    QCOMPARE(h.ui.CurrentNotice()->text, std::string(c.notice));

    // The removal refused too (not installed for this user): its own answer is shown, no notice.
    h.tools.On("adb", removal).Prints("Failure [not installed for 0]\n");
    h.ui.ClearCalls();
    h.ui.AnswerNext(MsgAnswer::kOk);
    h.Click(c.button);
    boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{2});
    QCOMPARE(boxes[1].title, std::string("错误"));
    QVERIFY(boxes[1].text.find("Failure [not installed for 0]") != std::string::npos);
    QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());
  }
}

void AppPageTest::ExtractPullsTheBaseFileUnderThePackageName() {
  Harness h;
  bw::testing::TempDir out;
  const std::string folder = out.path();
  const std::string device_dir = "/data/app/~~k==/com.x.y-1==/";
  h.SetPackage("com.x.y");
  h.tools.ClearCalls();
  h.tools.On("adb", Shell({"pm", "path", "com.x.y"}))
      .Prints("package:" + device_dir + "split_config.arm64_v8a.apk\npackage:" + device_dir + "base.apk\n");
  h.tools.On("adb", {"-s", "X1", "pull"})
      .WritesFile(folder + "/base.apk", "PK-bytes")
      .Prints("1 file pulled.\n");

  h.ui.ChooseFolderNext("");
  h.Click("按钮_提取安装包");
  QCOMPARE(h.Adb().size(), size_t{1});  // cancelled: no pull

  h.ui.ChooseFolderNext(folder);
  h.Click("按钮_提取安装包");
  QCOMPARE(h.ui.CallsOf(UiCallKind::kChooseFolder).back().text, std::string("请选择保存目录："));
  QCOMPARE(h.Adb().back(), (Args{"-s", "X1", "pull", device_dir + "base.apk", folder}));
  QVERIFY(std::filesystem::exists(folder + "/com.x.y.apk"));
  QVERIFY(!std::filesystem::exists(folder + "/base.apk"));
  QVERIFY(h.Boxes().empty());
}

void AppPageTest::CaptureFollowsTheForegroundApp() {
  Harness h;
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

  QTest::mouseClick(capture, Qt::LeftButton);
  QVERIFY(capture->isChecked());
  QVERIFY(timer->isActive());
  QCOMPARE(timer->interval(), 1000);
  QVERIFY(package_box->styleSheet() != normal_style);
  QVERIFY(activity_box->styleSheet() != normal_style);

  auto count = [&h](const Args& args) {
    size_t n = 0;
    for (const Args& call : h.Adb()) n += call == args ? 1 : 0;
    return n;
  };
  // A third tick has started only once the second one is done with its answer.
  QTRY_VERIFY_WITH_TIMEOUT(count(Shell({"dumpsys", "window"})) >= 3, 10000);
  QCOMPARE(package_box->text(), QString::fromUtf8("com.example.app"));
  QCOMPARE(activity_box->text(), QString::fromUtf8("com.example.app.ui.MainActivity"));
  QCOMPARE(package_changes.count(), 1);
  QCOMPARE(count(Shell({"pm", "path", "com.example.app"})), size_t{1});

  QTest::mouseClick(capture, Qt::LeftButton);
  QVERIFY(!timer->isActive());
  QCOMPARE(activity_box->text(), QString());
  QCOMPARE(package_box->text(), QString::fromUtf8("com.example.app"));
  QCOMPARE(package_box->styleSheet(), normal_style);
}

void AppPageTest::NamesFromTheDeviceNeverReachTheShellUnquoted() {
  for (const char* focus : {"com.x;reboot/.Main", "$(id)/.Main", "com.x`id`/.Main"}) {
    Harness h;
    h.tools.On("adb", Shell({"dumpsys", "window"}))
        .Prints(std::string("  mCurrentFocus=Window{1 u0 ") + focus + "}\n");
    h.tools.ClearCalls();
    h.app_page->SetCaptureOn(true);
    h.app_page->CaptureForeground();
    h.app_page->SetCaptureOn(false);
    QVERIFY(!h.Get<QLineEdit>("编辑框_应用_包名")->text().isEmpty());
    h.Click("按钮_冻结");
    h.Click("按钮_应用_清除数据");
    // Only the dump ran: neither the information lookup nor a button sent the name anywhere.
    QCOMPARE(h.Adb(), std::vector<Args>{Shell({"dumpsys", "window"})});
    QCOMPARE(h.Boxes().size(), size_t{2});
    QCOMPARE(h.Boxes()[1].text, std::string("非法的软件包名！"));
    QCOMPARE(h.Info(), QString::fromUtf8(kEmptyInfo));
  }
  // A valid package with a hostile activity: the activity reaches the device shell as one quoted word.
  Harness h;
  h.SetPackage("com.x.y");
  h.Get<QLineEdit>("编辑框_应用_活动名")->setText(".Main;reboot");
  h.tools.ClearCalls();
  h.Click("按钮_卸载_启动");
  QCOMPARE(h.Adb(), std::vector<Args>{Shell({"am", "start", "'com.x.y/.Main;reboot'"})});
}

QTEST_MAIN(AppPageTest)
#include "app_page_test.moc"
