// The screen group of the screen tab: the current resolution and densities, the density slider and box
// with their buttons, and the resolution boxes with theirs. Each change runs on a worker; the button that
// started it stays disabled until the answer is shown. The labels are reloaded from `wm size` and
// `wm density` after a density change or either reset, and when the tab is shown for a device whose values
// it does not hold yet.
#pragma once

#include <QObject>
#include <string>

#include "core/command.h"
#include "input/ui/input_services.h"
#include "shell/area.h"
#include "shell/background_jobs.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace bw::input::ui {

class ScreenControls : public QObject {
  Q_OBJECT

 public:
  ScreenControls(QWidget* tab, InputServices services, QObject* parent = nullptr);
  ~ScreenControls() override;

  // Reads the screen values of the current device into the labels and the slider (on a worker).
  void ReloadScreenInfo();
  // The current device changed: read its values now when the tab is in view, else when it comes into view.
  void DeviceChanged();
  // Shows what the information tab read of the device's screen.
  void ShowScreenReading(const shell::ScreenReading& screen);
  // 标签_屏幕_当前分辨率: the device's resolution as last read, which the touch panel maps its points by.
  QLabel* resolution_label() const { return resolution_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A reading of the screen values was started.
  void ScreenInfoRequested();
  // The labels and the slider show a fresh reading.
  void ScreenInfoLoaded();

 private:
  void SliderMoved(int position);
  void ChangeDensity();
  void ChangeSize();
  // Runs command and shows done_text unless the answer shows a failure; then reloads when asked.
  void RunWm(QPushButton* button, const core::Command& command, const char* done_text, bool reload);

  InputServices services_;
  QSlider* slider_ = nullptr;
  QLineEdit* density_box_ = nullptr;
  QLabel* density_label_ = nullptr;
  QLineEdit* width_box_ = nullptr;
  QLineEdit* height_box_ = nullptr;
  QLabel* resolution_ = nullptr;
  QLabel* current_dpi_ = nullptr;
  QLabel* default_dpi_ = nullptr;
  QPushButton* density_button_ = nullptr;
  QPushButton* density_reset_ = nullptr;
  QPushButton* size_button_ = nullptr;
  QPushButton* size_reset_ = nullptr;
  QWidget* tab_ = nullptr;
  std::string loaded_serial_;  // the device whose values the labels show or are being read
  int reload_generation_ = 0;
  shell::BackgroundJobs worker_{this, kInputRunDeadline};
};

}  // namespace bw::input::ui
