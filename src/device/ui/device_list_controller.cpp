#include "device/ui/device_list_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <chrono>
#include <memory>
#include <utility>

#include "core/adb_commands.h"
#include "device/ui/device_icons.h"

namespace bw::device::ui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kWatcherRetries = 3;
constexpr std::chrono::seconds kWatcherEarlyEnd{5};
constexpr std::chrono::seconds kWatcherRetryPause{1};

}  // namespace

DeviceListController::DeviceListController(core::Globals& globals, core::UserInteraction& ui,
                                           core::CommandRunner& runner, DevicePageControls controls,
                                           DevicePageHooks hooks, QObject* parent)
    : QObject(parent),
      globals_(globals),
      ui_(ui),
      runner_(runner),
      controls_(controls),
      hooks_(std::move(hooks)) {
  if (controls_.list != nullptr) {
    // Every click chooses, even on the entry already selected; Enter does the same from the keyboard.
    auto choose = [this](QListWidgetItem* item) {
      if (!filling_ && item != nullptr) SelectDevice(controls_.list->row(item));
    };
    connect(controls_.list, &QListWidget::itemClicked, this, choose);
    connect(controls_.list, &QListWidget::itemActivated, this, choose);
    connect(controls_.list, &QListWidget::itemDoubleClicked, this, &DeviceListController::OnDoubleClicked);
  }
  if (controls_.device_combo != nullptr) {
    connect(controls_.device_combo, &QComboBox::activated, this, &DeviceListController::OnComboChosen);
  }
}

DeviceListController::~DeviceListController() { Shutdown(); }

void DeviceListController::Shutdown() {
  StopDeviceWatcher();
  if (watcher_.joinable()) watcher_.join();
  std::lock_guard lock(workers_mutex_);
  for (Worker& worker : workers_) worker.thread.join();
  workers_.clear();
}

DeviceTools DeviceListController::Tools() const { return DeviceTools{globals_.ToolDir, &runner_}; }

void DeviceListController::Post(std::function<void()> fn) {
  if (QThread::currentThread() == thread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
  }
}

bool DeviceListController::RefreshDeviceList() {
  if (globals_.DeviceRefreshBusy.exchange(true)) return false;
  Post([this] {
    filling_ = true;
    if (controls_.list != nullptr) controls_.list->clear();
    filling_ = false;
    if (controls_.current_device != nullptr) controls_.current_device->setText("正在刷新设备列表");
  });
  for (;;) {
    rerun_requested_ = false;
    const DeviceList list = BuildDeviceList(Tools(), verify_device_);
    globals_.CurrentSerial.Set(list.current.serial);
    globals_.CurrentIsFastboot = list.current.is_fastboot;
    globals_.DeviceRefreshBusy = false;
    // The combo gets its own fresh listing, as the button beside it does.
    const std::vector<std::string> combo_items = DeviceComboItems(Tools());
    Post([this, list, combo_items] { ShowList(list, combo_items); });
    // A device change seen meanwhile would otherwise be lost until the next one.
    if (!rerun_requested_ || globals_.DeviceRefreshBusy.exchange(true)) return true;
  }
}

void DeviceListController::ShowList(const DeviceList& list, const std::vector<std::string>& combo_items) {
  filling_ = true;
  if (controls_.list != nullptr) {
    controls_.list->clear();
    for (const DeviceEntry& entry : list.entries) {
      auto* item = new QListWidgetItem(EntryIcon(entry.kind), Q(entry.text), controls_.list);
      item->setData(kEntryKindRole, static_cast<int>(entry.kind));
      if (entry.colour != kDefaultColour) item->setForeground(QColor::fromRgba(entry.colour));
    }
    if (controls_.list->count() > 0) controls_.list->setCurrentRow(0);
  }
  if (controls_.current_device != nullptr) controls_.current_device->setText(Q(list.current.device_caption));
  if (controls_.tools_title != nullptr) controls_.tools_title->setText(Q(list.current.tools_caption));
  if (controls_.device_combo != nullptr) {
    controls_.device_combo->clear();
    for (const std::string& item : combo_items) controls_.device_combo->addItem(Q(item));
    controls_.device_combo->setCurrentText(Q(globals_.CurrentSerial.Get()));
  }
  filling_ = false;
  ui_.RemoveTrayNotice();
  emit Refreshed();
}

void DeviceListController::RefreshDeviceListAsync() {
  std::lock_guard lock(workers_mutex_);
  std::erase_if(workers_, [](Worker& worker) {
    if (!*worker.done) return false;
    worker.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(Worker{std::thread([this, done] {
                              RefreshDeviceList();
                              *done = true;
                            }),
                            done});
}

void DeviceListController::StartDeviceWatcher() {
  if (watcher_.joinable()) return;
  watcher_ = std::thread([this] {
    const auto observer = [this](std::string_view) {
      // The first two chunks are what adb says while it comes up; every later one is a change.
      if (++globals_.TrackDevicesChunks >= 3) {
        // Asked before trying, so a refresh that is just ending still sees it.
        rerun_requested_ = true;
        RefreshDeviceList();
      }
      return false;
    };
    // A watcher that ends soon after it started lost the race to start the adb server (the refresh starts
    // one at the same moment); it tries again a few times. One that ran a while ends with its server.
    for (int attempt = 0; attempt <= kWatcherRetries; ++attempt) {
      const auto started = std::chrono::steady_clock::now();
      watcher_process_.Run(core::AdbTrackDevices(globals_.ToolDir), observer);
      if (watcher_process_.stopped() || std::chrono::steady_clock::now() - started > kWatcherEarlyEnd) break;
      if (watcher_process_.WaitForStop(kWatcherRetryPause)) break;
    }
  });
}

void DeviceListController::StopDeviceWatcher() { watcher_process_.Stop(); }

bool DeviceListController::RequireDevice() {
  if (!globals_.CurrentSerial.Get().empty()) return true;
  ui_.MessageBox("请先连接一台设备！", "提示", core::mb::kIconInformation | core::mb::kForeground);
  Post([this] {
    if (hooks_.show_devices_page) hooks_.show_devices_page();
  });
  return false;
}

void DeviceListController::FillDeviceCombo() {
  const std::vector<std::string> items = DeviceComboItems(Tools());
  if (controls_.device_combo == nullptr) return;
  filling_ = true;
  controls_.device_combo->clear();
  for (const std::string& item : items) controls_.device_combo->addItem(Q(item));
  controls_.device_combo->setCurrentText(Q(globals_.CurrentSerial.Get()));
  filling_ = false;
}

void DeviceListController::SelectDevice(int index) {
  if (controls_.list == nullptr || controls_.list->item(index) == nullptr) return;
  const Selection selection = SelectEntry(controls_.list->item(index)->text().toStdString());
  if (selection.changed) {
    globals_.CurrentIsFastboot = selection.device.is_fastboot;
    globals_.CurrentSerial.Set(selection.device.serial);
    if (controls_.current_device != nullptr) {
      controls_.current_device->setText(Q(selection.device.device_caption));
    }
    if (controls_.tools_title != nullptr) controls_.tools_title->setText(Q(selection.device.tools_caption));
  }
  if (hooks_.load_device_info) hooks_.load_device_info();
}

void DeviceListController::OnDoubleClicked(QListWidgetItem*) {
  if (hooks_.load_device_info) hooks_.load_device_info();
  if (hooks_.show_tools_page) hooks_.show_tools_page();
  if (controls_.tools_title != nullptr) controls_.tools_title->setText(Q(globals_.CurrentSerial.Get() + "-工具"));
}

void DeviceListController::OnComboChosen(int index) {
  if (filling_ || controls_.device_combo == nullptr || index < 0) return;
  globals_.CurrentSerial.Set(controls_.device_combo->itemText(index).toStdString());
  if (!globals_.CurrentSerial.Get().empty() && hooks_.load_device_info) hooks_.load_device_info();
}

QIcon DeviceListController::EntryIcon(EntryKind kind) { return QIcon(DrawDeviceIcon(kind)); }

}  // namespace bw::device::ui
