/*
 * Builds and runs the device part of the main window: the devices page, the wireless page and the
 * information tab. RegisterDeviceArea creates one DeviceArea, parented to the frame's widget, and
 * registers page builders and start, close and tools-opened callbacks that all call into it.
 * Building the devices page also creates the DeviceListController, which the buttons, the wireless
 * hooks and the device guard then reach through controller_. Start reads the saved auto-connect
 * value, starts the device watcher and a first refresh, and runs a foreground adb server on a
 * background job; Stop ends these children on closing and again in the destructor.
 */
#include "device/ui/device_area.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/adb_commands.h"
#include "core/page_animators.h"
#include "core/settings.h"
#include "core/stoppable_process.h"
#include "device/ui/device_info_page.h"
#include "device/ui/device_list_controller.h"
#include "device/ui/wireless_page.h"
#include "device/wireless.h"
#include "shell/background_jobs.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"

namespace bw::device::ui {
namespace {

using shell::Place;
using shell::PlaceButton;
using shell::PlaceLabel;
using shell::PlacePanel;
using shell::PlaceTitle;

// Length of each slide stage, in milliseconds.
constexpr int kPageMs = 180;

QString U(const char* text) { return QString::fromUtf8(text); }

// Moves only x and ignores a null widget; used to park a panel off-screen at -800 before sliding
// it in.
void MoveLeft(QWidget* widget, int left) {
  if (widget != nullptr) widget->move(left, widget->y());
}

// What the area keeps for the window's life: the controller, the foreground adb server and its thread.
class DeviceArea : public QObject {
 public:
  // Parented to the frame's widget, so Qt deletes the area with the window.
  DeviceArea(shell::Frame& frame, const shell::AreaContext& context)
      : QObject(frame.widget()), window_(frame), context_(context) {}
  ~DeviceArea() override {
    // Stop makes the server's Run return, so the job's Shutdown that follows can join its thread.
    Stop();
    server_job_.Shutdown();
  }

  void BuildDevicesPage(QWidget* page) {
    a5_ = PlacePanel(page, "A5", QRect(48, 40, 704, 48));
    PlaceTitle(a5_, "连接设备", U("连接设备"), QRect(16, 4, 300, 40));
    a6_ = PlacePanel(page, "A6", QRect(48, 96, 704, 356));
    list_ = Place<QListWidget>(a6_, "设备列表", QRect(12, 12, 460, 332));
    list_->setIconSize(QSize(24, 24));
    current_ = PlaceLabel(a6_, "当前设备", U("当前没有设备连接"), QRect(488, 12, 204, 56));
    current_->setWordWrap(true);
    // Reads controller_ only when clicked; MakeController runs right after this page is built.
    connect(PlaceButton(a6_, "无线连接按钮", U("无线连接"), QRect(488, 84, 204, 40)), &QPushButton::clicked,
            this, [this] { OpenWireless(); });
    wsa_button_ = PlaceButton(a6_, "一键连接WSA", U("一键连接WSA"), QRect(488, 136, 204, 40));
    // wireless_ is created in BuildWirelessPage and read only at click time.
    connect(wsa_button_, &QPushButton::clicked, this, [this] { wireless_->ConnectWsaButton(); });
    connect(PlaceButton(a6_, "按钮_手动刷新", U("手动刷新"), QRect(488, 188, 204, 40)), &QPushButton::clicked,
            this, [this] { controller_->RefreshDeviceListAsync(); });
  }

  void BuildWirelessPage(QWidget* page) {
    PlaceTitle(page, "无线连接标题", U("无线连接"), QRect(48, 40, 300, 40));
    a7_ = PlacePanel(page, "A7", QRect(4, 88, 792, 364));
    WirelessPageHooks hooks;
    hooks.require_device = [this] { return window_.RequireDevice(); };
    hooks.refresh_device_list = [this] { controller_->RefreshDeviceListAsync(); };
    wireless_ = new WirelessPage(window_.widget(), a7_, *context_.globals, *context_.ui, *context_.runner,
                                 std::move(hooks), this);
    // Needs wsa_button_, which BuildDevicesPage creates.
    wireless_->DisableWhileBusy(wsa_button_);
    // The connection made at start.
    PlaceLabel(a7_, nullptr, U("程序启动时自动连接："), QRect(24, 312, 150, 28));
    auto_connect_box_ = Place<QLineEdit>(a7_, "编辑框EX3", QRect(176, 312, 220, 28));
    auto_connect_box_->setPlaceholderText(U("IP地址:端口"));
    wsa_switch_ = shell::PlaceSwitch(a7_, "滑动按钮EX1", U("自动连接安卓子系统"), 412, 315, 140);
    connect(PlaceButton(a7_, "超级按钮EX2", U("保存"), QRect(660, 310, 100, 32)), &QPushButton::clicked, this,
            [this] { SaveAutoConnect(); });
  }

  void SaveAutoConnect() {
    const std::string typed = auto_connect_box_->text().trimmed().toStdString();
    // With the box empty the line says only whether the subsystem switch is on; a typed address
    // replaces that choice.
    std::string line = wsa_switch_->isChecked() ? "AutoConnect=WSA" : "AutoConnect=NONE";
    if (!typed.empty()) {
      // Checked as the wireless page checks an address: a wrong one would only fail at every start.
      std::string error;
      const std::optional<NetworkAddress> address = ParseNetworkAddress(typed, &error);
      if (!address) {
        context_.ui->MessageBox(error + "\n自动连接的地址未保存。", "错误", core::mb::kIconError);
        return;
      }
      // "host:port" in full, so a host named WSA or NONE is not read as those words.
      line = "AutoConnect=" + address->ToString();
    }
    core::Globals& g = *context_.globals;
    // The line is changed in memory before saving, so after a failed save the new value stays in
    // force for this run.
    core::SetOptionLine(g.OptionLines, core::kAutoConnectLine, line);
    if (!core::SaveOptions(g.RunDir, g.OptionLines)) {
      context_.ui->MessageBox("设置保存失败，无法写入配置文件：\n" + core::OptionFilePath(g.RunDir), "错误",
                              core::mb::kIconError);
    }
  }

  void BuildInformationTab(QWidget* tab) {
    combo_ = Place<QComboBox>(tab, "组合框_小设备选择", QRect(420, 4, 160, 28));
    // Editable, so a serial can also be typed in.
    combo_->setEditable(true);
    connect(PlaceButton(tab, "超级按钮EX5", U("刷新"), QRect(588, 4, 60, 28)), &QPushButton::clicked, this,
            [this] { controller_->FillDeviceCombo(); });
    // The guard checks controller_ for null, since the controller may not exist yet when this
    // runs.
    info_page_ = new DeviceInfoPage(
        tab, context_, window_.device_facts(),
        [this] { return controller_ != nullptr && controller_->RequireDevice(); }, tab);
  }

  // Needs the devices page and the information tab built.
  void MakeController() {
    DevicePageControls controls{list_, current_, window_.tools_title(), combo_};
    DevicePageHooks hooks;
    hooks.show_devices_page = [this] {
      window_.ShowBackButton();
      SlideToDevicesPage();
    };
    hooks.show_tools_page = [this] {
      window_.ShowBackButton();
      window_.SlideToolsIn();
    };
    hooks.load_device_info = [this] {
      if (info_page_ != nullptr) info_page_->LoadDeviceInfo();
    };
    controller_ = new DeviceListController(*context_.globals, *context_.ui, *context_.runner, controls,
                                           std::move(hooks), this);
    // Every tool that needs a device asks the controller through this guard.
    window_.SetDeviceGuard([this] { return controller_->RequireDevice(); });
    // Double-clicking the tools title goes back to the device list, refreshed.
    window_.tools_title()->installEventFilter(this);
  }

  // The information box shows the device the tools act on.
  void ToolsOpened() {
    // Nothing is loaded while the current device is not ready.
    if (info_page_ != nullptr && context_.globals->Current.Get().ready()) info_page_->LoadDeviceInfo();
  }

  void SlideToDevicesPage() {
    // Both panels start 800 pixels to the left; a5 then slides to 48, then a6 does, and only then
    // does the back button show.
    MoveLeft(a5_, -800);
    MoveLeft(a6_, -800);
    window_.SelectPage(shell::kDevicesPage);
    window_.StartSlide(core::PageAnimators::kSlideFirstStage, a5_, -800, 48, kPageMs, [this] {
      window_.StartSlide(core::PageAnimators::kSlideSecondStage, a6_, -800, 48, kPageMs,
                         [this] { window_.ShowBackButton(); });
    });
  }

  void OpenWireless() {
    // a6 leaves to the right first; only then is a7 parked left, the page switched and a7 slid in
    // to 4.
    window_.StartSlide(core::PageAnimators::kSlideSecondStage, a6_, 48, 808, kPageMs, [this] {
      MoveLeft(a7_, -800);
      window_.SelectPage(shell::kWirelessPage);
      window_.StartSlide(core::PageAnimators::kSlideSecondStage, a7_, -800, 4, kPageMs);
    });
  }

  void Start(bool start_threads) {
    // A saved address leaves the switch off, while "NONE" leaves it as it is.
    if (context_.globals->AutoConnectValue != "NONE")
      wsa_switch_->setChecked(context_.globals->AutoConnectValue == "WSA");
    // Runs even when threads are not started.
    AutoConnectOnceShown();
    if (!start_threads) return;
    controller_->StartDeviceWatcher();
    controller_->RefreshDeviceListAsync();
    // The controller hears about the application becoming active or inactive.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, controller_,
            &DeviceListController::ApplicationStateChanged);
    // The adb server in the foreground, as our child, until it ends or the program closes.
    const std::string tool_dir = context_.tool_dir();
    // It runs as long as the program: no deadline, and Stop (not the job's token) ends it.
    server_job_.Run(
        [this, tool_dir](const core::RunControl&) {
          // An empty RunControl gives no deadline, so only adb_server_.Stop ends this run.
          return adb_server_.Run(core::AdbNodaemonServer(tool_dir), {}).end;
        },
        [](core::RunEnd) {});
  }

  // Its boxes and progress window belong over the shown window, not before it.
  void AutoConnectOnceShown() {
    const std::string value = context_.globals->AutoConnectValue;
    // Nothing is scheduled without a saved value.
    if (value == "NONE" || value.empty()) return;
    auto_connect_ = [this, value] { wireless_->AutoConnectAtStart(value, wsa_switch_); };
    if (window_.widget()->isVisible()) {
      // std::exchange empties auto_connect_ before calling it, so the connect runs at most once
      // even if both paths fire.
      QTimer::singleShot(0, this, [this] { std::exchange(auto_connect_, {})(); });
    } else {
      // Waits for the window's Show event in eventFilter instead.
      window_.widget()->installEventFilter(this);
    }
  }

  // Ends the watcher's and the server's children; their threads end with them and are joined later.
  void Stop() {
    // Children are stopped here; their threads are joined later, by their owners.
    if (wireless_ != nullptr) wireless_->connector().Shutdown();
    adb_server_.Stop();
    if (controller_ != nullptr) controller_->StopDeviceWatcher();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Consumes the double-click: refresh, back button, then the slide back to the devices page.
    if (event->type() == QEvent::MouseButtonDblClick && watched == window_.tools_title()) {
      controller_->RefreshDeviceListAsync();
      window_.ShowBackButton();
      SlideToDevicesPage();
      return true;
    }
    if (event->type() == QEvent::Show && watched == window_.widget() && auto_connect_) {
      // Only the window's filter is removed; the tools title keeps its own.
      window_.widget()->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        if (auto_connect_) std::exchange(auto_connect_, {})();
      });
    }
    // Every other event goes on as usual.
    return QObject::eventFilter(watched, event);
  }

 private:
  shell::Frame& window_;
  const shell::AreaContext& context_;
  QWidget* a5_ = nullptr;
  QWidget* a6_ = nullptr;
  QWidget* a7_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* current_ = nullptr;
  QComboBox* combo_ = nullptr;
  QLineEdit* auto_connect_box_ = nullptr;
  shell::SlideSwitch* wsa_switch_ = nullptr;
  QPushButton* wsa_button_ = nullptr;
  WirelessPage* wireless_ = nullptr;
  std::function<void()> auto_connect_;
  DeviceListController* controller_ = nullptr;
  DeviceInfoPage* info_page_ = nullptr;
  core::StoppableProcess adb_server_;
  shell::BackgroundJobs server_job_{this};  // last: joined before the server object goes
};

}  // namespace

void RegisterDeviceArea(shell::Frame& frame, const shell::AreaContext& context,
                        shell::AreaRegistry& registry) {
  // Owned only through its Qt parent; the registered lambdas keep the raw pointer.
  auto* area = new DeviceArea(frame, context);
  registry.AddToolsTab({0, "信息", [area](QWidget* tab) { area->BuildInformationTab(tab); }, "信息"});
  shell::PageSpec devices;
  devices.id = shell::kDevicesPage;
  devices.slide_in = [area] { area->SlideToDevicesPage(); };
  devices.build = [area](QWidget* page) {
    area->BuildDevicesPage(page);
    // The controller is made as soon as the devices page exists, before any of its buttons can be
    // clicked.
    area->MakeController();
  };
  registry.AddPage(std::move(devices));
  shell::PageSpec wireless;
  wireless.id = shell::kWirelessPage;
  wireless.back = [area] { area->SlideToDevicesPage(); };
  wireless.build = [area](QWidget* page) { area->BuildWirelessPage(page); };
  registry.AddPage(std::move(wireless));
  // With start_threads false, Start only sets the switch and the auto-connect; the watcher, the
  // refresh and the server are not started.
  registry.OnCreated(shell::StartStage::kDevices, [area](bool start_threads) { area->Start(start_threads); });
  // Stop runs at closing, then again in the destructor.
  registry.OnClosing([area] { area->Stop(); });
  registry.OnToolsOpened([area] { area->ToolsOpened(); });
}

}  // namespace bw::device::ui
