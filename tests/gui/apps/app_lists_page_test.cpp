// The app-list and process tabs on the real main window (offscreen): the fake tool folder plays adb, the
// scripted service answers for the user.
#include "apps/ui/app_lists_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "apps/app_lists.h"
#include "apps/ui/process_page.h"
#include "core/files.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/temp_dir.h"
#include "shell/progress_window.h"

using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;
namespace page = bw::shell;

namespace {

// Upper bound in milliseconds for list loads, batches and signal waits.
constexpr int kWaitMs = 30000;
// Index of the app-list tab among the tools tabs; selecting it loads both lists.
constexpr int kAppListTab = 7;
// Index of the process tab among the tools tabs; selecting it loads the process list.
constexpr int kProcessTab = 9;

QString U(const std::string& text) { return QString::fromStdString(text); }

// Lines of the form package:<apk path>=<name> for com.example.app0 up to app<count-1>; e.g. count
// 2 gives app0 and app1.
std::string Listing(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "package:/data/app/~~k==/com.example.app" + n + "-Yz==/base.apk=com.example.app" + n + "\n";
  }
  return text;
}

// com.android.settings first, then sys1 to sys<count-1>, so count lines in all; a count of 0 still
// gives the settings line.
std::string SystemListing(int count) {
  std::string text = "package:com.android.settings\n";
  for (int i = 1; i < count; ++i) text += "package:com.android.sys" + std::to_string(i) + "\n";
  return text;
}

// Prefixes adb arguments with the serial of the device the harness makes current and the shell
// command.
Args Shell(std::vector<std::string> words) {
  Args args = {"-s", "X1", "shell"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

struct Harness : bw::testing::WindowHarness {
  bw::apps::ui::AppListsPage* lists = nullptr;
  bw::apps::ui::ProcessPage* processes = nullptr;

  // Makes X1 the current device and scripts two adb answers: the user-list script prints two ABI
  // lines, then sections split by @@BW-SECTION@@ with the listing in the second; the system
  // listing answers pm list packages -s. The window then starts.
  explicit Harness(int user_apps = 3, int system_apps = 5) {
    globals.Current.Set({"X1", "device", false});
    tools.On("adb", Shell({bw::apps::UserListScript(false)}))
        .Prints("arm64-v8a\narm64-v8a\n@@BW-SECTION@@\n" + Listing(user_apps) +
                "@@BW-SECTION@@\n@@BW-SECTION@@\n");
    tools.On("adb", Shell({"pm", "list", "packages", "-s"})).Prints(SystemListing(system_apps));
    Start(false);
    lists = window->findChild<bw::apps::ui::AppListsPage*>(QString::fromUtf8("应用列表页"));
    processes = window->findChild<bw::apps::ui::ProcessPage*>(QString::fromUtf8("进程页"));
    // A constructor cannot use QVERIFY, so a missing page ends the whole run.
    if (lists == nullptr || processes == nullptr) qFatal("no app-list or process page");
    // Calls made while the window started are cleared, so each test sees only its own.
    ui.ClearCalls();
  }

  QListWidget* UserList() const { return Get<QListWidget>("图标列表框_应用列表_用户"); }
  QListWidget* SystemList() const { return Get<QListWidget>("图标列表框_应用列表_系统"); }

  // Opens the app-list tab, which loads both lists, and waits until both have arrived.
  bool ShowLists() {
    // The spy exists before the tab is selected, so a ListLoaded emitted at once is not missed;
    // two signals mean both lists arrived.
    QSignalSpy loaded(lists, &bw::apps::ui::AppListsPage::ListLoaded);
    window->SelectPage(page::kToolsPage);
    window->SelectToolsTab(kAppListTab);
    return QTest::qWaitFor([&loaded] { return loaded.count() >= 2; }, kWaitMs);
  }
  void Click(const char* button) { QTest::mouseClick(Get<QPushButton>(button), Qt::LeftButton); }
  // If the batch finishes during Click itself, wait sees no new signal and times out; the count
  // check still counts that earlier signal.
  bool ClickBatchAndWait(const char* button) {
    QSignalSpy finished(lists, &bw::apps::ui::AppListsPage::BatchFinished);
    Click(button);
    return finished.wait(kWaitMs) || finished.count() > 0;
  }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  // Counts adb calls whose arguments begin with prefix element by element; a call shorter than the
  // prefix never matches.
  int CallsStartingWith(const Args& prefix) const {
    int n = 0;
    for (const Args& call : tools.CallsOf("adb")) {
      if (call.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), call.begin())) ++n;
    }
    return n;
  }
};

}  // namespace

class AppListsPageTest : public QObject {
  Q_OBJECT

 private slots:
  // 300 user and 400 system apps are all listed; without a device aapt an item's first line comes
  // from the package name, e.g. APP0 for com.example.app0 and SETTINGS for com.android.settings.
  void BothListsShowEveryPackageWithoutADeviceAapt() {
    Harness h(300, 400);
    QVERIFY(h.ShowLists());
    QCOMPARE(h.UserList()->count(), 300);
    QCOMPARE(h.UserList()->item(0)->text(), U("APP0\ncom.example.app0"));
    QCOMPARE(h.UserList()->item(299)->text(), U("APP299\ncom.example.app299"));
    QCOMPARE(h.SystemList()->count(), 400);
    QCOMPARE(h.SystemList()->item(0)->text(), U("SETTINGS\ncom.android.settings"));
    // One run per list: no root restart, no push (the tool folder has no aapt for the device), no per-app
    // call.
    QCOMPARE(h.tools.CallsOf("adb").size(), size_t{2});
    // Two adb calls in all: the user-list script and the system listing.
    QCOMPARE(h.CallsStartingWith({"-s", "X1", "root"}), 0);
  }

  // The information tab's word that the device could not be read empties both lists; its word that the device
  // is a watch shows the app tab's note. Both reach the apps area through the frame.
  void DeviceFactsFromTheInformationTabReachTheAppTabs() {
    // deviceUnreadable empties both lists; watchModeChanged shows the note label on true and hides
    // it on false.
    Harness h(3, 4);
    QVERIFY(h.ShowLists());
    QCOMPARE(h.UserList()->count(), 3);
    emit h.window->device_facts().deviceUnreadable();
    QCOMPARE(h.UserList()->count(), 0);
    QCOMPARE(h.SystemList()->count(), 0);
    auto* watch_note = h.Get<QLabel>("标签_华为模式");
    QVERIFY(watch_note->isHidden());
    emit h.window->device_facts().watchModeChanged(true);
    QVERIFY(!watch_note->isHidden());
    emit h.window->device_facts().watchModeChanged(false);
    QVERIFY(watch_note->isHidden());
  }

  void LabelsFromTheDeviceAaptReplaceTheNameLabels() {
    Harness h(3, 1);
    // Places a file named aapt under device/arm64-v8a in the tool folder, matching the ABI the
    // listing script printed, so the page pushes it and runs the label script.
    QVERIFY(bw::core::CreateDirectoryTree(h.tools.ToolDir() + "device/arm64-v8a"));
    QVERIFY(bw::testing::WriteTextFile(h.tools.ToolDir() + "device/arm64-v8a/aapt", "ELF"));
    h.tools.On("adb", {"-s", "X1", "push"}).Prints("1 file pushed, 0 skipped.\n");
    std::vector<bw::apps::InstalledPackage> wanted;
    std::string labels;
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      const std::string path = "/data/app/~~k==/com.example.app" + n + "-Yz==/base.apk";
      wanted.push_back({"com.example.app" + n, path});
      // app1 gets no label line, so it keeps its name-derived label APP1.
      if (i != 1)
        labels += "@@BW-APK@@" + path + "=com.example.app" + n + "\napplication-label:'应用 " + n + " 🎉'\n";
    }
    // An extra entry for a package not in the list, whose name holds ";reboot"; the count staying
    // at 3 shows it adds no item.
    labels += "@@BW-APK@@/data/app/x/base.apk=com.x;reboot\napplication-label:'Evil'\n";
    // The label script is scripted for exactly the three listed packages, with both flags false.
    h.tools.On("adb", Shell({bw::apps::LabelScript(wanted, false, false)})).Prints(labels);
    QVERIFY(h.ShowLists());
    QCOMPARE(h.UserList()->count(), 3);
    QCOMPARE(h.UserList()->item(0)->text(), U("应用 0 🎉\ncom.example.app0"));
    QCOMPARE(h.UserList()->item(1)->text(), U("APP1\ncom.example.app1"));  // no label: kept by its name
    QCOMPARE(h.UserList()->item(2)->text(), U("应用 2 🎉\ncom.example.app2"));
    QCOMPARE(h.CallsStartingWith({"-s", "X1", "push"}), 1);
    QCOMPARE(h.tools.CallsOf("adb").size(), size_t{4});  // listing, push, label loop, system list
  }

  // In single mode a click copies the package name, fills the package box and shows a notice; in
  // multiple mode (EX15) clicks only select, Ctrl adds to the selection, and nothing is copied.
  void SingleModeClickCopiesAndFillsThePackageBox() {
    Harness h;
    QVERIFY(h.ShowLists());
    h.ClickItem("图标列表框_应用列表_用户", 1);
    QCOMPARE(h.ui.Clipboard(), std::string("com.example.app1"));
    QCOMPARE(h.Get<QLineEdit>("编辑框_应用_包名")->text(), U("com.example.app1"));
    QVERIFY(h.Get<QLineEdit>("编辑框_应用_包名")->isVisible());
    QVERIFY(h.ui.CurrentNotice().has_value());
    QCOMPARE(h.ui.CurrentNotice()->text, std::string("已复制到剪贴板！"));

    // Multiple mode: a click only selects.
    h.window->SelectToolsTab(kAppListTab);
    h.Click("按钮EX15");
    QCOMPARE(h.Get<QPushButton>("按钮EX15")->text(), U("取消"));
    QCOMPARE(h.ui.CurrentNotice()->text, std::string("按住Ctrl+鼠标左键以多选！"));
    h.ui.ClearCalls();
    h.ClickItem("图标列表框_应用列表_用户", 2);
    QTest::mouseClick(h.UserList()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      h.UserList()->visualItemRect(h.UserList()->item(0)).center());
    QVERIFY(h.ui.CallsOf(UiCallKind::kSetClipboardText).empty());
    QCOMPARE(h.Get<QLineEdit>("编辑框_应用_包名")->text(), U("com.example.app1"));
    QVERIFY(h.UserList()->item(0)->isSelected());
    QVERIFY(h.UserList()->item(2)->isSelected());
    QVERIFY(!h.UserList()->item(1)->isSelected());
    h.Click("按钮EX15");
    QCOMPARE(h.Get<QPushButton>("按钮EX15")->text(), U("多选"));
  }

  // EX23 selects every system item and EX22 every user item; a second EX23 clears only the system
  // list and sets its caption back.
  void SelectAllFlagsEveryItemOfItsOwnList() {
    Harness h(3, 12);
    QVERIFY(h.ShowLists());
    h.Click("按钮EX23");
    QCOMPARE(h.SystemList()->selectedItems().size(), 12);
    QCOMPARE(h.UserList()->selectedItems().size(), 0);
    QCOMPARE(h.Get<QPushButton>("按钮EX23")->text(), U("取消"));
    h.Click("按钮EX22");
    QCOMPARE(h.UserList()->selectedItems().size(), 3);
    h.Click("按钮EX23");
    QCOMPARE(h.SystemList()->selectedItems().size(), 0);
    QCOMPARE(h.Get<QPushButton>("按钮EX23")->text(), U("全选"));
    QCOMPARE(h.UserList()->selectedItems().size(), 3);
  }

  // pm disable is scripted to fail for every package, so each falls back to disable-user (three
  // calls), which fails again only for app1; that package's reason in the summary carries both
  // errors.
  void BatchFreezeSummaryListsTheFailingPackage() {
    Harness h;
    QVERIFY(h.ShowLists());
    h.tools.On("adb", Shell({"pm", "disable"}))
        .PrintsToStderr("Exception occurred while executing 'disable':\njava.lang.SecurityException: no\n");
    h.tools.On("adb", Shell({"pm", "disable-user"})).Prints("Package com.example new state: disabled-user\n");
    h.tools.On("adb", Shell({"pm", "disable-user", "com.example.app1"}))
        .PrintsToStderr(
            "Exception occurred while executing 'disable-user':\njava.lang.SecurityException: nope\n");
    h.Click("按钮EX22");
    QVERIFY(h.ClickBatchAndWait("按钮EX18"));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    const std::string& summary = boxes[0].text;
    QVERIFY2(summary.rfind("已冻结全部选中应用！\n成功 2 个，失败 1 个。", 0) == 0, summary.c_str());
    QVERIFY2(summary.find("com.example.app0\t成功") != std::string::npos, summary.c_str());
    QVERIFY2(summary.find("com.example.app1\t失败：Exception occurred while executing 'disable':") !=
                     std::string::npos &&
                 summary.find("SecurityException: nope") != std::string::npos,
             summary.c_str());
    QCOMPARE(h.CallsStartingWith(Shell({"pm", "disable-user"})), 3);
    // Once the batch is done, the progress window is gone or hidden.
    QVERIFY(h.window->findChild<bw::shell::ProgressWindow*>() == nullptr ||
            !h.window->findChild<bw::shell::ProgressWindow*>()->isVisible());
  }

  void BatchShowsItsProgressAndCancelEndsTheRunningCall() {
    Harness h;
    QVERIFY(h.ShowLists());
    // The held adb call writes "held" to this pipe, so the test knows the batch is inside its
    // first call before it looks at the progress window.
    bw::testing::ReadyPipe ready(h.tools.RunDir() + "/batch-ready");
    QVERIFY(ready.ok());
    h.tools.On("adb", Shell({"pm", "disable-user"})).Prints("Package x new state: disabled-user\n");
    // pm disable for app0 is tried first and never returns by itself; only the cancel ends it.
    h.tools.On("adb", Shell({"pm", "disable", "com.example.app0"})).WritesFile(ready.path(), "held").Holds();
    h.Click("按钮EX22");
    QSignalSpy finished(h.lists, &bw::apps::ui::AppListsPage::BatchFinished);
    h.Click("按钮EX18");
    QCOMPARE(ready.Wait(), std::string("held"));
    auto* progress = h.window->findChild<bw::shell::ProgressWindow*>();
    QVERIFY(progress != nullptr && progress->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(progress->findChild<QLabel*>(QString::fromUtf8("标签EX1"))->text(), U("1 / 3"),
                              kWaitMs);
    QCOMPARE(progress->findChild<QLabel*>(QString::fromUtf8("标签EX2"))->text(), U("com.example.app0"));
    // The uninstall batch button stays disabled while a batch runs.
    QVERIFY(!h.Get<QPushButton>("按钮EX17")->isEnabled());  // no second batch meanwhile
    QTest::mouseClick(progress->findChild<QPushButton*>(QString::fromUtf8("按钮_进度_取消")), Qt::LeftButton);
    // The held call is never released: only the cancel can end it.
    QVERIFY(finished.wait(kWaitMs) || finished.count() > 0);
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    const std::string& summary = boxes[0].text;
    QVERIFY2(summary.rfind("操作已取消", 0) == 0, summary.c_str());
    QVERIFY2(summary.find("com.example.app0\t已中断") != std::string::npos, summary.c_str());
    QVERIFY2(summary.find("com.example.app1\t未处理") != std::string::npos, summary.c_str());
    QVERIFY2(summary.find("com.example.app2\t未处理") != std::string::npos, summary.c_str());
    // No disable-user call ran: app0's pm disable never ended with a failure to fall back from,
    // and app1 and app2 were never reached.
    QCOMPARE(h.CallsStartingWith(Shell({"pm", "disable-user"})), 0);
    // After the cancel the batch buttons work again.
    QVERIFY(h.Get<QPushButton>("按钮EX17")->isEnabled());
  }

  // Uninstall goes through adb uninstall, not pm uninstall; app2 is refused, and pm path for it
  // answers with a /data/app path.
  void BatchUninstallSummaryListsTheFailingPackageAndReloads() {
    Harness h;
    QVERIFY(h.ShowLists());
    h.tools.On("adb", {"-s", "X1", "uninstall"}).Prints("Success\n");
    h.tools.On("adb", {"-s", "X1", "uninstall", "com.example.app2"})
        .Prints("Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]\n");
    h.tools.On("adb", Shell({"pm", "path", "com.example.app2"})).Prints("package:/data/app/x/base.apk\n");
    h.Click("按钮EX22");
    // The spy exists before the batch, so the two ListLoaded signals of the reload that follows
    // are counted.
    QSignalSpy reloaded(h.lists, &bw::apps::ui::AppListsPage::ListLoaded);
    QVERIFY(h.ClickBatchAndWait("按钮EX17"));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});  // no system-app warning: only user apps were selected
    QVERIFY2(boxes[0].text.rfind("已卸载全部选中应用！\n成功 2 个，失败 1 个。", 0) == 0,
             boxes[0].text.c_str());
    // A user app refused is no system app, whatever the package manager said.
    QVERIFY2(boxes[0].text.find("com.example.app2\t失败：Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]") !=
                 std::string::npos,
             boxes[0].text.c_str());
    QVERIFY2(boxes[0].text.find("系统应用") == std::string::npos, boxes[0].text.c_str());
    QCOMPARE(h.CallsStartingWith(Shell({"pm", "uninstall"})), 0);
    QVERIFY(QTest::qWaitFor([&reloaded] { return reloaded.count() >= 2; }, kWaitMs));
  }

  // Uninstalling selected system apps asks once with a warning; Cancel stops before any adb
  // uninstall runs.
  void BatchUninstallOfSystemAppsAsksOnceAndStopsOnCancel() {
    Harness h;
    QVERIFY(h.ShowLists());
    h.Click("按钮EX23");
    h.ui.AnswerNext(bw::core::MsgAnswer::kCancel);
    h.Click("按钮EX17");
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("警告"));
    QCOMPARE(h.CallsStartingWith({"-s", "X1", "uninstall"}), 0);
  }

  void BatchExtractSavesTheApksAndListsTheFailedPull() {
    Harness h;
    QVERIFY(h.ShowLists());
    bw::testing::TempDir out;
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      h.tools.On("adb", Shell({"pm", "path", "com.example.app" + n}))
          .Prints("package:/data/app/app" + n + "/base.apk\n");
    }
    // {arg:4} stands for the fifth argument; in -s X1 pull <source> <target> that is the target,
    // so each pull writes "apk" to the file the page asked for.
    h.tools.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", "apk");
    // app1's pull fails with an error on stderr and exit code 1.
    h.tools.On("adb", {"-s", "X1", "pull", "/data/app/app1/base.apk"})
        .PrintsToStderr("adb: error: failed to copy '/data/app/app1/base.apk': connection reset\n")
        .Exits(1);
    h.Click("按钮EX22");
    // The folder dialog answers with the temp folder; each APK is saved there as <package>.apk.
    h.ui.ChooseFolderNext(out.path());
    QVERIFY(h.ClickBatchAndWait("按钮EX19"));
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QVERIFY2(boxes[0].text.rfind("已提取全部选中应用！\n成功 2 个，失败 1 个。", 0) == 0,
             boxes[0].text.c_str());
    QVERIFY2(boxes[0].text.find("com.example.app1\t失败：adb: error: failed to copy") != std::string::npos,
             boxes[0].text.c_str());
    QVERIFY(bw::testing::ReadTextFile(out.File("com.example.app0.apk")) == "apk");
    QVERIFY(bw::testing::ReadTextFile(out.File("com.example.app2.apk")) == "apk");
  }

  // An empty answer from the folder dialog counts as cancel: one box, and neither pm path nor pull
  // is called.
  void CancelledFolderDialogExtractsNothing() {
    Harness h;
    QVERIFY(h.ShowLists());
    h.Click("按钮EX22");
    h.ui.ChooseFolderNext("");
    h.Click("按钮EX19");
    const auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("用户取消操作！"));
    QCOMPARE(boxes[0].title, std::string("错误"));
    QCOMPARE(h.CallsStartingWith({"-s", "X1", "pull"}), 0);
    QCOMPARE(h.CallsStartingWith(Shell({"pm", "path"})), 0);
  }

  void ProcessLeftClickAsksThenEndsTheAppAndRightClickShowsIt() {
    Harness h;
    // Of the five ps rows, only three processes are expected in the list.
    h.tools.On("adb", Shell({"ps -A 2>/dev/null; ps 2>/dev/null"}))
        .Prints(
            "USER           PID  PPID     VSZ    RSS WCHAN            ADDR S NAME\n"
            "root             1     0 10904740 12948 do_epoll_wait       0 S init\n"
            "u0_a123      12345   678 15240000 98765 do_epoll_wait       0 S com.example.app\n"
            "u0_a7         3333   678        1     2 0                   0 S com.x;reboot\n"
            "u10_a5        2222   678 15240000 98765 do_freezer_trap     0 S com.work.app:push\n"
            "u0_a88        4444   678 15240000 98765 do_epoll_wait       0 R "
            "com.google.android.apps.messaging:rcs\n");
    // force-stop succeeds with no output.
    h.tools.On("adb", Shell({"am", "force-stop"})).Prints("");
    QSignalSpy loaded(h.processes, &bw::apps::ui::ProcessPage::ProcessListLoaded);
    h.window->SelectPage(page::kToolsPage);
    h.window->SelectToolsTab(kProcessTab);
    QVERIFY(QTest::qWaitFor([&loaded] { return loaded.count() >= 1; }, kWaitMs));
    auto* list = h.Get<QListWidget>("图标列表框_进程列表");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), U("S com.example.app"));
    QCOMPARE(list->item(1)->text(), U("S com.work.app:push"));
    QCOMPARE(list->item(2)->text(), U("R com.google.android.apps.messaging:rcs"));
    // Every item is shown whole, inside the list, without scrolling sideways.
    for (int row = 0; row < list->count(); ++row) {
      // Each item's rectangle must fit its text plus the icon's width and lie inside the viewport.
      const QRect rect = list->visualItemRect(list->item(row));
      QVERIFY2(rect.width() >=
                   list->fontMetrics().horizontalAdvance(list->item(row)->text()) + list->iconSize().width(),
               qPrintable(list->item(row)->text()));
      QVERIFY(list->viewport()->rect().contains(rect));
    }

    // A left click names the app and its process and asks first; No ends nothing.
    h.ui.AnswerNext(bw::core::MsgAnswer::kNo);
    h.ClickItem("图标列表框_进程列表", 1);
    auto boxes = h.Boxes();
    QCOMPARE(boxes.size(), size_t{1});
    QVERIFY(boxes[0].flags & bw::core::mb::kYesNo);
    QVERIFY2(boxes[0].text.find("com.work.app ") != std::string::npos &&
                 boxes[0].text.find("com.work.app:push") != std::string::npos,
             boxes[0].text.c_str());
    QCOMPARE(h.CallsStartingWith(Shell({"am", "force-stop"})), 0);

    QSignalSpy ended(h.processes, &bw::apps::ui::ProcessPage::ProcessEnded);
    // On Yes the page ends the app with force-stop on the package name without the part after the
    // colon, then lists the processes again.
    h.ui.AnswerNext(bw::core::MsgAnswer::kYes);
    h.ClickItem("图标列表框_进程列表", 1);
    QVERIFY(ended.wait(kWaitMs) || ended.count() > 0);
    QCOMPARE(h.CallsStartingWith(Shell({"am", "force-stop", "com.work.app"})), 1);
    boxes = h.Boxes();
    // Three boxes now: the first question, the second question and the result.
    QCOMPARE(boxes.size(), size_t{3});
    QCOMPARE(boxes[2].text, std::string("已结束应用 com.work.app"));
    QVERIFY(QTest::qWaitFor([&loaded] { return loaded.count() >= 2; }, kWaitMs));  // listed again

    // The list is filled again after the reload, so the click waits for the new items.
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 3, kWaitMs);  // the new items are in place before the click
    const QPoint at = list->visualItemRect(list->item(0)).center();
    // A right click, sent as a context-menu event on the viewport, copies the package and fills
    // the package box without ending anything.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &menu);
    QCOMPARE(h.ui.Clipboard(), std::string("com.example.app"));
    QCOMPARE(h.Get<QLineEdit>("编辑框_应用_包名")->text(), U("com.example.app"));
    QCOMPARE(h.ui.CurrentNotice()->text, std::string("已复制到剪贴板！"));
    QCOMPARE(h.CallsStartingWith(Shell({"am", "force-stop"})), 1);
  }

  void SystemListShowsTheFrameworkPackage() {
    Harness h(1, 1);
    h.tools.On("adb", Shell({"pm", "list", "packages", "-s"}))
        .Prints("package:com.android.settings\npackage:android\n");
    QVERIFY(h.ShowLists());
    QCOMPARE(h.SystemList()->count(), 2);
    // The framework package android has no label before the newline, yet it is listed and can be
    // clicked to copy its name.
    QCOMPARE(h.SystemList()->item(1)->text(), U("\nandroid"));
    h.ClickItem("图标列表框_应用列表_系统", 1);
    QCOMPARE(h.ui.Clipboard(), std::string("android"));
    QCOMPARE(h.Get<QLineEdit>("编辑框_应用_包名")->text(), U("android"));
  }

  // A device that cannot be read leaves both lists empty and each says why, with adb's answer, without a
  // box (a reload after an installation is not the user's request); a load that works hides it again.
  void AFailedLoadIsTold() {
    Harness h;
    // A transport that closes (not an offline device, which would stop being current).
    h.tools.On("adb", {"-s", "X1", "shell"}).PrintsToStderr("error: closed\n").Exits(1);
    QVERIFY(h.ShowLists());
    QCOMPARE(h.UserList()->count(), 0);
    QCOMPARE(h.SystemList()->count(), 0);
    for (const char* list : {"图标列表框_应用列表_用户", "图标列表框_应用列表_系统"}) {
      // Each list has a status label named after the list with the suffix _状态, which shows the
      // failure and adb's error text.
      auto* state = h.Get<QLabel>((std::string(list) + "_状态").c_str());
      QVERIFY(state->isVisible());
      QVERIFY2(state->text().contains(U("无法读取应用列表")) && state->text().contains(U("error: closed")),
               qPrintable(state->text()));
    }
    // A failed load shows no box, only the status labels.
    QVERIFY(h.Boxes().empty());

    // Only the system listing is answered now; the user list still fails, so only the system
    // status label hides after the reload (EX20).
    h.tools.On("adb", Shell({"pm", "list", "packages", "-s"})).Prints(SystemListing(2));
    QSignalSpy loaded(h.lists, &bw::apps::ui::AppListsPage::ListLoaded);
    h.Click("超级按钮EX20");
    QVERIFY(QTest::qWaitFor([&loaded] { return loaded.count() >= 2; }, kWaitMs));
    QCOMPARE(h.SystemList()->count(), 2);
    QVERIFY(!h.Get<QLabel>("图标列表框_应用列表_系统_状态")->isVisible());
    QVERIFY(h.Get<QLabel>("图标列表框_应用列表_用户_状态")->isVisible());
  }

  // After a reload nothing is selected, and the select-all buttons say so.
  void SelectAllOffersToSelectAgainAfterAReload() {
    Harness h(3, 4);
    QVERIFY(h.ShowLists());
    h.Click("按钮EX22");
    h.Click("按钮EX23");
    QCOMPARE(h.Get<QPushButton>("按钮EX22")->text(), U("取消"));
    QSignalSpy loaded(h.lists, &bw::apps::ui::AppListsPage::ListLoaded);
    // The reload (EX20) clears the selection and sets both select-all captions back, so one click
    // selects everything again.
    h.Click("超级按钮EX20");
    QVERIFY(QTest::qWaitFor([&loaded] { return loaded.count() >= 2; }, kWaitMs));
    for (const char* button : {"按钮EX22", "按钮EX23"})
      QCOMPARE(h.Get<QPushButton>(button)->text(), U("全选"));
    QCOMPARE(h.UserList()->selectedItems().size(), 0);
    // One click selects all again, as the caption says.
    h.Click("按钮EX22");
    QCOMPARE(h.UserList()->selectedItems().size(), 3);
  }
};

// QTEST_MAIN creates the QApplication the window harness needs and runs every private slot in
// order.
QTEST_MAIN(AppListsPageTest)
#include "app_lists_page_test.moc"
