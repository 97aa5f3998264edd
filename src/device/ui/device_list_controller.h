// The devices page at work: the device list and its refreshes, the watcher that refreshes it when adb says
// the device set changed, the current device, the small device combo of the tools page and the guard every
// device operation calls first. Tools run on worker threads, which post what they found to the UI thread;
// the current device (core::Globals::Current) is changed only there, by this controller.
#pragma once

#include <QListWidget>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/stoppable_process.h"
#include "core/tool_output.h"
#include "core/user_interaction.h"
#include "device/current_choice.h"
#include "device/device_list.h"
#include "shell/background_jobs.h"

class QComboBox;
class QLabel;

namespace bw::device::ui {

// Item data of the list's entries (and, for the device roles, of the combo's items).
inline constexpr int kEntryKindRole = Qt::UserRole + 1;      // EntryKind as int
inline constexpr int kEntrySerialRole = Qt::UserRole + 2;    // bare serial
inline constexpr int kEntryStateRole = Qt::UserRole + 3;     // adb state word, or "fastboot"
inline constexpr int kEntryFastbootRole = Qt::UserRole + 4;  // listed by fastboot

// The controls the controller fills (owned by the window) and what it asks of the window.
struct DevicePageControls {
  QListWidget* list = nullptr;        // 设备列表
  QLabel* current_device = nullptr;   // 当前设备
  QLabel* tools_title = nullptr;      // 标签_设备_所有工具
  QComboBox* device_combo = nullptr;  // 组合框_小设备选择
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
  // Stops the watcher and waits for it and for every worker still running.
  ~DeviceListController() override;

  // Rebuilds the list on the calling worker thread and posts the result to the UI thread. False at once when
  // another refresh is running (that one then runs again if the watcher asked meanwhile). Called on the UI
  // thread it starts a worker instead, so no tool runs there.
  bool RefreshDeviceList();
  // Runs RefreshDeviceList on a new worker thread.
  void RefreshDeviceListAsync();
  // Starts the thread that runs "adb track-devices" for the rest of the program's life: its first listing
  // is the state at start, every later one that differs from the last a change that refreshes the list.
  // When adb's server ends, the watcher starts again after a pause that grows while it keeps failing.
  void StartDeviceWatcher();
  // Ends the watcher's child by its id, or its pause; the watcher thread then ends.
  void StopDeviceWatcher();
  // Stops the watcher and waits for it and for every worker still running (UI thread).
  void Shutdown();
  // The program's state on the desktop: coming back to the front refreshes the list, as adb tells no
  // watcher when a network device goes offline.
  void ApplicationStateChanged(Qt::ApplicationState state);

  // The guard of every adb operation: true when the current device is in the "device" state. Otherwise
  // tells the user why (no device, not authorised, offline, fastboot mode …), shows the devices page and
  // returns false at once, without running anything.
  bool RequireDevice();
  // The same for fastboot operations: true when the current device is listed by fastboot.
  bool RequireFastbootDevice();

  // Refills the small device combo from "adb devices" on a worker; ComboFilled follows.
  void FillDeviceCombo();
  // The user chose entry `index` of the list. An entry that cannot be used changes nothing (a notice says
  // why); the device-information load starts in every case.
  void SelectDevice(int index);

  static QIcon EntryIcon(EntryKind kind);

 signals:
  // A refresh has put its result on the page and every entry has its final look.
  void Refreshed();
  // The combo has been refilled by FillDeviceCombo.
  void ComboFilled();
  // The watcher saw the device set change (a refresh follows, or is merged into the one running).
  void DeviceSetChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DeviceTools Tools() const;
  void Post(std::function<void()> fn);
  void StartWorker(std::function<void()> work);
  void ShowList(const DeviceList& list);
  // A probe's answer: the entry at index gets its final look, when it is still the device probed.
  void ShowEntry(size_t index, const DeviceEntry& entry);
  static void SetItem(QListWidgetItem* item, const DeviceEntry& entry);
  bool recolour_queued_ = false;
  void FillCombo(const std::vector<core::ListedDevice>& devices);
  // The one place the current device changes: the value, its old halves and the captions together.
  void SetCurrent(const core::DeviceChoice& device, const DeviceCaptions& captions);
  bool Require(DeviceNeed need);
  void Choose(const core::DeviceChoice& device, const std::string& model);
  // The list's highlight goes to the current device's entry, or nowhere when it is not listed.
  void HighlightCurrent();
  void OnDoubleClicked(QListWidgetItem* item);
  void OnComboChosen(int index);
  // A refresh now, or once more after the one running.
  void RequestRefresh();
  // adb answered a run for the current device that it is offline or gone (UI thread).
  void OnUnreachable(const core::UnreachableDevice& device);
  void WatchDevices();

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  DevicePageControls controls_;
  DevicePageHooks hooks_;
  // A change the watcher reported while a refresh was running: that refresh runs once more.
  std::atomic<bool> rerun_requested_{false};
  bool filling_ = false;  // the list or combo is being filled, not chosen by the user
  // The device the user chose last (UI thread); empty until they choose one. Refreshes take the first entry
  // only while it is empty, and otherwise make no device current but this one.
  core::DeviceChoice chosen_;
  bool startup_notice_removed_ = false;  // the start-up notice goes with the first list
  bool away_ = false;                    // the program has left the front since it was last there
  int run_end_observer_ = 0;             // on runner_, while not shut down

  core::StoppableProcess watcher_process_;
  bool watcher_started_ = false;  // UI thread
  shell::BackgroundJobs watcher_{this};
  shell::BackgroundJobs workers_{this};
};

}  // namespace bw::device::ui
