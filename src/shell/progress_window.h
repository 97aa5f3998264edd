// The progress window: a turning spinner and a caption while a long command runs; in install mode it also
// shows a percentage that the installer's timer keeps current. A run that may harm the device when cut short
// can make cancelling ask first, and can show what the tool is doing line by line.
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
  // From now on the window is cancelled (rejected) only when confirm returns true: the Cancel button and
  // closing the window ask it first, and Esc does nothing, so no single key cuts the run short. confirm runs
  // on the UI thread and may show a modal question; the run may end (and the window close) meanwhile.
  void RequireCancelConfirmation(std::function<bool()> confirm);
  // Shows one line of what the run is doing in place of the note under the caption (wrapped over the room
  // of the bar, which has nothing to measure then and goes).
  void ShowLine(const QString& line);

  void reject() override;

  bool install_mode() const { return install_mode_; }
  double spinner_angle() const { return angle_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Spin();

  double angle_ = 0;
  bool install_mode_ = false;
  InstallTick install_tick_;
  std::function<bool()> confirm_cancel_;
};

}  // namespace bw::shell
