// The progress window: a turning spinner and a caption while a long command runs; in install mode it also
// shows a percentage that the installer's timer keeps current.
#pragma once

#include <QDialog>
#include <functional>

#include "core/globals.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace bw::shell {

class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  using InstallTick = std::function<void(ProgressWindow&)>;
  // The caption is DialogText when that is non-empty, else the window's own. A caption holding "安装"
  // selects install mode: install_tick then runs every second.
  explicit ProgressWindow(core::Globals& globals, QWidget* parent = nullptr, InstallTick install_tick = {});

  // Shows the button 按钮_进度_取消 "取消", which closes the window as rejected (as closing it does): for
  // runs the user may cut short, which the caller ends on rejected().
  void AllowCancel();

  bool install_mode() const { return install_mode_; }
  double spinner_angle() const { return angle_; }

 private:
  void Spin();

  double angle_ = 0;
  bool install_mode_ = false;
  InstallTick install_tick_;
};

}  // namespace bw::shell
