// The devices page at work: the device list and its refreshes, the watcher that refreshes it when adb says
// the device set changed, the current device, the small device combo of the tools page and the guard every
// device operation calls first. Refreshes run on worker threads and post what they found to the UI thread.
#pragma once

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/stoppable_process.h"
#include "core/user_interaction.h"
#include "device/device_list.h"

class QComboBox;
class QLabel;
class QWidget;

namespace bw::device::ui {

// The item data role that holds an entry's EntryKind (as int).
inline constexpr int kEntryKindRole = Qt::UserRole + 1;

// The controls the controller fills (owned by the main window) and what it asks of the window.
struct DevicePageControls {
  QListWidget* list = nullptr;          // 设备列表
  QLabel* current_device = nullptr;     // 当前设备
  QLabel* tools_title = nullptr;        // 标签_设备_所有工具
  QComboBox* device_combo = nullptr;    // 组合框_小设备选择
};

struct DevicePageHooks {
  std::function<void()> show_devices_page;  // slide to the devices page and select it
  std::function<void()> show_tools_page;    // back button, slide to the tools page and select it
  std::function<void()> load_device_info;   // start the device-information load (a later feature)
};

class DeviceListController : public QObject {
  Q_OBJECT

 public:
  DeviceListController(core::Globals& globals, core::UserInteraction& ui, core::CommandRunner& runner,
                       DevicePageControls controls, DevicePageHooks hooks, QObject* parent = nullptr);
  // Stops the watcher and waits for every refresh still running.
  ~DeviceListController() override;

  // Rebuilds the list on the calling thread (never the UI thread's event loop is blocked: UI changes are
  // posted). False at once when another refresh is running.
  bool RefreshDeviceList();
  // Runs RefreshDeviceList on a new worker thread.
  void RefreshDeviceListAsync();
  // Starts the thread that runs "adb track-devices" for the rest of the program's life.
  void StartDeviceWatcher();
  // Ends the watcher's child by its id; the watcher thread then ends.
  void StopDeviceWatcher();
  // Stops the watcher and waits for it and for every refresh still running (UI thread).
  void Shutdown();

  // True when a device is current; otherwise tells the user, shows the devices page and returns false.
  bool RequireDevice();
  // Refills the small device combo from "adb devices" (on the calling thread).
  void FillDeviceCombo();
  // The user chose entry `index` of the list.
  void SelectDevice(int index);

  // The type detection setting (Option.ini line 7), read by refreshes on any thread.
  void SetVerifyDevice(bool on) { verify_device_ = on; }

  static QIcon EntryIcon(EntryKind kind);

 signals:
  // A refresh has put its result on the page.
  void Refreshed();

 private:
  DeviceTools Tools() const;
  void Post(std::function<void()> fn);
  void ShowList(const DeviceList& list, const std::vector<std::string>& combo_items);
  void OnDoubleClicked(QListWidgetItem* item);
  void OnComboChosen(int index);

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  DevicePageControls controls_;
  DevicePageHooks hooks_;
  std::atomic<bool> verify_device_{true};
  // A change the watcher reported while a refresh was running: that refresh runs once more.
  std::atomic<bool> rerun_requested_{false};
  bool filling_ = false;  // the list or combo is being filled by a refresh, not chosen by the user

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex workers_mutex_;
  std::vector<Worker> workers_;  // refreshes on their own threads; finished ones are joined on the next start
  core::StoppableProcess watcher_process_;
  std::thread watcher_;
};

}  // namespace bw::device::ui
