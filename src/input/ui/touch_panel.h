// The touch group "虚拟触控": the screen preview, its control panel (drag strip, touch mode and its
// settings pages, coordinate read-out, save button, auto-capture switch and timer), and what a press on the
// preview sends: a tap, a long press, or a swipe between two pressed points, scaled to the shown picture.
// Captures and touches run on a worker; a capture never overlaps another one started by the timer (a tick
// that finds one running is skipped), and "截图成功" is told only when a new picture was taken. Auto capture
// belongs to the device it was started for: it captures that device only and stops, with a notice, once that
// device is no longer the current one.
#pragma once

#include <QObject>
#include <QPoint>
#include <string>

#include "input/screen_fit.h"
#include "input/screenshot.h"
#include "input/ui/input_services.h"
#include "shell/background_jobs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;

namespace bw::shell {
class SlideSwitch;
}

namespace bw::input::ui {

class PreviewPicture;

class TouchPanel : public QObject {
  Q_OBJECT

 public:
  // group: the group box to fill; resolution_label: 标签_屏幕_当前分辨率, read at each use.
  TouchPanel(QWidget* group, QLabel* resolution_label, InputServices services, QObject* parent = nullptr);
  ~TouchPanel() override;

  void SaveScreenshot();
  void AutoCaptureSwitch(bool on);
  void AutoCaptureTick();
  // The current device changed: auto capture of another device stops.
  void DeviceChanged();
  // 时钟2, the auto-capture timer (stopped first at close).
  QTimer* capture_timer() const { return timer_; }
  void PreviewMouseDown(QPoint at);
  void PreviewMouseMove(QPoint at);
  void TouchModeChanged(int index);

 signals:
  // A capture's answer was handled (ok: a new picture is shown).
  void CaptureFinished(bool ok);
  // A timer tick found a capture still running and started none.
  void AutoCaptureSkipped();
  // A touch command's run ended.
  void TouchSent();

 private:
  void StartCapture(const std::string& serial, bool save);
  // True when auto capture runs and its device is still current and can answer.
  bool AutoCaptureDeviceCurrent() const;
  void StopAutoCapture();
  void ShowCapture(const CaptureResult& result);
  void KeepScreenshot(const CaptureResult& result);
  void SendTouch(const core::Command& command);
  // The size a preview point is scaled to: the shown picture's own (what the user points at, whatever the
  // resolution label says since), or the label's before any picture is shown.
  Resolution PictureSize() const;
  DevicePoint PointAt(QPoint at) const;

  InputServices services_;
  QLabel* resolution_label_ = nullptr;
  PreviewPicture* preview_ = nullptr;
  QWidget* panel_ = nullptr;
  QComboBox* mode_ = nullptr;
  QStackedWidget* mode_pages_ = nullptr;
  QLabel* read_out_ = nullptr;
  QLineEdit* interval_box_ = nullptr;
  QLineEdit* press_time_box_ = nullptr;
  QLineEdit* swipe_time_box_ = nullptr;
  QLabel* swipe_start_ = nullptr;
  QLabel* swipe_end_ = nullptr;
  QPushButton* save_button_ = nullptr;
  shell::SlideSwitch* auto_switch_ = nullptr;
  QTimer* timer_ = nullptr;
  Resolution shown_size_;  // of the picture in the preview; 0x0 before the first
  bool capture_running_ = false;
  std::string auto_serial_;  // the device auto capture runs for; empty when it is off
  core::CancelToken auto_capture_cancel_;
  shell::BackgroundJobs worker_{this, kInputRunDeadline};
};

}  // namespace bw::input::ui
