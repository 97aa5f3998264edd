// The device list controller over its own list, labels and combo (offscreen), with the fake tool folder as
// its tools and the scripted user-interaction service answering for the user. The watcher reads a real
// "adb track-devices" byte stream whose frames the test releases one by one.
#include "device/device_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/command.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "device/ui/device_list_controller.h"
#include "fixtures/gui/thread_checks.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"
#include "shell/readable_colour.h"

using bw::core::DeviceChoice;
using bw::device::EntryKind;
using bw::device::ui::DeviceListController;
using bw::testing::Args;
using bw::testing::FakeToolFolder;
using bw::testing::ScriptedUserInteraction;
using bw::testing::TempDir;
using bw::testing::UiCallKind;
namespace ui = bw::device::ui;

Q_DECLARE_METATYPE(DeviceChoice)

namespace {

QString U(const std::string& text) { return QString::fromStdString(text); }

// "adb track-devices" as adb 29 writes it: chatter on standard error when it starts the server, the first
// listing in one write, then each later frame in one write when the test releases it (Send), which it marks
// as sent once written (Sent). It then stays until the watcher ends it or the tool folder is released.
class TrackDevicesStream {
 public:
  TrackDevicesStream(FakeToolFolder& tools, const std::string& chatter,
                     const std::vector<std::string>& frames)
      : dir_(false) {
    const std::string d = dir_.path();
    bw::testing::WriteTextFile(d + "/chatter", chatter);
    for (size_t i = 0; i < frames.size(); ++i)
      bw::testing::WriteTextFile(d + "/frame" + std::to_string(i), frames[i]);
    const std::string script =
        "#!/bin/sh\n"
        "d=" +
        bw::core::ShellQuote(d) +
        "\n"
        "released=" +
        bw::core::ShellQuote(tools.ToolDir() + "release") +
        "\n"
        "cat \"$d/chatter\" >&2\n"
        "cat \"$d/frame0\"\n"
        "i=1\n"
        "while [ -e \"$d/frame$i\" ]; do\n"
        "  while [ ! -e \"$d/go$i\" ]; do\n"
        "    if [ ! -d \"$d\" ] || [ -e \"$released\" ]; then exit 0; fi\n"
        "    sleep 0.02\n"
        "  done\n"
        "  cat \"$d/frame$i\"\n"
        "  : > \"$d/sent$i\"\n"
        "  i=$((i + 1))\n"
        "done\n"
        "while [ -d \"$d\" ] && [ ! -e \"$released\" ]; do sleep 0.02; done\n";
    bw::testing::WriteTextFile(d + "/adb-track-devices", script);
    std::filesystem::permissions(d + "/adb-track-devices", std::filesystem::perms::owner_all);
    tools.On("adb", {"track-devices"}).RunsReal(d + "/adb-track-devices");
  }

  // Lets the stream write frame n (1-based, after the first listing).
  void Send(int n) const { bw::testing::WriteTextFile(dir_.path() + "/go" + std::to_string(n), ""); }
  bool Sent(int n) const { return std::filesystem::exists(dir_.path() + "/sent" + std::to_string(n)); }

 private:
  TempDir dir_;
};

const char kNoDevice[] = "List of devices attached\n\n";
const char kPhoneAndTablet[] = "List of devices attached\nA1\tdevice\nB2\tdevice\n\n";
const char kDaemonChatter[] =
    "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n";

// A controller over controls of its own, named as on the devices page, made fresh for each test.
struct Harness {
  FakeToolFolder tools;
  bw::core::Globals globals;
  ScriptedUserInteraction ui;
  bw::testing::UiThreadCheckedRunner runner;
  QWidget page;
  QListWidget* list = new QListWidget(&page);
  QLabel* current = new QLabel(&page);
  QLabel* tools_title = new QLabel(&page);
  QComboBox* combo = new QComboBox(&page);
  int devices_page_shown = 0;
  int tools_page_shown = 0;
  int info_loads = 0;
  std::unique_ptr<DeviceListController> controller;
  std::unique_ptr<QSignalSpy> refreshed;
  std::unique_ptr<QSignalSpy> changes;

  Harness() {
    bw::core::ResetRunsForTesting();  // a fault in an earlier test ended every run
    globals.RunDir = tools.RunDir();
    globals.ToolDir = tools.ToolDir();
    list->setObjectName(U("设备列表"));
    current->setObjectName(U("当前设备"));
    tools_title->setObjectName(U("标签_设备_所有工具"));
    combo->setObjectName(U("组合框_小设备选择"));
    combo->setEditable(true);  // as on the information tab: a serial may be typed
    page.resize(400, 400);
    list->setGeometry(0, 0, 400, 300);
    page.show();
    ui::DevicePageHooks hooks;
    hooks.show_devices_page = [this] { ++devices_page_shown; };
    hooks.show_tools_page = [this] { ++tools_page_shown; };
    hooks.load_device_info = [this] { ++info_loads; };
    controller = std::make_unique<DeviceListController>(
        globals, ui, runner, ui::DevicePageControls{list, current, tools_title, combo}, std::move(hooks));
    refreshed = std::make_unique<QSignalSpy>(controller.get(), &DeviceListController::Refreshed);
    changes = std::make_unique<QSignalSpy>(controller.get(), &DeviceListController::DeviceSetChanged);
  }
  ~Harness() {
    tools.Release();  // nothing held may keep a worker waiting
    controller->Shutdown();
    std::vector<std::string> faults = bw::testing::TeardownFaults(runner, nullptr);
    // A question the test did not script fails it: a default answer would hide it.
    for (const bw::testing::UiCall& call : ui.UnscriptedCalls())
      faults.push_back("unscripted dialog: " + call.title + " / " + call.text);
    bw::testing::FailForFaults(faults);
  }

  // As the program starts: the watcher and a refresh side by side.
  void Start() {
    controller->StartDeviceWatcher();
    controller->RefreshDeviceListAsync();
  }
  // Starts one refresh and waits until its result is on the page.
  void Refresh() {
    const qsizetype before = refreshed->count();
    controller->RefreshDeviceListAsync();
    QTRY_VERIFY_WITH_TIMEOUT(refreshed->count() > before, 10000);
  }
  void Click(int row) const {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  QString Text(int row) const { return list->item(row)->text(); }
  int Kind(int row) const { return list->item(row)->data(ui::kEntryKindRole).toInt(); }
  // The row shows the state's colour, or one of its hue lighter or darker, readable on the list's ground.
  bool ShowsStateColour(int row, QRgb state, const QColor& ground) const {
    const QColor shown = list->item(row)->foreground().color();
    const int hue_gap = std::abs(shown.hslHue() - QColor::fromRgba(state).hslHue());
    return std::min(hue_gap, 360 - hue_gap) <= 12 && bw::shell::ContrastRatio(shown, ground) >= 4.5;
  }
  bool ShowsStateColour(int row, QRgb state) const {
    return ShowsStateColour(row, state, list->palette().color(QPalette::Base));
  }
  DeviceChoice Current() const { return globals.Current.Get(); }
  size_t Notices() const { return ui.CallsOf(UiCallKind::kShowTrayNotice).size(); }
  size_t Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox).size(); }
  int CallsOf(const std::string& tool, const Args& args) const {
    int count = 0;
    for (const Args& call : tools.CallsOf(tool)) count += call == args ? 1 : 0;
    return count;
  }
  int TrackDevicesCalls() const { return CallsOf("adb", {"track-devices"}); }
  // A device operation as the tools pages run it: on a worker, through the program's runner.
  void RunOnDevice(const std::string& serial) {
    std::thread([this, serial] {
      runner.Run(
          bw::core::Command{tools.ToolDir() + "adb", {"-s", serial, "shell", "input", "keyevent", "26"}, {}});
    }).join();
  }
};

// The device list asks each device for its model, screen size and density in one run.
bw::testing::ToolRule AnswerProbe(FakeToolFolder& tools, const std::string& serial, const std::string& model,
                                  const std::string& size, const std::string& density = "") {
  const std::string sep = "@@bridgewick-probe@@\n";
  return tools.OnExactly("adb", {"-s", serial, "shell", bw::device::DeviceProbeScript()})
      .Prints(model + "\n" + sep + "Physical size: " + size + "\n" + sep +
              (density.empty() ? std::string() : "Physical density: " + density + "\n"));
}

void AnswerModels(FakeToolFolder& tools) {
  tools.On("adb", {"-s", "A1", "shell", "getprop"}).Prints("Pixel 7\n");
  tools.On("adb", {"-s", "B2", "shell", "getprop"}).Prints("Tab S9\n");
  tools.On("adb", {"-s", "C3", "shell", "getprop"}).Prints("Watch 4\n");
  AnswerProbe(tools, "A1", "Pixel 7", "1080x2400", "420");
  AnswerProbe(tools, "B2", "Tab S9", "2560x1600", "320");
  AnswerProbe(tools, "C3", "Watch 4", "454x454", "320");
}

}  // namespace

class DeviceListTest : public QObject {
  Q_OBJECT

 private slots:
  void NoDeviceReadsNoDeviceAndTools();
  void WatcherRefreshesOnTheFirstChange_data();
  void WatcherRefreshesOnTheFirstChange();
  void ChosenTabletStaysCurrentWhenAnotherDeviceComes();
  void ChosenDeviceLeavingClearsTheCurrentDevice();
  void ChosenTabletIsCurrentAgainWhenItComesBack();
  void SilentDeviceDoesNotHoldTheOthers();
  void ChangeDuringARefreshIsNotLost();
  void EachStateIsListedWithItsLookAndNeverQueried();
  void RequireDeviceRefusesWhatCannotAnswer_data();
  void RequireDeviceRefusesWhatCannotAnswer();
  void FastbootOnlyDevice();
  void ScreenSizesChooseTheIcons();
  void DeviceComboChoosesOnlyUsableDevices();
  void DoubleClickOpensTheTools();
  void WatcherThatLosesTheServerRaceTriesAgain();
  void WatcherStartsAgainAfterTheServerEnds();
  void ShutdownEndsTheWatcherWhileItPauses();
  void RepeatedListingRefreshesNothing();
  void UnreachableAnswerDropsTheCurrentDevice_data();
  void UnreachableAnswerDropsTheCurrentDevice();
  void ComingBackToTheFrontRefreshes();
};

void DeviceListTest::NoDeviceReadsNoDeviceAndTools() {
  Harness h;
  h.Refresh();
  QCOMPARE(h.list->count(), 0);
  QCOMPARE(h.current->text(), U("当前没有设备连接"));
  QCOMPARE(h.tools_title->text(), U("工具"));
  QVERIFY(h.Current().empty());
  // The start-up notice goes with the first list, and only then.
  QCOMPARE(h.ui.CallsOf(UiCallKind::kRemoveTrayNotice).size(), size_t{1});
  h.Refresh();
  QCOMPARE(h.ui.CallsOf(UiCallKind::kRemoveTrayNotice).size(), size_t{1});
}

void DeviceListTest::WatcherRefreshesOnTheFirstChange_data() {
  QTest::addColumn<QString>("chatter");
  QTest::newRow("server already running") << QString();
  QTest::newRow("server started by the watcher") << QString(kDaemonChatter);
}

// With a server running, adb sends the whole first listing in one write: the first attach after it is the
// second thing read, and must refresh the list.
void DeviceListTest::WatcherRefreshesOnTheFirstChange() {
  QFETCH(QString, chatter);
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kNoDevice);
  AnswerModels(h.tools);
  TrackDevicesStream stream(h.tools, chatter.toStdString(), {"0000", "000aA1\tdevice\n"});
  h.Start();
  QTRY_COMPARE(h.refreshed->count(), 1);
  QTRY_COMPARE(h.TrackDevicesCalls(), 1);
  QCOMPARE(h.list->count(), 0);

  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\n\n");
  stream.Send(1);
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 2, 10000);
  QCOMPARE(h.list->count(), 1);
  QCOMPARE(h.Text(0), U("Pixel 7→A1"));
  QCOMPARE(h.changes->count(), 1);  // the first listing was no change
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Pixel 7"));
}

void DeviceListTest::ChosenTabletStaysCurrentWhenAnotherDeviceComes() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  AnswerModels(h.tools);
  TrackDevicesStream stream(h.tools, "",
                            {"0014A1\tdevice\nB2\tdevice\n", "001eA1\tdevice\nB2\tdevice\nC3\tdevice\n"});
  h.Start();
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 1, 10000);
  QCOMPARE(h.list->count(), 2);
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));  // none was current: the first entry

  h.Click(1);
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Tab S9"));
  QCOMPARE(h.tools_title->text(), U("B2-工具"));

  // A watch is attached: the list grows, the tablet stays the device the user works with.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\nB2\tdevice\nC3\tdevice\n\n");
  const qsizetype refreshes = h.refreshed->count();
  stream.Send(1);
  QTRY_VERIFY_WITH_TIMEOUT(h.refreshed->count() > refreshes && h.list->count() == 3, 10000);
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));
  QCOMPARE(h.list->currentRow(), 1);
  QCOMPARE(h.current->text(), U("当前设备：Tab S9"));
  QCOMPARE(h.tools_title->text(), U("B2-工具"));
  QCOMPARE(h.combo->currentText(), U("B2"));
  QCOMPARE(h.Notices(), size_t{0});
}

void DeviceListTest::ChosenDeviceLeavingClearsTheCurrentDevice() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  AnswerModels(h.tools);
  TrackDevicesStream stream(h.tools, "", {"0014A1\tdevice\nB2\tdevice\n", "000aA1\tdevice\n"});
  h.Start();
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 1, 10000);
  h.Click(1);
  QCOMPARE(h.Current().serial, std::string("B2"));

  // The tablet is unplugged: no silent switch to the phone.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\n\n");
  stream.Send(1);
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 2, 10000);
  QCOMPARE(h.list->count(), 1);
  QVERIFY(h.Current().empty());
  QCOMPARE(h.list->currentRow(), -1);
  QCOMPARE(h.current->text(), U("当前设备已断开，请重新选择设备"));
  QCOMPARE(h.tools_title->text(), U("工具"));
  const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
  QCOMPARE(notices.size(), size_t{1});
  QVERIFY(notices[0].notice.text.find("B2") != std::string::npos);
  QCOMPARE(h.Boxes(), size_t{0});  // told, not stopped by a box

  // The user has chosen: the next refresh takes no other device, keeps saying so, and tells nothing more.
  h.Refresh();
  QVERIFY(h.Current().empty());
  QCOMPARE(h.list->currentRow(), -1);
  QCOMPARE(h.current->text(), U("当前设备已断开，请重新选择设备"));
  QCOMPARE(h.Notices(), size_t{1});
  // Until the user picks one.
  h.Click(0);
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Pixel 7"));
}

// The tablet the user chose is restarted: while it is away no refresh makes the phone current, listed first
// as it is; the tablet is current again once it is back in the "device" state, and the user is told.
void DeviceListTest::ChosenTabletIsCurrentAgainWhenItComesBack() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  AnswerModels(h.tools);
  TrackDevicesStream stream(h.tools, "",
                            {"0014A1\tdevice\nB2\tdevice\n", "000aA1\tdevice\n",
                             "0015A1\tdevice\nB2\toffline\n", "0014A1\tdevice\nB2\tdevice\n"});
  h.Start();
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 1, 10000);
  h.Click(1);
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));

  // Gone: no current device, whatever refreshes come.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\n\n");
  stream.Send(1);
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 2, 10000);
  QCOMPARE(h.list->count(), 1);
  QCOMPARE(h.Notices(), size_t{1});
  for (int i = 0; i < 2; ++i) {
    h.Refresh();
    QVERIFY(h.Current().empty());
    QCOMPARE(h.list->currentRow(), -1);
    QCOMPARE(h.current->text(), U("当前设备已断开，请重新选择设备"));
    QCOMPARE(h.tools_title->text(), U("工具"));
  }
  // Listed, but not usable yet: still none, and the label says its state changed.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\nB2\toffline\n\n");
  stream.Send(2);
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 5, 10000);
  QCOMPARE(h.list->count(), 2);
  QCOMPARE(h.current->text(), U("当前设备的状态已改变，请重新选择设备"));
  QVERIFY(h.Current().empty());

  // Back, the phone still listed first: the tablet is current again.
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  stream.Send(3);
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 6, 10000);
  QCOMPARE(h.current->text(), U("当前设备：Tab S9"));
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));
  QCOMPARE(h.Text(0), U("Pixel 7→A1"));
  QCOMPARE(h.list->currentRow(), 1);
  QCOMPARE(h.tools_title->text(), U("B2-工具"));
  QCOMPARE(h.combo->currentText(), U("B2"));
  const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
  QCOMPARE(notices.size(), size_t{2});  // the loss, then its return
  QVERIFY(notices[1].notice.text.find("B2") != std::string::npos);
  QCOMPARE(notices[1].notice.kind, bw::core::NoticeKind::kInformation);
}

// One device whose shell does not answer holds back only its own entry: every device is listed at once, the
// others with their models.
void DeviceListTest::SilentDeviceDoesNotHoldTheOthers() {
  Harness h;
  const std::string go = h.tools.RunDir() + "/probe may end";
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  AnswerModels(h.tools);
  // The phone's answer stays in its pipe until the test lets its shell end.
  AnswerProbe(h.tools, "A1", "Pixel 7", "1080x2400", "420").HoldsUntil(go);
  h.controller->RefreshDeviceListAsync();
  QTRY_VERIFY_WITH_TIMEOUT(h.list->count() == 2 && h.Text(1) == U("Tab S9→B2"), 10000);
  QCOMPARE(h.Text(0), U("→A1"));
  QCOMPARE(h.Kind(1), int(EntryKind::kTablet));
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：A1"));
  QCOMPARE(h.refreshed->count(), 0);  // the held probe is still running
  h.Click(1);
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));

  // The held device answers in the end: its entry is completed, the user's choice stands.
  QVERIFY(bw::testing::WriteTextFile(go, ""));
  QTRY_COMPARE_WITH_TIMEOUT(h.refreshed->count(), 1, 10000);
  QCOMPARE(h.Text(0), U("Pixel 7→A1"));
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Tab S9"));
}

void DeviceListTest::ChangeDuringARefreshIsNotLost() {
  Harness h;
  const std::string go = h.tools.RunDir() + "/listing may end";
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  // The first listing still sees one device and is held until the test lets it end.
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\n\n").HoldsUntil(go).Times(1);
  AnswerModels(h.tools);
  TrackDevicesStream stream(h.tools, "", {"0000", "0014A1\tdevice\nB2\tdevice\n"});
  h.Start();
  QTRY_VERIFY(!h.tools.CallsOf("adb").empty() && h.TrackDevicesCalls() == 1);
  QTRY_VERIFY(h.globals.DeviceRefreshBusy.load());
  stream.Send(1);
  QTRY_COMPARE(h.changes->count(), 1);
  QVERIFY(h.globals.DeviceRefreshBusy.load());  // the change came while the held listing ran
  QVERIFY(bw::testing::WriteTextFile(go, ""));
  QTRY_COMPARE_WITH_TIMEOUT(h.list->count(), 2, 10000);
}

// Only a device in the "device" state is asked for its model and size; the others show their state and
// what the user can do about it.
void DeviceListTest::EachStateIsListedWithItsLookAndNeverQueried() {
  Harness h;
  h.tools.On("adb", {"devices"})
      .Prints(
          "List of devices attached\n"
          "C3\tunauthorized\n"
          "B2\toffline\n"
          "D4\tno permissions (missing udev rules? user is in the plugdev group)\n"
          "E5\trecovery\n"
          "A1\tdevice\n"
          "\n");
  AnswerModels(h.tools);
  // What adb really answers for a device that has not allowed this computer.
  for (const char* serial : {"C3", "B2", "D4", "E5"}) {
    h.tools.On("adb", {"-s", serial})
        .PrintsToStderr("error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n")
        .Exits(1);
  }
  h.Refresh();
  QCOMPARE(h.list->count(), 5);
  const struct {
    const char* text;
    EntryKind kind;
    QRgb colour;
  } rows[] = {{"[未授权]→C3", EntryKind::kUnauthorized, 0xFFE67700u},
              {"[设备离线]→B2\t", EntryKind::kOffline, 0xFFD50000u},
              {"[无权限]→D4", EntryKind::kNoPermissions, 0xFFD50000u},
              {"[Recovery]→E5", EntryKind::kSpecialMode, 0xFF1971C2u},
              {"Pixel 7→A1", EntryKind::kPhone, 0}};
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(h.Text(i), U(rows[i].text));
    QCOMPARE(h.Kind(i), int(rows[i].kind));
    if (rows[i].colour != 0) QVERIFY2(h.ShowsStateColour(i, rows[i].colour), qPrintable(h.Text(i)));
  }
  // The dark theme's list: the colours follow its ground (pure red reads at 2.9:1 there), and a light notice
  // lying over the list is not taken for its ground.
  auto* notice = new QLabel("设备 B2 暂时无法使用", &h.page);
  notice->setStyleSheet("background: #ffffdc; color: black;");
  notice->setGeometry(h.list->geometry().right() - 120, h.list->geometry().bottom() - 60, 160, 70);
  notice->show();
  notice->raise();
  h.list->setStyleSheet("QListWidget { background: #232329; color: #f2f2f2; }");
  QCOMPARE(h.list->palette().color(QPalette::Base), QColor("#232329"));
  for (int i = 0; i < 4; ++i) QTRY_VERIFY2(h.ShowsStateColour(i, rows[i].colour), qPrintable(h.Text(i)));
  // A list filled anew by a refresh is read the same way (its entries are placed after the fill).
  h.Refresh();
  for (int i = 0; i < 4; ++i) QVERIFY2(h.ShowsStateColour(i, rows[i].colour), qPrintable(h.Text(i)));
  delete notice;
  // The blue theme's: a see-through list over a gradient, read where the gradient is lightest.
  h.page.setObjectName("ground");
  h.page.setStyleSheet(
      "#ground { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #0b3a75, stop: 1 #1c65b2); }"
      "QListWidget { background: rgba(0, 20, 60, 50); color: #ffffff; border: 1px solid rgba(255, 255, 255, "
      "64);"
      " border-radius: 8px; }");
  h.list->setStyleSheet({});
  // The gradient is lightest at the list's lower right corner, as drawn.
  QApplication::processEvents();
  const QPoint corner =
      h.list->viewport()->mapTo(&h.page, h.list->viewport()->rect().bottomRight() - QPoint(12, 12));
  const QColor lightest = h.page.grab().toImage().pixelColor(corner);
  QVERIFY(lightest.blue() > lightest.red() + 80);  // the gradient, not a plain ground
  for (int i = 0; i < 4; ++i)
    QTRY_VERIFY2(h.ShowsStateColour(i, rows[i].colour, lightest), qPrintable(h.Text(i)));
  // Its rounded border is not ground either, also for a list filled anew.
  h.Refresh();
  for (int i = 0; i < 4; ++i)
    QVERIFY2(h.ShowsStateColour(i, rows[i].colour, lightest), qPrintable(h.Text(i)));
  for (const Args& call : h.tools.CallsOf("adb")) {
    // Only the listing itself and the usable device's own queries.
    const bool allowed = call == Args{"devices"} || (call.size() > 1 && call[1] == "A1");
    const std::string line = bw::core::Command{"adb", call, {}}.ToString();
    QVERIFY2(allowed, line.c_str());
  }
  // The unauthorized device came first and is current: the label says what to do.
  QCOMPARE(h.Current(), (DeviceChoice{"C3", "unauthorized", false}));
  QCOMPARE(h.current->text(), U("当前设备：[未授权]C3（请在手机上允许USB调试）"));
  QVERIFY(!h.current->text().contains("error"));

  // An entry that cannot be used is not taken by a click; a notice says why, and the highlight stays on the
  // current device.
  QCOMPARE(h.list->currentRow(), 0);
  h.Click(1);
  QCOMPARE(h.Current().serial, std::string("C3"));
  QCOMPARE(h.Notices(), size_t{1});
  QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice)[0].notice.text.find("请重新连接设备") !=
          std::string::npos);
  QCOMPARE(h.list->currentRow(), 0);
  QCOMPARE(h.list->selectedItems(), QList<QListWidgetItem*>{h.list->item(0)});
  h.Click(4);
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Pixel 7"));
  QCOMPARE(h.list->currentRow(), 4);
  // With a device the user chose, an unusable entry clicked leaves the highlight on that device too.
  h.Click(2);
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));
  QCOMPARE(h.list->selectedItems(), QList<QListWidgetItem*>{h.list->item(4)});
  QCOMPARE(h.info_loads, 3);  // the device-information load follows every click
}

void DeviceListTest::RequireDeviceRefusesWhatCannotAnswer_data() {
  QTest::addColumn<DeviceChoice>("device");
  QTest::addColumn<bool>("adb_ok");
  QTest::addColumn<bool>("fastboot_ok");
  QTest::addColumn<QString>("told");
  QTest::newRow("none") << DeviceChoice{} << false << false << U("请先连接一台设备！");
  QTest::newRow("state without serial")
      << DeviceChoice{"", "device", false} << false << false << U("请先连接一台设备！");
  QTest::newRow("unauthorized") << DeviceChoice{"C3", "unauthorized", false} << false << false
                                << U("允许这台电脑");
  QTest::newRow("offline") << DeviceChoice{"B2", "offline", false} << false << false << U("重新插拔");
  QTest::newRow("fastboot") << DeviceChoice{"HT7", "fastboot", true} << false << true << U("Fastboot模式");
  QTest::newRow("ready") << DeviceChoice{"A1", "device", false} << true << false << U("Fastboot");
}

// The guard answers at once from the current device: nothing runs, so a device that cannot answer cannot
// keep an operation waiting.
void DeviceListTest::RequireDeviceRefusesWhatCannotAnswer() {
  QFETCH(DeviceChoice, device);
  QFETCH(bool, adb_ok);
  QFETCH(bool, fastboot_ok);
  QFETCH(QString, told);
  Harness h;
  h.tools.On("adb", {}).Holds();  // anything that did run would hang
  h.tools.On("fastboot", {}).Holds();
  h.globals.Current.Set(device);
  QCOMPARE(h.controller->RequireDevice(), adb_ok);
  QCOMPARE(h.controller->RequireFastbootDevice(), fastboot_ok);
  const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
  QCOMPARE(boxes.size(), size_t((adb_ok ? 0 : 1) + (fastboot_ok ? 0 : 1)));
  QVERIFY2(U(boxes.front().text).contains(told), boxes.front().text.c_str());
  QCOMPARE(boxes.front().title, std::string("提示"));
  QCOMPARE(boxes.front().flags, 64u | 0x10000u);
  QCOMPARE(h.devices_page_shown, int(boxes.size()));
  QVERIFY(h.tools.Calls().empty());
}

void DeviceListTest::FastbootOnlyDevice() {
  Harness h;
  h.tools.On("fastboot", {"devices"}).Prints("HT7A1B\tfastboot\n");
  h.Refresh();
  QCOMPARE(h.list->count(), 1);
  QCOMPARE(h.Text(0), U("[Fastboot]→HT7A1B\t"));
  QVERIFY(h.ShowsStateColour(0, 0xFF37B24Du));
  QCOMPARE(h.Kind(0), int(EntryKind::kFastboot));
  // The serial is bare: the tab of the listing line stays in the display text only.
  QCOMPARE(h.Current(), (DeviceChoice{"HT7A1B", "fastboot", true}));
  QCOMPARE(h.current->text(), U("当前设备：[Fastboot]"));
  QCOMPARE(h.tools_title->text(), U("HT7A1B-当前处于Fastboot模式"));
  QVERIFY(h.controller->RequireFastbootDevice());
}

void DeviceListTest::ScreenSizesChooseTheIcons() {
  const struct {
    const char* serial;
    const char* size;
    EntryKind kind;
  } devices[] = {{"W1", "454x454", EntryKind::kWatch},
                 {"W2", "360x400", EntryKind::kWatch},
                 {"P1", "1080x2400", EntryKind::kPhone},
                 {"T1", "2560x1600", EntryKind::kTablet},
                 {"P2", "400x800", EntryKind::kPhone}};
  Harness h;
  std::string listing = "List of devices attached\n";
  for (const auto& d : devices) {
    listing += std::string(d.serial) + "\tdevice\n";
    h.tools.On("adb", {"-s", d.serial, "shell", "getprop"}).Prints(std::string("M-") + d.serial + "\n");
    // No density: the size rule decides.
    AnswerProbe(h.tools, d.serial, std::string("M-") + d.serial, d.size);
  }
  h.tools.On("adb", {"devices"}).Prints(listing + "\n");
  h.Refresh();
  QCOMPARE(h.list->count(), 5);
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(h.Text(i), U("M-") + U(devices[i].serial) + U("→") + U(devices[i].serial));
    QCOMPARE(h.Kind(i), int(devices[i].kind));
  }
  // Without verification no size is asked and every device is a phone.
  h.globals.VerifyDevice = false;
  h.tools.ClearCalls();
  h.Refresh();
  for (int i = 0; i < 5; ++i) QCOMPARE(h.Kind(i), int(EntryKind::kPhone));
  for (const Args& call : h.tools.CallsOf("adb"))
    QVERIFY(call.size() < 4 || call[3].find("wm") == std::string::npos);
}

void DeviceListTest::DeviceComboChoosesOnlyUsableDevices() {
  Harness h;
  h.tools.On("adb", {"devices"})
      .Prints("List of devices attached\nA1\tdevice\nB2\tdevice\nC3\tunauthorized\n\n");
  AnswerModels(h.tools);
  h.Refresh();
  QCOMPARE(h.combo->count(), 3);
  QCOMPARE(h.combo->itemText(2), U("C3  unauthorized"));
  QCOMPARE(h.combo->currentText(), U("A1"));
  // The state is not cut off in the list that opens (as narrow as on the information tab), and the
  // entry's tip says it whole.
  h.combo->setFixedWidth(120);
  h.combo->showPopup();
  QTRY_VERIFY(h.combo->view()->isVisible());
  const QRect entry = h.combo->view()->visualRect(h.combo->model()->index(2, 0));
  QVERIFY2(h.combo->view()->viewport()->width() >=
               entry.x() + h.combo->view()->fontMetrics().horizontalAdvance(h.combo->itemText(2)),
           qPrintable(QString::number(h.combo->view()->viewport()->width())));
  h.combo->hidePopup();
  QVERIFY(h.combo->itemData(2, Qt::ToolTipRole).toString().contains(U("unauthorized")));

  QSignalSpy filled(h.controller.get(), &DeviceListController::ComboFilled);
  h.combo->clear();
  h.controller->FillDeviceCombo();  // on a worker: the tools do not run here
  QTRY_COMPARE(filled.count(), 1);
  QCOMPARE(h.combo->count(), 3);
  QCOMPARE(h.combo->currentText(), U("A1"));

  h.combo->setCurrentIndex(1);
  emit h.combo->activated(1);
  QCOMPARE(h.Current(), (DeviceChoice{"B2", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Tab S9"));
  QCOMPARE(h.info_loads, 1);

  h.combo->setCurrentIndex(2);
  emit h.combo->activated(2);
  QCOMPARE(h.Current().serial, std::string("B2"));
  QCOMPARE(h.combo->currentText(), U("B2"));
  QCOMPARE(h.Notices(), size_t{1});
  QCOMPARE(h.info_loads, 1);

  // A typed serial counts as the listed device it names, and as nothing else.
  const auto type = [&h](const char* text) {
    h.combo->lineEdit()->clear();
    QTest::keyClicks(h.combo->lineEdit(), text);
    QTest::keyClick(h.combo->lineEdit(), Qt::Key_Return);
  };
  type("ZZ9");
  QCOMPARE(h.Current().serial, std::string("B2"));
  QCOMPARE(h.Notices(), size_t{2});
  type("A1");
  QCOMPARE(h.Current(), (DeviceChoice{"A1", "device", false}));
  QCOMPARE(h.current->text(), U("当前设备：Pixel 7"));
  QCOMPARE(h.info_loads, 2);
}

void DeviceListTest::DoubleClickOpensTheTools() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  AnswerModels(h.tools);
  h.Refresh();
  // The first press of a double-click is a click of its own, as with a real mouse.
  const QPoint centre = h.list->visualItemRect(h.list->item(1)).center();
  QTest::mouseClick(h.list->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(h.list->viewport(), Qt::LeftButton, {}, centre);
  QCOMPARE(h.tools_page_shown, 1);
  QCOMPARE(h.Current().serial, std::string("B2"));
  QCOMPARE(h.tools_title->text(), U("B2-工具"));
  QVERIFY(h.info_loads >= 1);
}

void DeviceListTest::WatcherThatLosesTheServerRaceTriesAgain() {
  Harness h;
  h.tools.On("adb", {"track-devices"}).Prints("0000").Holds();
  // The first watcher finds no server: another client's daemon start won the port.
  h.tools.On("adb", {"track-devices"})
      .PrintsToStderr("* daemon not running; starting now at tcp:5037\nerror: cannot connect to daemon\n")
      .Exits(1)
      .Times(1);
  h.controller->StartDeviceWatcher();
  QTRY_COMPARE_WITH_TIMEOUT(h.TrackDevicesCalls(), 2, 10000);
}

// The server is killed after serving (another tool's "adb kill-server"), then a new one fails a few times
// before it serves: the watcher keeps starting again, and the listing of the server that is back refreshes.
void DeviceListTest::WatcherStartsAgainAfterTheServerEnds() {
  Harness h;
  const std::string killed = h.tools.RunDir() + "/server killed";
  h.tools.On("adb", {"devices"}).Prints(kNoDevice);
  AnswerModels(h.tools);
  h.tools.On("adb", {"track-devices"}).Prints("000aA1\tdevice\n").Holds();
  h.tools.On("adb", {"track-devices"})
      .PrintsToStderr("* daemon not running; starting now at tcp:5037\nerror: cannot connect to daemon\n")
      .Exits(1)
      .Times(3);
  h.tools.On("adb", {"track-devices"}).Prints("0000").HoldsUntil(killed).Times(1);
  h.Start();
  QTRY_COMPARE(h.refreshed->count(), 1);
  QTRY_COMPARE(h.TrackDevicesCalls(), 1);

  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\n\n");
  QVERIFY(bw::testing::WriteTextFile(killed, ""));
  QTRY_COMPARE_WITH_TIMEOUT(h.TrackDevicesCalls(), 5, 60000);
  // The entry is listed at once and gets its model when the probe answers.
  QTRY_VERIFY_WITH_TIMEOUT(h.list->count() == 1 && h.Text(0) == U("Pixel 7→A1"), 10000);
  QCOMPARE(h.changes->count(), 1);
}

// Shutdown comes while the watcher pauses before its next start: it ends the pause, and no watcher starts.
void DeviceListTest::ShutdownEndsTheWatcherWhileItPauses() {
  Harness h;
  h.tools.On("adb", {"track-devices"}).PrintsToStderr("error: cannot connect to daemon\n").Exits(1);
  h.controller->StartDeviceWatcher();
  QTRY_COMPARE_WITH_TIMEOUT(h.TrackDevicesCalls(), 2, 10000);
  h.controller->Shutdown();  // returns once the watcher thread is joined
  QCOMPARE(h.TrackDevicesCalls(), 2);
}

// While a network device is away adb repeats the same listing about four times a second: only a listing
// that differs from the last refreshes the list.
void DeviceListTest::RepeatedListingRefreshesNothing() {
  Harness h;
  const std::string away = "192.168.1.5:5555\toffline\n";
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\n" + away + "\n");
  const std::string frame = "0019" + away;
  TrackDevicesStream stream(h.tools, "", {frame, frame, frame, frame, "0000"});
  h.Start();
  QTRY_COMPARE(h.refreshed->count(), 1);
  QTRY_COMPARE(h.TrackDevicesCalls(), 1);
  for (int n = 1; n <= 3; ++n) {
    stream.Send(n);
    QTRY_VERIFY(stream.Sent(n));
  }
  h.tools.On("adb", {"devices"}).Prints(kNoDevice);
  stream.Send(4);
  QTRY_COMPARE_WITH_TIMEOUT(h.current->text(), U("当前设备已断开，请重新选择设备"), 10000);
  QCOMPARE(h.list->count(), 0);
  // The start-up refresh and the one change.
  QCOMPARE(h.CallsOf("adb", {"devices"}), 2);
  QCOMPARE(h.CallsOf("fastboot", {"devices"}), 2);
  QCOMPARE(h.changes->count(), 1);
}

void DeviceListTest::UnreachableAnswerDropsTheCurrentDevice_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<QString>("listing");  // what adb lists once asked
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QString>("notice");
  QTest::newRow("offline") << U("error: device offline\n") << U("A1\tdevice\nB2\toffline\n")
                           << QStringList{U("Pixel 7→A1"), U("[设备离线]→B2\t")}
                           << U("设备 B2 已离线：请重新连接设备");
  QTest::newRow("not found") << U("error: device 'B2' not found\n") << U("A1\tdevice\n")
                             << QStringList{U("Pixel 7→A1")} << U("设备 B2 已断开");
}

// adb tells no watcher when a network device goes offline: a run for the current device meets it. That
// answer drops the device at once, as a refresh would, and a refresh then lists what adb says of it.
void DeviceListTest::UnreachableAnswerDropsTheCurrentDevice() {
  QFETCH(QString, answer);
  QFETCH(QString, listing);
  QFETCH(QStringList, entries);
  QFETCH(QString, notice);
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kPhoneAndTablet);
  AnswerModels(h.tools);
  h.Refresh();
  h.Click(1);
  QCOMPARE(h.Current().serial, std::string("B2"));
  const std::string listed = h.tools.RunDir() + "/listing may end";
  h.tools.On("adb", {"devices"})
      .Prints("List of devices attached\n" + listing.toStdString() + "\n")
      .HoldsUntil(listed);
  h.tools.On("adb", {"-s", "A1", "shell", "input"}).PrintsToStderr("error: device offline\n").Exits(1);
  h.tools.On("adb", {"-s", "B2", "shell", "input"}).PrintsToStderr(answer.toStdString()).Exits(1);
  h.tools.ClearCalls();

  // The phone's answer comes first: it is not the current device, so it changes nothing.
  h.RunOnDevice("A1");
  h.RunOnDevice("B2");
  QTRY_VERIFY(h.Current().empty());
  QCOMPARE(h.tools_title->text(), U("工具"));
  const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
  QCOMPARE(notices.size(), size_t{1});
  QVERIFY2(U(notices[0].notice.text).contains(notice), notices[0].notice.text.c_str());

  QTRY_COMPARE(h.CallsOf("adb", {"devices"}), 1);
  const qsizetype refreshes = h.refreshed->count();
  QVERIFY(bw::testing::WriteTextFile(listed, ""));
  QTRY_VERIFY_WITH_TIMEOUT(h.refreshed->count() > refreshes, 10000);
  QStringList shown;
  for (int row = 0; row < h.list->count(); ++row) shown << h.Text(row);
  QCOMPARE(shown, entries);
  QCOMPARE(h.CallsOf("adb", {"devices"}), 1);
  QCOMPARE(h.Notices(), size_t{1});
}

// Coming back to the front refreshes the list; staying there does not.
void DeviceListTest::ComingBackToTheFrontRefreshes() {
  Harness h;
  h.tools.On("adb", {"devices"}).Prints(kNoDevice);
  AnswerModels(h.tools);
  h.Refresh();
  h.controller->ApplicationStateChanged(Qt::ApplicationActive);
  h.controller->ApplicationStateChanged(Qt::ApplicationInactive);
  h.tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\n\n");
  h.controller->ApplicationStateChanged(Qt::ApplicationActive);
  QTRY_COMPARE_WITH_TIMEOUT(h.list->count(), 1, 10000);
  QCOMPARE(h.CallsOf("adb", {"devices"}), 2);
}

QTEST_MAIN(DeviceListTest)
#include "device_list_test.moc"
