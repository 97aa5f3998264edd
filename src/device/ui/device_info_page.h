// The information tab's device part: the information box with its refresh button, the status group with
// its four gauges and refresh button, and the copy on double-click. A load runs on a worker (one adb run
// for the text, one for the gauges) and posts what it read to the UI thread. A load is for one device: one
// asked for while a load of the same device runs does nothing, one for another device cancels the running
// one, and what a load or status refresh reads is shown only while its device is still current. A finished
// load also sets the screen page's labels and density slider and the installer's watch mode, where those
// controls exist.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "device/device_info.h"
#include "shell/area.h"
#include "shell/background_jobs.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace bw::device::ui {

class DeviceInfoPage : public QObject {
  Q_OBJECT

 public:
  // Builds the controls into tab. What other tabs show of the device goes to facts; require_device is the
  // device guard.
  DeviceInfoPage(QWidget* tab, const shell::AreaContext& context, shell::DeviceFacts& facts,
                 std::function<bool()> require_device, QObject* parent = nullptr);
  ~DeviceInfoPage() override;

  // Starts a load of the current device unless one of that device runs; a load of another device is
  // cancelled and its result dropped.
  void LoadDeviceInfo();
  // The current device changed: a load of another device gives way to one of the current device (when it
  // can answer), a box that shows another device's information goes back to its design-time text, and
  // loads that device again when it is current once more.
  void CurrentDeviceChanged();
  // Reads the four gauges again (the status group's button); nothing while a load or a refresh runs.
  void RefreshSystemStatus();
  // Puts the serial, the box's text and the Powered-by line on the clipboard and says so.
  void CopyDeviceInfo();
  bool busy() const { return busy_; }
  // Whether the last load found one of the watch models the installer handles specially.
  bool watch_mode() const { return watch_mode_; }

 signals:
  // A load has put its result on the page (text and gauges, or the problem's message).
  void InformationLoaded();
  // A status refresh has set the gauges.
  void StatusRefreshed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct GaugeControls {
    QProgressBar* bar = nullptr;
    QLabel* caption = nullptr;
    QLabel* label = nullptr;
    QString caption_text;  // before any load
  };
  GaugeControls PlaceGauge(QWidget* group, int row, const char* bar, const char* caption,
                           const char* caption_text, const char* label);
  void ShowText(const std::string& serial, const DeviceInfo& info);
  void ShowStatus(const SystemStatus& status);
  void ShowScreen(const ScreenFacts& screen);
  void SetWatchMode(bool on);
  void ClearAppLists();
  void ShowNoDevice();
  void EndLoad();

  const shell::AreaContext& context_;
  shell::DeviceFacts& facts_;
  std::function<bool()> require_device_;
  QPlainTextEdit* box_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* status_refresh_ = nullptr;
  GaugeControls cpu_, ram_, storage_, battery_;
  bool busy_ = false;  // DeviceInfoBusy: UI thread only
  bool status_busy_ = false;
  bool watch_mode_ = false;
  std::string load_serial_;   // the device of the running load
  std::string shown_serial_;  // the device whose information (or problem) the box shows; empty: none
  // The device the box showed until it stopped being current, or whose state it shows instead of its
  // information: the box loads it when it is current and ready.
  std::string left_serial_;
  int load_generation_ = 0;  // a result of an older load is dropped
  core::CancelToken load_cancel_;
  shell::BackgroundJobs jobs_;
};

}  // namespace bw::device::ui
