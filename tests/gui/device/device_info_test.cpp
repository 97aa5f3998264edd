// The information tab's page over a tab of its own, beside the screen page's labels and slider it feeds,
// with a fake device whose shell runs the page's scripts: the load and its gauges, the copy, a load asked
// for while one runs, a load that gives way to the next device, the watch models and adb's own failures;
// and on the whole window, the load the 工具 tile starts.
#include "device/device_info.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/globals.h"
#include "device/ui/device_info_page.h"
#include "fixtures/fake_device_shell.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/scripted_user_interaction.h"
#include "fixtures/tool_folder.h"
#include "shell/area.h"

using bw::testing::Args;
using bw::testing::FakeDeviceShell;
using bw::testing::FakeToolFolder;
using bw::testing::ReadyPipe;
using bw::testing::ScriptedUserInteraction;
using bw::testing::UiCallKind;

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

const char kCpuLoad[] =
    "Load: 4.17 / 4.31 / 4.45\n"
    "CPU usage from 32719ms to 2704ms ago (2021-06-01 10:00:00.000 to 2021-06-01 10:00:30.000):\n"
    "  12% 1234/system_server: 8.2% user + 4.1% kernel / faults: 2345 minor\n"
    "  5.1% 567/com.android.systemui: 3.5% user + 1.5% kernel / faults: 1000 minor\n"
    "  2.3% 89/surfaceflinger: 1.2% user + 1.1% kernel\n"
    "12.5% TOTAL: 8% user + 4.5% kernel\n";
const char kMeminfo[] =
    "Total RAM: 7,645,996K (status normal)\n"
    " Free RAM: 3,456,789K (  456,789K cached pss + 2,345,678K cached kernel +   654,322K free)\n"
    "DMA-BUF:   123,456K (   98,765K mapped +    24,691K unmapped)\n"
    " Used RAM: 4,123,456K (3,456,789K used pss +   666,667K kernel)\n"
    " Lost RAM:    65,751K\n"
    "   Tuning: 256 (large 512), oom   322,560K, restore limit   107,520K (high-end-gfx)\n";

// A phone with an overridden screen size.
void FillPhone(FakeDeviceShell& device, const std::string& product = "sunfish") {
  device.Prop("ro.build.version.release", "13");
  device.Prop("ro.product.brand", "google");
  device.Prop("ro.product.name", product);
  device.Prop("ro.product.model", "Pixel 4a");
  device.Prop("ro.product.cpu.abilist", "arm64-v8a,armeabi-v7a,armeabi");
  device.Prop("ro.product.cpu.abi", "arm64-v8a");
  device.Prop("ro.soc.model", "SM7150");
  device.Answer("cat /proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 38.40\nCPU part\t: 0xd05\n");
  device.Answer("cat /proc/meminfo", "MemTotal:        5767536 kB\nMemFree:          123456 kB\n");
  device.Answer("cat /proc/version",
                "Linux version 4.14.302-g92a4d4a (build-user@build-host) (clang) #1 SMP\n");
  device.Answer("wm size", "Physical size: 1080x2340\nOverride size: 720x1560\n");
  device.Answer("wm density", "Physical density: 440\n");
  device.Answer("dumpsys cpuinfo", kCpuLoad);
  device.Answer("dumpsys meminfo", kMeminfo);
  device.Answer(
      "df -h /data",
      "Filesystem        Size Used Avail Use% Mounted on\n/dev/block/dm-46  110G  20G  90G  19% /data\n");
  device.Answer("dumpsys battery", "Current Battery Service state:\n  level: 85\n  voltage: 4321\n");
}

const char kExpectedText[] =
    "Android版本：13\n\n品牌：google\n\n代号：sunfish\n\n支持架构：arm64-v8a,armeabi-v7a,armeabi\n\n"
    "CPU型号：SM7150\n\n内存容量：6GB\n\n内核版本：4.14.302-g92a4d4a (build-user@build-host)\n\n"
    "屏幕分辨率：720x1560\n\n屏幕密度：440\n\n";

const char kUnauthorizedHint[] =
    "当前设备尚未授权：请解锁手机，在“允许USB调试吗？”的提示中允许这台电脑（可勾选“始终允许”），然后再试。";

// What a load's script prints: each command's output, with the script's separator line between them.
std::string Sections(const std::vector<std::string>& outputs) {
  std::string text;
  for (const std::string& output : outputs) {
    if (!text.empty()) text += std::string("\n") + bw::device::kSectionSeparator + "\n";
    text += output;
  }
  return text;
}

// The nine information lines' commands answered in one go; code names the device.
std::string InformationAnswer(const std::string& code) {
  return Sections({"12", "heldbrand", code, "arm64-v8a", "processor\t: 0\n", "MemTotal: 3000000 kB\n",
                   "Linux version 4.9.0 (a@b) #1\n", "Physical size: 720x1280", "Physical density: 320",
                   "MT6765\n"});
}

// The page over a tab, and the screen page's controls it feeds, named as in the window. With hear_changes
// the page hears of every change of the current device, as in the window.
struct Harness {
  FakeToolFolder tools;
  bw::core::Globals globals;
  ScriptedUserInteraction ui;
  bw::testing::UiThreadCheckedRunner runner;
  std::unique_ptr<bw::shell::CurrentDeviceSignal> device;
  bw::shell::AreaContext context;
  QWidget window;
  QWidget* tab = new QWidget(&window);
  QWidget* screen_tab = new QWidget(&window);
  int guard_calls = 0;
  bw::shell::DeviceFacts facts;
  std::unique_ptr<bw::device::ui::DeviceInfoPage> page;

  explicit Harness(bool hear_changes = true) {
    bw::core::ResetRunsForTesting();  // a fault in an earlier test ended every run
    globals.RunDir = tools.RunDir();
    globals.ToolDir = tools.ToolDir();
    if (hear_changes) device = std::make_unique<bw::shell::CurrentDeviceSignal>(globals.Current);
    context.device = device.get();
    context.globals = &globals;
    context.ui = &ui;
    context.runner = &runner;
    for (const char* name : {"标签_屏幕_当前分辨率", "标签_屏幕_当前DPI", "标签_屏幕_默认DPI", "标签EX1"})
      (new QLabel(screen_tab))->setObjectName(U(name));
    (new QSlider(screen_tab))->setObjectName(U("滑块条EX1"));
    tab->setGeometry(0, 0, 664, 408);
    window.resize(700, 440);
    // Stand-ins for the tabs of other areas that show what the page publishes.
    QObject::connect(
        &facts, &bw::shell::DeviceFacts::screenRead, &window, [this](const bw::shell::ScreenReading& screen) {
          Get<QLabel>("标签_屏幕_当前分辨率")->setText(QString::fromStdString(screen.resolution));
          Get<QLabel>("标签_屏幕_当前DPI")->setText(QString::fromStdString(screen.current_dpi));
          Get<QLabel>("标签_屏幕_默认DPI")->setText(QString::fromStdString(screen.default_dpi));
          auto* slider = Get<QSlider>("滑块条EX1");
          slider->setRange(screen.slider_minimum, screen.slider_maximum);
          slider->setValue(screen.slider_position);
          Get<QLabel>("标签EX1")->setText(U("修改后DPI：") + QString::number(slider->value()));
        });
    QObject::connect(&facts, &bw::shell::DeviceFacts::watchModeChanged, &window, [this](bool on) {
      if (auto* label = window.findChild<QLabel*>(U("标签_华为模式"))) label->setVisible(on);
    });
    QObject::connect(&facts, &bw::shell::DeviceFacts::deviceUnreadable, &window, [this] {
      if (auto* list = window.findChild<QListWidget*>(U("图标列表框_应用列表_用户"))) list->clear();
    });
    page = std::make_unique<bw::device::ui::DeviceInfoPage>(tab, context, facts, [this] {
      ++guard_calls;
      return globals.Current.Get().ready();
    });
    window.show();
  }
  ~Harness() {
    tools.Release();  // nothing held may keep a worker waiting
    page.reset();
    std::vector<std::string> faults = bw::testing::TeardownFaults(runner, nullptr);
    for (const bw::testing::UiCall& call : ui.UnscriptedCalls())
      faults.push_back("unscripted dialog: " + call.title + " / " + call.text);
    bw::testing::FailForFaults(faults);
  }

  template <typename T>
  T* Get(const char* name) const {
    T* control = window.findChild<T*>(U(name));
    if (control == nullptr) qFatal("no control named %s", name);
    return control;
  }
  QString Text(const char* label) const { return Get<QLabel>(label)->text(); }
  QPlainTextEdit* Box() const { return Get<QPlainTextEdit>("编辑框_设备信息"); }
  void Choose(const std::string& serial) { globals.Current.Set({serial, "device", false}); }
  void ClickRefresh() { QTest::mouseClick(Get<QPushButton>("超级按钮EX6"), Qt::LeftButton); }
  // Chooses serial and loads its information, as 刷新 does.
  void ChooseAndLoad(const std::string& serial) {
    Choose(serial);
    ClickRefresh();
    WaitForLoad();
  }
  std::string CopyBox() {
    QTest::mouseDClick(Box()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    const auto copies = ui.CallsOf(UiCallKind::kSetClipboardText);
    return copies.empty() ? std::string() : copies.back().text;
  }
  void WaitForLoad() const { QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 20000); }
  int InfoRuns() const {
    int runs = 0;
    for (const Args& call : tools.CallsOf("adb"))
      runs +=
          call.size() == 4 && call[2] == "shell" && call[3].starts_with("getprop ro.build.version.release");
    return runs;
  }
};

}  // namespace

class DeviceInfoTest : public QObject {
  Q_OBJECT

 private slots:
  void DesignTimeTextBeforeAnyLoad();
  void LoadFillsTextGaugesAndScreenThenCopies();
  void SecondLoadWhileOneRunsDoesNothing();
  void AHeldLoadGivesWayToTheNextDevice_data();
  void AHeldLoadGivesWayToTheNextDevice();
  void ABoxOfADeviceThatLeftIsClearedUntilItIsBack();
  void AnUnusableCurrentDeviceIsExplainedUntilItIsReady_data();
  void AnUnusableCurrentDeviceIsExplainedUntilItIsReady();
  void StatusRefreshReadsTheGaugesAgain();
  void WatchModelIsAnnounced();
  void AdbFailuresAreExplained_data();
  void AdbFailuresAreExplained();
  void ToolsTileLoadsTheCurrentDevice_data();
  void ToolsTileLoadsTheCurrentDevice();
};

void DeviceInfoTest::DesignTimeTextBeforeAnyLoad() {
  Harness h;
  QCOMPARE(h.Box()->toPlainText(), U("当前没有设备连接qwq\n请先连接一台设备awa"));
  QVERIFY(h.Box()->isReadOnly());
  // No device: the guard answers and nothing runs.
  h.ClickRefresh();
  QCOMPARE(h.guard_calls, 1);
  QVERIFY(!h.page->busy());
  QVERIFY(h.tools.Calls().empty());
}

void DeviceInfoTest::LoadFillsTextGaugesAndScreenThenCopies() {
  Harness h;
  FakeDeviceShell device(h.tools, "A1");
  QVERIFY2(device.ok(), device.problem().c_str());
  FillPhone(device);
  h.Choose("A1");
  h.ClickRefresh();
  h.WaitForLoad();
  QCOMPARE(h.Box()->toPlainText(), U(kExpectedText));
  // The gauges: captions, bars and percentages.
  QCOMPARE(h.Get<QProgressBar>("进度条EX1")->value(), 12);
  QCOMPARE(h.Text("标签EX18"), U("CPU：64位"));
  QCOMPARE(h.Text("标签_占用_CPU"), U("12.5%"));
  QCOMPARE(h.Get<QProgressBar>("进度条EX2")->value(), 53);
  QCOMPARE(h.Text("标签EX22"), U("RAM：6GB"));
  QCOMPARE(h.Text("标签_占用_RAM"), U("53%"));
  QCOMPARE(h.Get<QProgressBar>("进度条EX3")->value(), 19);
  QCOMPARE(h.Text("标签EX34"), U("存储：110GB"));
  QCOMPARE(h.Text("标签_占用_存储"), U("19%"));
  QCOMPARE(h.Get<QProgressBar>("进度条EX4")->value(), 85);
  QCOMPARE(h.Text("标签EX35"), U("电池：4321mV"));
  QCOMPARE(h.Text("标签_占用_电池"), U("85%"));
  // The screen page's labels and slider come from the same load.
  QCOMPARE(h.Text("标签_屏幕_当前分辨率"), U("720x1560"));
  QCOMPARE(h.Text("标签_屏幕_当前DPI"), U("440"));
  QCOMPARE(h.Text("标签_屏幕_默认DPI"), U("440"));
  auto* slider = h.Get<QSlider>("滑块条EX1");
  QCOMPARE(slider->minimum(), 290);
  QCOMPARE(slider->maximum(), 590);
  QCOMPARE(slider->value(), 440);
  QCOMPARE(h.Text("标签EX1"), U("修改后DPI：440"));
  // The whole load cost two adb runs, both naming the device.
  const std::vector<Args> calls = h.tools.CallsOf("adb");
  QCOMPARE(calls.size(), size_t(2));
  for (const Args& call : calls) QVERIFY(call.size() == 4 && call[0] == "-s" && call[1] == "A1");

  QTest::mouseDClick(h.Box()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  const auto copies = h.ui.CallsOf(UiCallKind::kSetClipboardText);
  QCOMPARE(copies.size(), size_t(1));
  const std::string copied = copies[0].text;
  QVERIFY2(copied.starts_with("A1 的设备信息：\n\nAndroid版本：13\n"), copied.c_str());
  QVERIFY2(copied.ends_with("屏幕密度：440\n\n----------Powered by Bridgewick----------"), copied.c_str());
  const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
  QCOMPARE(notices.size(), size_t(1));
  QCOMPARE(notices[0].notice.text, std::string("已复制到剪贴板！"));
}

void DeviceInfoTest::SecondLoadWhileOneRunsDoesNothing() {
  Harness h;
  FakeDeviceShell device(h.tools, "A1");
  QVERIFY2(device.ok(), device.problem().c_str());
  FillPhone(device);
  h.Choose("A1");
  ReadyPipe ready(h.tools.RunDir() + "/info-ready");
  QVERIFY(ready.ok());
  h.tools.On("adb", {"-s", "A1", "shell"}).WritesFile(ready.path(), "held").Holds().Times(1);
  h.ClickRefresh();
  QCOMPARE(ready.Wait(), std::string("held"));
  QCOMPARE(h.Box()->toPlainText(), U("加载设备信息中......"));
  QVERIFY(!h.Get<QPushButton>("超级按钮EX6")->isEnabled());
  // The combo, the device list and the status button all ask while it runs: nothing starts.
  h.page->LoadDeviceInfo();
  h.page->LoadDeviceInfo();
  h.page->RefreshSystemStatus();
  QCoreApplication::processEvents();
  QCOMPARE(h.InfoRuns(), 1);
  QCOMPARE(h.tools.CallsOf("adb").size(), size_t(1));
  h.tools.Release();
  h.WaitForLoad();
  // The held run gave nothing: the device did not answer, and no gauges were read.
  QCOMPARE(h.Box()->toPlainText(), U("设备可能没有正确连接，请检查是否连接了一个可用的设备！"));
  QCOMPARE(h.tools.CallsOf("adb").size(), size_t(1));
  QVERIFY(h.Get<QPushButton>("超级按钮EX6")->isEnabled());
}

void DeviceInfoTest::AHeldLoadGivesWayToTheNextDevice_data() {
  QTest::addColumn<bool>("asks_load");     // the device list's choice asks for a load, as a pick does
  QTest::addColumn<bool>("hear_changes");  // the page hears of the change before the held load ends
  QTest::addColumn<QString>("next");       // the device made current while A's load is held; "" = none
  QTest::newRow("picked in the list") << true << true << U("B2");
  QTest::newRow("made current") << false << true << U("B2");
  QTest::newRow("made current, result first") << false << false << U("B2");
  QTest::newRow("A left") << false << true << QString();
  QTest::newRow("A left, result first") << false << false << QString();
}

void DeviceInfoTest::AHeldLoadGivesWayToTheNextDevice() {
  QFETCH(bool, asks_load);
  QFETCH(bool, hear_changes);
  QFETCH(QString, next);
  Harness h(hear_changes);
  FakeDeviceShell b(h.tools, "B2");
  QVERIFY2(b.ok(), b.problem().c_str());
  FillPhone(b, "bramble");
  // A's information is read but its run does not end until the test lets it.
  ReadyPipe ready(h.tools.RunDir() + "/a-ready");
  QVERIFY(ready.ok());
  h.tools.On("adb", {"-s", "A1", "shell"})
      .Prints(InformationAnswer("held-a"))
      .WritesFile(ready.path(), "held")
      .Holds()
      .Times(1);
  h.Choose("A1");
  h.ClickRefresh();
  QCOMPARE(ready.Wait(), std::string("held"));
  if (next.isEmpty()) {
    h.globals.Current.Clear();
  } else {
    h.Choose(next.toStdString());
  }
  if (asks_load) h.page->LoadDeviceInfo();
  QCoreApplication::processEvents();
  h.tools.Release();
  if (next.isEmpty()) {
    QTRY_VERIFY_WITH_TIMEOUT(!h.page->busy(), 20000);
    QCOMPARE(h.Box()->toPlainText(), U("当前没有设备连接qwq\n请先连接一台设备awa"));
    QCOMPARE(h.Get<QProgressBar>("进度条EX4")->value(), 0);
    QCOMPARE(h.Text("标签_屏幕_当前分辨率"), QString());  // nothing of A reached the screen page
    return;
  }
  // B's own information, however A's load ended, and it is what a double click copies as B's.
  const QString expected = U(kExpectedText).replace(U("sunfish"), U("bramble"));
  QTRY_COMPARE_WITH_TIMEOUT(h.Box()->toPlainText(), expected, 20000);
  h.WaitForLoad();
  QCOMPARE(h.Box()->toPlainText(), expected);
  QCOMPARE(h.Text("标签_占用_电池"), U("85%"));
  QCOMPARE(h.Text("标签_屏幕_当前分辨率"), U("720x1560"));
  const std::string copied = h.CopyBox();
  QVERIFY2(copied.starts_with("B2 的设备信息：\n\nAndroid版本：13\n"), copied.c_str());
  QVERIFY2(copied.find("代号：bramble") != std::string::npos, copied.c_str());
  QVERIFY2(copied.find("held-a") == std::string::npos, copied.c_str());
  // One load of A (the held one), then B's text and gauges.
  QCOMPARE(h.InfoRuns(), 2);
  for (const Args& call : h.tools.CallsOf("adb")) QVERIFY(call.size() == 4 && call[0] == "-s");
}

void DeviceInfoTest::ABoxOfADeviceThatLeftIsClearedUntilItIsBack() {
  Harness h;
  FakeDeviceShell device(h.tools, "A1");
  QVERIFY2(device.ok(), device.problem().c_str());
  FillPhone(device);
  h.ChooseAndLoad("A1");
  QCOMPARE(h.Box()->toPlainText(), U(kExpectedText));
  // A status refresh of A is held; A leaves meanwhile.
  ReadyPipe ready(h.tools.RunDir() + "/status-ready");
  QVERIFY(ready.ok());
  h.tools.On("adb", {"-s", "A1", "shell"})
      .Prints(Sections({"0% TOTAL\n", "arm64-v8a\n", kMeminfo,
                        "Filesystem Size Used Avail Use% Mounted on\n/dev/a 10G 9G 1G 90% /data\n",
                        "  level: 5\n  voltage: 3500\n"}))
      .WritesFile(ready.path(), "held")
      .Holds()
      .Times(1);
  QSignalSpy refreshed(h.page.get(), &bw::device::ui::DeviceInfoPage::StatusRefreshed);
  QTest::mouseClick(h.Get<QPushButton>("超级按钮EX19"), Qt::LeftButton);
  QCOMPARE(ready.Wait(), std::string("held"));
  h.globals.Current.Clear();
  QTRY_COMPARE_WITH_TIMEOUT(h.Box()->toPlainText(), U("当前没有设备连接qwq\n请先连接一台设备awa"), 20000);
  h.tools.Release();
  QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 20000);
  // Neither the box nor the gauges speak of A any more.
  QCOMPARE(h.Get<QProgressBar>("进度条EX4")->value(), 0);
  QCOMPARE(h.Text("标签_占用_电池"), U("0%"));
  QCOMPARE(h.Text("标签EX35"), U("电池："));
  QCOMPARE(h.Get<QProgressBar>("进度条EX3")->value(), 0);
  QCOMPARE(h.Text("标签EX22"), U("RAM："));
  // A comes back and is current again: the box describes it again.
  h.Choose("A1");
  QTRY_COMPARE_WITH_TIMEOUT(h.Box()->toPlainText(), U(kExpectedText), 20000);
  h.WaitForLoad();
  QCOMPARE(h.Text("标签_占用_电池"), U("85%"));
}

void DeviceInfoTest::AnUnusableCurrentDeviceIsExplainedUntilItIsReady_data() {
  QTest::addColumn<QString>("state");
  QTest::addColumn<QString>("hint");
  QTest::newRow("unauthorized") << U("unauthorized") << U(kUnauthorizedHint);
  QTest::newRow("offline") << U("offline")
                           << U("当前设备已离线：请重新插拔数据线（无线设备请重新连接）后再试。");
}

void DeviceInfoTest::AnUnusableCurrentDeviceIsExplainedUntilItIsReady() {
  QFETCH(QString, state);
  QFETCH(QString, hint);
  Harness h;
  // What adb says of such a device is not what the box shows.
  h.tools.On("adb", {"-s", "A1", "shell"})
      .PrintsToStderr(
          "error: device unauthorized.\nThis adb server's $ADB_VENDOR_KEYS is not set\n"
          "Try 'adb kill-server' if that seems wrong.\n")
      .Exits(1);
  h.globals.Current.Set({"A1", state.toStdString(), false});
  QTRY_COMPARE(h.Box()->toPlainText(), hint);
  // Chosen in the list again: the load the list starts runs nothing and keeps the hint.
  QSignalSpy loaded(h.page.get(), &bw::device::ui::DeviceInfoPage::InformationLoaded);
  h.page->LoadDeviceInfo();
  QCOMPARE(loaded.count(), 1);
  QVERIFY(!h.page->busy());
  QCOMPARE(h.Box()->toPlainText(), hint);
  QVERIFY(h.tools.CallsOf("adb").empty());
  // Gone: the design-time text again; back in the same state: the hint again.
  h.globals.Current.Clear();
  QTRY_COMPARE(h.Box()->toPlainText(), U("当前没有设备连接qwq\n请先连接一台设备awa"));
  h.globals.Current.Set({"A1", state.toStdString(), false});
  QTRY_COMPARE(h.Box()->toPlainText(), hint);
  // Debugging allowed (or reconnected): the same device, now ready, is described at once.
  FakeDeviceShell device(h.tools, "A1");
  FillPhone(device);
  h.globals.Current.Set({"A1", "device", false});
  QTRY_COMPARE_WITH_TIMEOUT(h.Box()->toPlainText(), U(kExpectedText), 20000);
  h.WaitForLoad();
}

void DeviceInfoTest::StatusRefreshReadsTheGaugesAgain() {
  Harness h;
  FakeDeviceShell device(h.tools, "A1");
  QVERIFY2(device.ok(), device.problem().c_str());
  FillPhone(device);
  h.ChooseAndLoad("A1");
  QCOMPARE(h.Text("标签_占用_电池"), U("85%"));
  device.Answer("dumpsys battery", "Current Battery Service state:\n  level: 40\n  voltage: 3800\n");
  // Above 100: the CPU gauge keeps its value.
  device.Answer("dumpsys cpuinfo", std::string(kCpuLoad) + "101% TOTAL: 60% user + 41% kernel\n");
  QTest::mouseClick(h.Get<QPushButton>("超级按钮EX19"), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(h.Text("标签_占用_电池"), U("40%"), 20000);
  QCOMPARE(h.Get<QProgressBar>("进度条EX4")->value(), 40);
  QCOMPARE(h.Text("标签EX35"), U("电池：3800mV"));
  QCOMPARE(h.Get<QProgressBar>("进度条EX1")->value(), 12);
  QCOMPARE(h.Text("标签_占用_CPU"), U("12.5%"));
  QCOMPARE(h.Text("标签EX22"), U("RAM：6GB"));  // the size read back from the box
  QCOMPARE(h.InfoRuns(), 1);
  QCOMPARE(h.tools.CallsOf("adb").size(), size_t(3));
}

void DeviceInfoTest::WatchModelIsAnnounced() {
  Harness h;
  auto* watch_label = new QLabel(h.screen_tab);
  watch_label->setObjectName(U("标签_华为模式"));
  FakeDeviceShell device(h.tools, "A1");
  QVERIFY2(device.ok(), device.problem().c_str());
  FillPhone(device, "GLL-AL00");
  h.Choose("A1");
  h.ui.AnswerNext(bw::core::MsgAnswer::kOk);
  h.ClickRefresh();
  h.WaitForLoad();
  QVERIFY(h.page->watch_mode());
  QVERIFY(!watch_label->isHidden());
  const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
  QCOMPARE(boxes.size(), size_t(1));
  QVERIFY(boxes[0].text.starts_with("已自动进入华为watch模式！"));
  // Another product: the mode goes off without a word.
  device.Prop("ro.product.name", "gll-al00");
  h.ClickRefresh();
  h.WaitForLoad();
  QVERIFY(!h.page->watch_mode());
  QVERIFY(watch_label->isHidden());
  QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t(1));
}

void DeviceInfoTest::AdbFailuresAreExplained_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<bool>("remove_adb");
  QTest::addColumn<QString>("message");
  const QString lost = U("设备可能没有正确连接，请检查是否连接了一个可用的设备！");
  QTest::newRow("not found") << U("error: device 'A1' not found\n") << false << lost;
  QTest::newRow("no devices") << U("adb: no devices/emulators found\n") << false << lost;
  QTest::newRow("offline") << U("error: device offline\n") << false
                           << U("设备异常离线，请检查数据线是否松动/设备是否关机！");
  QTest::newRow("no adb") << QString() << true
                          << U("ADB内核可能异常，请重新下载ADB内核，或者检查运行目录中是否含有空格！");
}

void DeviceInfoTest::AdbFailuresAreExplained() {
  QFETCH(QString, answer);
  QFETCH(bool, remove_adb);
  QFETCH(QString, message);
  Harness h;
  auto* user_list = new QListWidget(h.screen_tab);
  user_list->setObjectName(U("图标列表框_应用列表_用户"));
  user_list->addItem(U("com.example"));
  if (remove_adb) {
    h.tools.RemoveTool("adb");
  } else {
    h.tools.On("adb", {"-s", "A1", "shell"}).PrintsToStderr(answer.toStdString()).Exits(1);
  }
  h.Choose("A1");
  h.ClickRefresh();
  h.WaitForLoad();
  QCOMPARE(h.Box()->toPlainText(), message);
  QCOMPARE(user_list->count(), 0);                         // the app lists are cleared
  QCOMPARE(h.Get<QProgressBar>("进度条EX4")->value(), 0);  // no gauges after a failed load
  QCOMPARE(h.Text("标签_占用_电池"), U("0%"));
}

void DeviceInfoTest::ToolsTileLoadsTheCurrentDevice_data() {
  QTest::addColumn<QString>("state");  // of T1, the current device; "" = no device
  QTest::addColumn<bool>("loads");
  QTest::newRow("device") << U("device") << true;
  QTest::newRow("unauthorized") << U("unauthorized") << false;
  QTest::newRow("no device") << QString() << false;
}

void DeviceInfoTest::ToolsTileLoadsTheCurrentDevice() {
  QFETCH(QString, state);
  QFETCH(bool, loads);
  bw::testing::WindowHarness h;
  FakeDeviceShell device(h.tools, "T1");
  QVERIFY2(device.ok(), device.problem().c_str());
  FillPhone(device);
  if (!state.isEmpty()) h.globals.Current.Set({"T1", state.toStdString(), false});
  h.Start(false);
  QTest::mouseClick(h.Get<QPushButton>("工具按钮"), Qt::LeftButton);
  auto* box = h.Get<QPlainTextEdit>("编辑框_设备信息");
  if (loads) {
    QTRY_COMPARE_WITH_TIMEOUT(box->toPlainText(), U(kExpectedText), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(h.Text("标签_占用_电池"), U("85%"), 20000);
    QCOMPARE(h.tools.CallsOf("adb").size(), size_t(2));
    return;
  }
  // Nothing to load from: the page comes in, nothing runs and the box says why.
  QTRY_COMPARE_WITH_TIMEOUT(h.window->CurrentPage(), int(bw::shell::kToolsPage), 20000);
  QCOMPARE(box->toPlainText(),
           state.isEmpty() ? U("当前没有设备连接qwq\n请先连接一台设备awa") : U(kUnauthorizedHint));
  QVERIFY(h.tools.CallsOf("adb").empty());
}

QTEST_MAIN(DeviceInfoTest)
#include "device_info_test.moc"
