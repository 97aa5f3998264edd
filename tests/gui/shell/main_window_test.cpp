// The real main window on the offscreen platform, driven by control names, with the fake tool folder as
// its tools and the scripted user-interaction service answering for the user.
#include "shell/main_window.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/adb_server_start.h"
#include "core/endpoints.h"
#include "core/run_control.h"
#include "core/settings.h"
#include "device/device_list.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"
#include "shell/easing_timer.h"
#include "shell/main_window_widgets.h"

using bw::shell::MainWindow;
using bw::shell::SlideSwitch;
using bw::testing::Args;
using bw::testing::FakeToolFolder;
using bw::testing::ScriptedUserInteraction;
using bw::testing::UiCallKind;
namespace page = bw::shell;

namespace {

// Decodes literals as UTF-8 so the Chinese control names and texts compare correctly with what the
// widgets hold.
QString U(const char* text) { return QString::fromUtf8(text); }

// Opens the file in binary mode so CR LF endings reach the caller unchanged; the option-file check
// at the end of SettingHandlersRewriteTheirLine relies on this.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using Harness = bw::testing::WindowHarness;

// An argument list matches only when it is equal, element for element and in order, to one
// recorded call of that tool.
bool Called(const FakeToolFolder& tools, const std::string& tool, const Args& args) {
  for (const Args& call : tools.CallsOf(tool)) {
    if (call == args) return true;
  }
  return false;
}

// Keeps any adb call whose last argument is kill-server, whatever options come before it. A call
// such as -P 15123 kill-server is therefore counted as well.
std::vector<Args> KillServerCalls(const FakeToolFolder& tools) {
  std::vector<Args> calls;
  for (const Args& call : tools.CallsOf("adb")) {
    if (!call.empty() && call.back() == "kill-server") calls.push_back(call);
  }
  return calls;
}

// A process named adb that another program started (an adb server in a terminal): the test's own child,
// unknown to the window.
class ForeignAdb {
 public:
  // A symlink named adb points at /bin/sleep, and argv[0] is "adb", so the process shows as adb
  // while only sleeping 600 s. If the symlink or the spawn fails, pid_ stays -1, Running() returns
  // false, and the test's first check fails.
  ForeignAdb() {
    const std::string adb = dir_.File("adb");
    if (::symlink("/bin/sleep", adb.c_str()) != 0) return;
    char name[] = "adb";
    char seconds[] = "600";
    char* argv[] = {name, seconds, nullptr};
    if (::posix_spawn(&pid_, adb.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  // The process is killed and then reaped, so no zombie outlives the test.
  ~ForeignAdb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ForeignAdb(const ForeignAdb&) = delete;
  ForeignAdb& operator=(const ForeignAdb&) = delete;

  // waitpid with WNOHANG returns 0 only while the child is still alive. Once the child has exited,
  // the call reaps it and Running() returns false.
  bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  bw::testing::TempDir dir_{false};
  pid_t pid_ = -1;
};

// Output in the adb devices format: two serials, A1 and B2, both in the device state, followed by
// the blank line that ends the list.
const char kTwoDevices[] = "List of devices attached\nA1\tdevice\nB2\tdevice\n\n";

// The device list asks each device for its model, screen size and density in one run.
void AnswerProbe(FakeToolFolder& tools, const std::string& serial, const std::string& model,
                 const std::string& size, const std::string& density = "") {
  // The fake's reply has three sections split by this marker: model, physical size, then density.
  // The density section is empty when no density is given.
  const std::string sep = "@@bridgewick-probe@@\n";
  // OnExactly ties the reply to the complete argument list, probe script included, for one serial.
  tools.OnExactly("adb", {"-s", serial, "shell", bw::device::DeviceProbeScript()})
      .Prints(model + "\n" + sep + "Physical size: " + size + "\n" + sep +
              (density.empty() ? std::string() : "Physical density: " + density + "\n"));
}

void AnswerModels(FakeToolFolder& tools) {
  // Both devices get a getprop answer and a probe answer, so each listing step finds its model.
  tools.On("adb", {"-s", "A1", "shell", "getprop"}).Prints("Pixel 7\n");
  tools.On("adb", {"-s", "B2", "shell", "getprop"}).Prints("Tab S9\n");
  AnswerProbe(tools, "A1", "Pixel 7", "1080x2400", "420");
  AnswerProbe(tools, "B2", "Tab S9", "2560x1600", "320");
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void FrameHasTheNamedControlsAndPages();
  void NoDeviceReadsNoDeviceAndTools();
  void RequireDeviceTellsAndShowsTheDevicesPage();
  void DeviceComboAndToolsTitleDoubleClick();
  void SlidesToEachPageAndBack();
  void BackFromWirelessGoesToDevices();
  void BackTable();
  void DroppedFileJumpsToTheInstallTab();
  void HomePageSettingChoosesTheFirstPage();
  void BlurSwitchWritesTureAndEndsTheProgram();
  void EmptyStoreSourceIsOffical();
  void SourceSavedTwiceInOtherCaseIsStoredOnce();
  void SettingCombosShowTheSavedChoices();
  void SettingHandlersRewriteTheirLine();
  void AboutPageShowsToolVersionsAndOpensCredits();
  void HiddenPromptOnTheFiftiethClick();
  void CloseEndsOurChildrenAndExitsZero();
  void CloseEndsTheServerItStartedButNoOtherAdb();
  void WindowManagerCloseEndsAHungRefresh();
  void SessionEndTakesTheCloseSequence();
  void AnimatorOnQtTimers();
  void BusyAnimatorStillBringsThePageIntoView();
};

// Start(false) is enough for this slot: everything checked here is the window's static layout,
// plus the one start-up notice.
void MainWindowTest::FrameHasTheNamedControlsAndPages() {
  Harness h;
  h.Start(false);
  QCOMPARE(h.window->size(), QSize(800, 480));
  QVERIFY(h.window->windowFlags() & Qt::FramelessWindowHint);
  QCOMPARE(h.window->windowTitle(), U("Bridgewick [远帆版]"));
  QCOMPARE(h.Text("标签EX36"), U("V1.3.3.241027_Release"));
  QCOMPARE(h.Get<QWidget>("最小化")->size(), QSize(32, 32));
  QCOMPARE(h.Get<QWidget>("关闭")->size(), QSize(32, 32));
  QCOMPARE(h.Get<QWidget>("按钮_返回按钮")->size(), QSize(64, 32));
  QVERIFY(!h.Get<QWidget>("按钮_返回按钮")->isVisible());
  QCOMPARE(h.Get<QStackedWidget>("主选择夹")->count(), 13);
  QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->count(), 10);
  QCOMPARE(h.Get<QStackedWidget>("选择夹_设置")->count(), 4);
  QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->widget(3)->windowTitle(), U("按键"));
  auto* choices = h.Get<QListWidget>("工具选择");
  QCOMPARE(choices->count(), 7);
  QCOMPARE(choices->item(3)->text(), U("按键"));
  // Each entry leads to a tab headed as the entry reads.
  for (int row = 0; row < choices->count(); ++row) {
    QWidget* tab =
        h.Get<QStackedWidget>("选择夹_工具")->widget(choices->item(row)->data(Qt::UserRole).toInt());
    QCOMPARE(tab->findChild<QLabel*>(U("标签_工具页标题"))->text(), choices->item(row)->text());
  }
  QCOMPARE(h.Get<QListWidget>("图标列表框_设置")->count(), 4);
  QCOMPARE(h.Get<QListWidget>("图标列表框_作者名单")->count(), 8);
  const std::pair<const char*, const char*> titles[] = {
      {"标签_大标题", "Bridgewick[远帆版]"}, {"连接设备", "连接设备"},
      {"无线连接标题", "无线连接"},          {"标签_设置", "设置"},
      {"标签_检查更新_标题", "发现新版本"},  {"标签EX24", "澄岚应用商店"}};
  for (const auto& [name, text] : titles) QCOMPARE(h.Text(name), U(text));
  for (const char* tile : {"A1", "A2", "A3", "A4"}) QCOMPARE(h.Get<QWidget>(tile)->size(), QSize(328, 144));
  // Tiles are 328 wide: A1 at x 64 and A2 at x 408 leave 408 − (64 + 328) = 16 px between them.
  QCOMPARE(h.Left("A1"), 64);
  QCOMPARE(h.Left("A2"), 408);
  QVERIFY(h.window->findChild<QObject*>(U("拖放对象_拖入文件")) != nullptr);
  QVERIFY(h.window->acceptDrops());
  // The start-up notice.
  const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
  QCOMPARE(notices.size(), size_t{1});
  QCOMPARE(notices[0].notice.text, std::string("正在初始化ADB服务"));
  QCOMPARE(notices[0].notice.title, std::string("提示"));
  QCOMPARE(notices[0].notice.timeout_seconds, 10);
}

void MainWindowTest::NoDeviceReadsNoDeviceAndTools() {
  Harness h;
  h.Start();
  // The start-up notice goes once the list is there.
  QTRY_VERIFY(h.ui.CallsOf(UiCallKind::kRemoveTrayNotice).size() > 0);
  QVERIFY(!h.ui.CurrentNotice().has_value());
  QCOMPARE(h.Text("当前设备"), U("当前没有设备连接"));
  QCOMPARE(h.Text("标签_设备_所有工具"), U("工具"));
  QCOMPARE(h.Get<QListWidget>("设备列表")->count(), 0);
  QVERIFY(h.globals.Current.Get().empty());

  QTest::mouseClick(h.Get<QPushButton>("工具按钮"), Qt::LeftButton);
  QTRY_COMPARE(h.window->CurrentPage(), int{page::kToolsPage});
  QCOMPARE(h.Text("标签_设备_所有工具"), U("工具"));
  QTRY_VERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
  // The tools stack finishes its slide at x 136.
  QTRY_COMPARE(h.Left("选择夹_工具"), 136);
  QVERIFY(h.Get<QWidget>("工具选择")->isVisible());
}

void MainWindowTest::RequireDeviceTellsAndShowsTheDevicesPage() {
  Harness h;
  h.Start(false);
  // With no current device, RequireDevice returns false, shows one message box and switches to the
  // devices page, whose list area slides to x 48.
  QVERIFY(!h.window->RequireDevice());
  const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("请先连接一台设备！"));
  QCOMPARE(boxes[0].title, std::string("提示"));
  QCOMPARE(boxes[0].flags, 64u | 0x10000u);
  QCOMPARE(h.window->CurrentPage(), int{page::kDevicesPage});
  QTRY_COMPARE(h.Left("A6"), 48);

  // Once a device is current, RequireDevice returns true and shows no new box, so the count stays
  // at one.
  h.globals.Current.Set({"A1", "device", false});
  QVERIFY(h.window->RequireDevice());
  QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{1});
}

void MainWindowTest::DeviceComboAndToolsTitleDoubleClick() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kTwoDevices);
  AnswerModels(h.tools);
  h.Start(false);
  // Double-clicking the tools title refreshes and goes to the device list; the first refresh with no
  // current device takes the first entry.
  h.window->SelectPage(page::kToolsPage);
  QTest::mouseDClick(h.Get<QLabel>("标签_设备_所有工具"), Qt::LeftButton);
  QCOMPARE(h.window->CurrentPage(), int{page::kDevicesPage});
  QTRY_COMPARE(h.Get<QListWidget>("设备列表")->count(), 2);
  QTRY_COMPARE(h.Left("A6"), 48);
  QVERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
  QTRY_COMPARE(h.globals.Current.Serial(), std::string("A1"));

  // The combo's refresh button lists the devices again; choosing one makes it current.
  auto* combo = h.Get<QComboBox>("组合框_小设备选择");
  // The combo is emptied first, so a count of two can come only from the refresh button listing
  // the devices again.
  combo->clear();
  h.Get<QPushButton>("超级按钮EX5")->click();
  QTRY_COMPARE(combo->count(), 2);
  QCOMPARE(combo->currentText(), U("A1"));
  combo->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
  // is emitted by hand to reach the window's handler.
  emit combo->activated(1);
  QTRY_COMPARE(h.globals.Current.Serial(), std::string("B2"));
}

void MainWindowTest::SlidesToEachPageAndBack() {
  Harness h;
  h.Start(false);
  const std::pair<const char*, int> tiles[] = {{"设备按钮", page::kDevicesPage},
                                               {"工具按钮", page::kToolsPage},
                                               {"设置按钮", page::kSettingsPage},
                                               {"关于按钮", page::kAboutPage}};
  // The x position each page's area reaches once it has slid in; each entry pairs with the tile at
  // the same index.
  const std::pair<const char*, int> slid_in[] = {
      {"A6", 48}, {"选择夹_工具", 136}, {"选择夹_设置", 136}, {"关于界面EX", 7}};
  for (int i = 0; i < 4; ++i) {
    QTest::mouseClick(h.Get<QPushButton>(tiles[i].first), Qt::LeftButton);
    // The home tiles slide out on both sides: A1 to x −400 and A2 to x 840.
    QTRY_COMPARE(h.Left("A1"), -400);
    QTRY_COMPARE(h.Left("A2"), 840);
    QTRY_COMPARE(h.window->CurrentPage(), tiles[i].second);
    QTRY_COMPARE(h.Left(slid_in[i].first), slid_in[i].second);
    QTRY_VERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(h.Get<QWidget>("按钮_返回按钮")->graphicsEffect());
    // The back button fades in through an opacity effect, which is waited on until it reaches 1.0.
    QTRY_COMPARE(effect->opacity(), 1.0);

    QTest::mouseClick(h.Get<QPushButton>("按钮_返回按钮"), Qt::LeftButton);
    // Going back changes the page at once and hides the back button at once, so neither check
    // waits; the tiles then slide back to x 64 and x 408 over time.
    QCOMPARE(h.window->CurrentPage(), int{page::kHomePage});
    QVERIFY(!h.Get<QWidget>("按钮_返回按钮")->isVisible());
    QTRY_COMPARE(h.Left("A1"), 64);
    QTRY_COMPARE(h.Left("A4"), 408);
  }
}

void MainWindowTest::BackFromWirelessGoesToDevices() {
  Harness h;
  h.Start(false);
  QTest::mouseClick(h.Get<QPushButton>("设备按钮"), Qt::LeftButton);
  QTRY_COMPARE(h.Left("A6"), 48);
  QTest::mouseClick(h.Get<QPushButton>("无线连接按钮"), Qt::LeftButton);
  QTRY_COMPARE(h.window->CurrentPage(), int{page::kWirelessPage});
  QTRY_COMPARE(h.Left("A7"), 4);
  // Back from the wireless page leads to the devices page rather than home, so the back button
  // stays visible.
  QTest::mouseClick(h.Get<QPushButton>("按钮_返回按钮"), Qt::LeftButton);
  QCOMPARE(h.window->CurrentPage(), int{page::kDevicesPage});
  QTRY_COMPARE(h.Left("A5"), 48);
  QTRY_COMPARE(h.Left("A6"), 48);
  QVERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
}

void MainWindowTest::BackTable() {
  Harness h;
  h.Start(false);
  // The store home comes from its button on the tools page.
  h.window->SelectPage(page::kToolsPage);
  h.Get<QPushButton>("超级按钮EX17")->click();
  QCOMPARE(h.window->CurrentPage(), int{page::kStoreHomePage});
  QTRY_COMPARE(h.Left("澄岚商店缓动"), 0);
  h.window->GoBack();
  QCOMPARE(h.window->CurrentPage(), int{page::kToolsPage});

  // Each pair is a starting page and the page GoBack must lead to from it. Every pair is reached
  // by SelectPage, without going through the pages in between.
  const std::pair<int, int> table[] = {{page::kExtensionDetailsPage, page::kExtensionStorePage},
                                       {page::kExtensionStorePage, page::kToolsPage},
                                       {page::kAppListPage, page::kStoreHomePage},
                                       {page::kAppCategoriesPage, page::kStoreHomePage},
                                       {page::kAppDetailsPage, page::kStoreHomePage},
                                       {page::kUpdatePage, page::kHomePage},
                                       {page::kSettingsPage, page::kHomePage}};
  for (const auto& [from, to] : table) {
    h.window->SelectPage(from);
    h.window->GoBack();
    QCOMPARE(h.window->CurrentPage(), to);
  }
}

void MainWindowTest::DroppedFileJumpsToTheInstallTab() {
  Harness h;
  h.Start(false);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/some app.apk")});
  QDragEnterEvent enter(QPoint(400, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(h.window.get(), &enter);
  // The enter event has to be accepted, or the window would not accept the drop that follows.
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(400, 240), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(h.window.get(), &drop);
  // At once, without a slide.
  QCOMPARE(h.window->CurrentPage(), int{page::kToolsPage});
  // The drop opens tab 1 of the tools stack and row 1 of the tools list together, and puts the
  // local path, space included, into the install edit.
  QCOMPARE(h.Get<QStackedWidget>("选择夹_工具")->currentIndex(), 1);
  QCOMPARE(h.Get<QListWidget>("工具选择")->currentRow(), 1);
  QCOMPARE(h.Get<QLineEdit>("编辑框_应用_安装")->text(), U("/tmp/some app.apk"));
  QVERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
}

void MainWindowTest::HomePageSettingChoosesTheFirstPage() {
  {
    Harness h;
    // The saved value chooses the first page: 1 opens the tools page with the back button showing,
    // and 2 opens the store home.
    h.PresetOption(bw::core::kHomePageLine, "HomePage=1");
    h.Start(false);
    QCOMPARE(h.window->CurrentPage(), int{page::kToolsPage});
    QCOMPARE(h.Get<QComboBox>("组合框_默认主页")->currentIndex(), 1);
    QVERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
  }
  {
    Harness h;
    h.PresetOption(bw::core::kHomePageLine, "HomePage=2");
    h.Start(false);
    QCOMPARE(h.window->CurrentPage(), int{page::kStoreHomePage});
    QCOMPARE(h.Get<QComboBox>("组合框_默认主页")->currentIndex(), 2);
  }
  {
    Harness h;
    // 7 matches no page, so the window opens on the home page and the combo shows index 0.
    h.PresetOption(bw::core::kHomePageLine, "HomePage=7");
    h.Start(false);
    QCOMPARE(h.window->CurrentPage(), int{page::kHomePage});
    QCOMPARE(h.Get<QComboBox>("组合框_默认主页")->currentIndex(), 0);
  }
}

void MainWindowTest::BlurSwitchWritesTureAndEndsTheProgram() {
  Harness h;
  h.Start(false, /*blur_available=*/true);
  auto* blur = h.Get<SlideSwitch>("滑动按钮_设置_关闭毛玻璃");
  QVERIFY(!blur->isChecked());
  blur->click();
  const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("已修改毛玻璃配置，重启程序生效！"));
  QCOMPARE(boxes[0].title, std::string("提示"));
  QCOMPARE(h.OptionLine(1), std::string("DisableBlur=TURE"));
  QCOMPARE(h.exits, std::vector<int>{0});
  // The user starts it again by hand: the close sequence ran first.
  QVERIFY(bw::core::RunsShutDown());
  QVERIFY(!h.window->isVisible());

  // Without blur the switch starts on; turning it off writes FALSE.
  Harness off;
  // The second harness runs while the first one still exists; without blur, the switch starts on
  // and one click writes FALSE.
  off.Start(false, /*blur_available=*/false);
  auto* switched = off.Get<SlideSwitch>("滑动按钮_设置_关闭毛玻璃");
  QVERIFY(switched->isChecked());
  switched->click();
  QCOMPARE(off.OptionLine(1), std::string("DisableBlur=FALSE"));
  QCOMPARE(off.exits, std::vector<int>{0});
}

void MainWindowTest::EmptyStoreSourceIsOffical() {
  Harness h;
  h.Start(false);
  // A custom store URL is set first, so that saving an empty edit can be seen to restore the
  // site's base URL. The empty source is also not added to the history.
  h.globals.ExtensionStoreBaseUrl.Set("https://custom.example");
  h.Get<QPushButton>("按钮EX13")->click();
  QCOMPARE(h.OptionLine(6), std::string("StoreSource=Offical"));
  const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("新的下载源为：\nOffical"));
  QCOMPARE(h.globals.ExtensionStoreBaseUrl.Get(), std::string(bw::core::SiteBaseUrl));
  QVERIFY(bw::core::ReadSourceHistory(h.globals.RunDir).empty());
}

void MainWindowTest::SourceSavedTwiceInOtherCaseIsStoredOnce() {
  Harness h;
  h.Start(false);
  auto* edit = h.Get<QLineEdit>("编辑框EX6");
  edit->setText("https://mirror.example/addons");
  h.Get<QPushButton>("按钮EX13")->click();
  // The second save differs only in letter case. The history keeps just the first spelling, while
  // the option line and the global take the latest one.
  edit->setText("HTTPS://MIRROR.EXAMPLE/ADDONS");
  h.Get<QPushButton>("按钮EX13")->click();
  QCOMPARE(bw::core::ReadSourceHistory(h.globals.RunDir),
           std::vector<std::string>{"https://mirror.example/addons"});
  QCOMPARE(h.OptionLine(6), std::string("StoreSource=HTTPS://MIRROR.EXAMPLE/ADDONS"));
  QCOMPARE(h.globals.ExtensionStoreBaseUrl.Get(), std::string("HTTPS://MIRROR.EXAMPLE/ADDONS"));

  // The history is read at the next start, and choosing an entry fills the box without saving.
  h.window.reset();
  h.Start(false);
  auto* history = h.Get<QComboBox>("组合框EX3");
  QCOMPARE(history->count(), 1);
  emit history->activated(0);
  QCOMPARE(h.Get<QLineEdit>("编辑框EX6")->text(), U("https://mirror.example/addons"));
  QCOMPARE(h.OptionLine(6), std::string("StoreSource=HTTPS://MIRROR.EXAMPLE/ADDONS"));
}

void MainWindowTest::SettingCombosShowTheSavedChoices() {
  struct Case {
    std::string route;
    int aword_index;
    int route_index;
    int routes;
  };
  const std::string custom = "http://127.0.0.1:8080";
  // A route from the built-in list is selected at its own index, 2 of 3 entries. A custom URL is
  // not in the list, so it is appended as a fourth entry and selected at index 3.
  const Case cases[] = {
      {std::string(bw::core::StoreRoutes[2]), 1, 2, 3},
      {custom, 0, 3, 4},
  };
  for (const Case& c : cases) {
    Harness h;
    h.PresetOption(bw::core::kStoreRouteLine, "StoreRoute=" + c.route);
    // The saved text Rechrd selects index 1 and Hitokoto selects index 0.
    h.PresetOption(bw::core::kAWordLine, c.aword_index == 1 ? "aWord=Rechrd" : "aWord=Hitokoto");
    h.Start(false);
    auto* routes = h.Get<QComboBox>("组合框_下载源2");
    QCOMPARE(routes->count(), c.routes);
    QCOMPARE(routes->currentIndex(), c.route_index);
    QCOMPARE(routes->currentText().toStdString(), c.route);
    QCOMPARE(h.Get<QComboBox>("组合框_下载源1")->currentIndex(), c.aword_index);
  }
}

void MainWindowTest::SettingHandlersRewriteTheirLine() {
  Harness h;
  h.Start(false);
  h.Get<SlideSwitch>("滑动按钮EX2")->click();
  QCOMPARE(h.OptionLine(7), std::string("VerifyDevice=FALSE"));
  h.Get<SlideSwitch>("滑动按钮EX4")->click();
  QCOMPARE(h.OptionLine(8), std::string("1toAPK=TRUE"));
  emit h.Get<QComboBox>("组合框_下载源")->activated(1);
  QCOMPARE(h.OptionLine(3), std::string("Source=QRNTEAM"));
  emit h.Get<QComboBox>("组合框_下载源1")->activated(1);
  QCOMPARE(h.OptionLine(9), std::string("aWord=Rechrd"));
  emit h.Get<QComboBox>("组合框_下载源2")->activated(2);
  QCOMPARE(h.OptionLine(10), "StoreRoute=" + std::string(bw::core::StoreRoutes[2]));
  emit h.Get<QComboBox>("组合框_默认主页")->activated(2);
  QCOMPARE(h.OptionLine(5), std::string("HomePage=2"));

  h.Get<SlideSwitch>("滑动按钮EX1")->click();  // no handler of its own: nothing saved yet
  QCOMPARE(h.OptionLine(4), std::string("AutoConnect=NONE"));
  // With the switch on and the edit empty, saving writes WSA.
  h.Get<QPushButton>("超级按钮EX2")->click();
  QCOMPARE(h.OptionLine(4), std::string("AutoConnect=WSA"));
  h.Get<QLineEdit>("编辑框EX3")->setText("192.168.0.8:5555");
  h.Get<QPushButton>("超级按钮EX2")->click();
  QCOMPARE(h.OptionLine(4), std::string("AutoConnect=192.168.0.8:5555"));
  // The spaces are trimmed and the default port 5555 is added to a host given without one.
  h.Get<QLineEdit>("编辑框EX3")->setText(" 192.168.0.9 ");
  h.Get<QPushButton>("超级按钮EX2")->click();
  QCOMPARE(h.OptionLine(4), std::string("AutoConnect=192.168.0.9:5555"));
  h.Get<QLineEdit>("编辑框EX3")->clear();
  // The edit is emptied and the switch is turned back off, so the next save writes NONE.
  h.Get<SlideSwitch>("滑动按钮EX1")->click();
  h.Get<QPushButton>("超级按钮EX2")->click();
  QCOMPARE(h.OptionLine(4), std::string("AutoConnect=NONE"));
  QVERIFY(h.ui.CallsOf(UiCallKind::kMessageBox).empty());
  // An address the wireless page would refuse is refused here too, saying why, and the line stays.
  for (const char* wrong : {"127.0.0.1:99999", "bad host!", "192.168.0.8:0", "[::1"}) {
    h.ui.ClearCalls();
    h.ui.AnswerNext(bw::core::MsgAnswer::kOk);
    h.Get<QLineEdit>("编辑框EX3")->setText(U(wrong));
    h.Get<QPushButton>("超级按钮EX2")->click();
    QCOMPARE(h.OptionLine(4), std::string("AutoConnect=NONE"));
    const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("错误"));
    QVERIFY2(boxes[0].text.find("无效") != std::string::npos, boxes[0].text.c_str());
  }
  // No refused address ended the program.
  QVERIFY(h.exits.empty());
  // The file keeps its ten lines, each ended by CR LF.
  const std::string file = ReadFile(bw::core::OptionFilePath(h.globals.RunDir));
  // Ten newline characters in the file mean ten lines, and the file ends with CR LF.
  QCOMPARE(std::count(file.begin(), file.end(), '\n'), 10L);
  QVERIFY(file.ends_with("\r\n"));
}

void MainWindowTest::AboutPageShowsToolVersionsAndOpensCredits() {
  Harness h;
  // scrcpy is removed from the fake tool folder; the version text is then compared whole,
  // including its empty line.
  h.tools.RemoveTool("scrcpy");
  h.Start();
  QTRY_COMPARE(h.Text("标签_关于_程序版本"),
               U("V1.3.3.241027_Release\n29.0.6-debian\n\n1.36.0\n[64] 26.02 "));
  // After the versions, the adb server runs in the foreground as our child.
  QTRY_VERIFY(Called(h.tools, "adb", {"nodaemon", "server"}));

  h.window->SelectPage(page::kAboutPage);
  // List items 2 and 0 open their links in click order, and both calls are recorded.
  h.ClickItem("图标列表框_作者名单", 2);
  h.ClickItem("图标列表框_作者名单", 0);
  const auto opened = h.ui.CallsOf(UiCallKind::kOpenUrl);
  QCOMPARE(opened.size(), size_t{2});
  QCOMPARE(opened[0].text, std::string("https://github.com/Genymobile/scrcpy"));
  QCOMPARE(opened[1].text, std::string("https://www.qt.io/"));
  h.Get<QPushButton>("超级按钮_访问官网")->click();
  QCOMPARE(h.ui.CallsOf(UiCallKind::kOpenUrl).back().text, std::string(bw::core::SiteBaseUrl));
  // A double click on this button shows one more message box.
  QTest::mouseDClick(h.Get<QPushButton>("按钮EX20"), Qt::LeftButton);
  QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).back().text, std::string("这里真的什么都没有啊！"));
}

void MainWindowTest::HiddenPromptOnTheFiftiethClick() {
  Harness h;
  h.Start(false);
  h.window->SelectPage(page::kAboutPage);
  auto* name = h.Get<QLabel>("标签_关于_名字");
  // The first 49 clicks open no prompt; the fiftieth opens the input prompt.
  for (int i = 0; i < 49; ++i) QTest::mouseClick(name, Qt::LeftButton);
  QVERIFY(h.ui.CallsOf(UiCallKind::kInputText).empty());
  h.ui.InputNext("mbtw58306427");
  QTest::mouseClick(name, Qt::LeftButton);
  auto prompts = h.ui.CallsOf(UiCallKind::kInputText);
  QCOMPARE(prompts.size(), size_t{1});
  QCOMPARE(prompts[0].text, std::string("Please Input Something："));
  auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
  QCOMPARE(boxes.size(), size_t{1});
  QCOMPARE(boxes[0].text, std::string("测试"));
  // The right answer shows a message box whose flags value is 0.
  QCOMPARE(boxes[0].flags, 0u);

  // Closed without OK: the earlier answer stays and still counts.
  h.ui.CancelInputNext();
  // Fifty more clicks open the prompt a second time. The cancelled prompt keeps the earlier
  // correct answer, so a second box still appears.
  for (int i = 0; i < 50; ++i) QTest::mouseClick(name, Qt::LeftButton);
  QCOMPARE(h.ui.CallsOf(UiCallKind::kInputText).size(), size_t{2});
  QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{2});

  // A wrong answer replaces it and shows nothing.
  h.ui.InputNext("MBTW58306427");
  for (int i = 0; i < 50; ++i) QTest::mouseClick(name, Qt::LeftButton);
  QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{2});
}

void MainWindowTest::CloseEndsOurChildrenAndExitsZero() {
  Harness h;
  h.Start();
  // The foreground server and the watcher are running (the fake holds both until it is ended).
  QTRY_VERIFY(Called(h.tools, "adb", {"nodaemon", "server"}));
  QTRY_VERIFY(Called(h.tools, "adb", {"track-devices"}));
  // Closing through the title-bar button hides the window, runs the shutdown sequence and exits
  // with code 0.
  QTest::mouseClick(h.Get<QPushButton>("关闭"), Qt::LeftButton);
  QVERIFY(!h.window->isVisible());
  QVERIFY(bw::core::RunsShutDown());
  QCOMPARE(h.exits, std::vector<int>{0});
  // No call of ours started a server (the foreground one is our child): none is asked to end.
  QVERIFY(KillServerCalls(h.tools).empty());
}

void MainWindowTest::CloseEndsTheServerItStartedButNoOtherAdb() {
  // The foreign process starts before the harness, so it is already running when the window looks
  // for adb processes to end.
  ForeignAdb foreign;
  QVERIFY(foreign.Running());
  Harness h;
  // The refresh's adb found no server and started one, on the port adb reports.
  h.tools.On("adb", {"devices"})
      .PrintsToStderr("* daemon not running; starting now at tcp:15123\n* daemon started successfully\n")
      .Prints("List of devices attached\n\n");
  h.Start();
  QTRY_VERIFY(Called(h.tools, "adb", {"devices"}));
  QTRY_VERIFY(!bw::core::AdbServersStartedHere().empty());
  QTest::mouseClick(h.Get<QPushButton>("关闭"), Qt::LeftButton);
  QCOMPARE(h.exits, std::vector<int>{0});
  // Exactly one kill-server call is made, and it targets the recorded port with -P.
  QCOMPARE(KillServerCalls(h.tools), (std::vector<Args>{{"-P", "15123", "kill-server"}}));
  // An adb another program started is never signalled.
  QVERIFY(foreign.Running());
}

// The window manager's close (Alt+F4) while a refresh hangs in "adb devices", ignoring SIGTERM: the close
// sequence runs and ends the hung call.
void MainWindowTest::WindowManagerCloseEndsAHungRefresh() {
  Harness h;
  // The guard releases every held fake on any way out of the slot, including an early return from
  // a failed check, so the harness can tear down.
  auto release = qScopeGuard([&h] { h.tools.Release(); });  // a failed test must still be able to end
  bw::testing::ReadyPipe ready(h.tools.RunDir() + "/devices-ready");
  QVERIFY(ready.ok());
  // The fake ignores SIGTERM, writes its own pid to the pipe and then keeps running until ended.
  h.tools.On("adb", {"devices"}).IgnoresTerm().WritesFile(ready.path(), "{pid}").Holds();
  h.Start();
  // The "0" prefix makes an empty read parse as 0 instead of making stol throw, and the next check
  // then fails cleanly.
  const long hung = std::stol("0" + ready.Wait());
  QVERIFY(hung > 0);
  QVERIFY(h.window->windowHandle() != nullptr);
  // Closing the platform window handle follows the window manager's path rather than
  // QWidget::close.
  h.window->windowHandle()->close();
  QTRY_COMPARE_WITH_TIMEOUT(h.exits, std::vector<int>{0}, 30000);
  QVERIFY(!h.window->isVisible());
  QVERIFY(bw::core::RunsShutDown());
  // kill with signal 0 only probes for the process; it fails once the hung adb call has been
  // ended, even though that call ignored SIGTERM.
  QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(hung), 0) != 0, 30000);
}

// The end of the desktop session quits the application, which closes its windows first.
void MainWindowTest::SessionEndTakesTheCloseSequence() {
  Harness h;
  h.Start(false);
  QEvent quit(QEvent::Quit);
  // The Quit event is delivered to the application instance synchronously, as at the end of a
  // desktop session.
  QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
  QTRY_COMPARE(h.exits, std::vector<int>{0});
  QVERIFY(!h.window->isVisible());
  QVERIFY(bw::core::RunsShutDown());
}

void MainWindowTest::AnimatorOnQtTimers() {
  auto animators = bw::shell::MakePageAnimators();
  bw::core::Easing& easing = animators->At(6);
  std::vector<double> steps;
  bool done = false;
  // With an interval of 0, Start refuses and returns false.
  QVERIFY(!easing.Start(
      -800, 48, 8, [&](double v, double) { steps.push_back(v); }, {}, 0, 180));
  QVERIFY(easing.Start(
      -800, 48, 8, [&](double v, double) { steps.push_back(v); }, [&] { done = true; }, 10, 180));
  QCOMPARE(easing.GetInterval(), 10);
  QVERIFY(easing.GetTimerId() != 0);
  // Start refuses while this animator is running, so the -1 step is never recorded.
  QVERIFY(!easing.Start(0, 1, 1, [&](double, double) { steps.push_back(-1); }));
  QTRY_VERIFY(done);
  // The run takes 18 steps and lands exactly on the target 48. When it finishes, the interval and
  // the timer id are both reset to 0.
  QCOMPARE(steps.size(), size_t{18});
  QCOMPARE(steps.back(), 48.0);
  QCOMPARE(easing.GetInterval(), 0);
  QCOMPARE(easing.GetTimerId(), 0);
  // A 1 ms period still takes 18 ticks.
  steps.clear();
  done = false;
  QVERIFY(easing.Start(
      -800, 0, 8, [&](double v, double) { steps.push_back(v); }, [&] { done = true; }, 1, 180));
  QTRY_VERIFY(done);
  QCOMPARE(steps.size(), size_t{18});
}

void MainWindowTest::BusyAnimatorStillBringsThePageIntoView() {
  Harness h;
  h.Start(false);
  // A long animation keeps the first-stage animator busy when the devices slide wants it.
  QVERIFY(
      h.window->animators().At(bw::core::PageAnimators::kSlideFirstStage).Start(0, 1, 1, {}, {}, 10, 60000));
  QTest::mouseClick(h.Get<QPushButton>("设备按钮"), Qt::LeftButton);
  QTRY_COMPARE(h.window->CurrentPage(), int{page::kDevicesPage});
  QTRY_COMPARE(h.Left("A5"), 48);
  QTRY_COMPARE(h.Left("A6"), 48);
  QTRY_VERIFY(h.Get<QWidget>("按钮_返回按钮")->isVisible());
}

// QTEST_MAIN creates the application and runs each slot in order. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
