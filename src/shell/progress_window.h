// The progress window: a turning spinner and a caption while a long command runs; in install mode it also
// shows a percentage that the installer's timer keeps current. A run that may harm the device when cut short
// can make cancelling ask first, and can show what the tool is doing line by line. Pages do not build it:
// ProgressRun (shell/progress_run.h) owns it for the length of one run.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace bw::shell {

class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  // Starts with its own caption "正在加载，请稍后......" and the bar, not in install mode.
  explicit ProgressWindow(QWidget* parent = nullptr);

  // The caption 标签EX1; an empty one keeps what is shown.
  void SetCaption(const QString& caption);
  // The note 标签EX2 under the caption.
  void SetNote(const QString& note);
  // The bar 进度条EX1 at value of maximum, the percentage label left as it is.
  void SetBar(int value, int maximum);
  // The bar and the percentage 标签EX3 ("N%", shown). In install mode exactly 100 ends the count: the bar
  // goes, the label says "正在安装中" and the tick stops; after that, false and nothing changes.
  bool SetPercent(int percent);
  // Install mode: the percentage label shows and tick runs every second until the count ends.
  void SetInstallMode(std::function<void()> tick);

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
  // Closing the window, either way, stops the install-mode tick: a closed window polls nothing.
  void done(int result) override;

  QString caption() const;
  QString note() const;
  bool install_mode() const { return install_mode_; }
  // Install mode before the count has reached 100.
  bool install_ticking() const;
  double spinner_angle() const { return angle_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Spin();
  void FitText();

  double angle_ = 0;
  bool install_mode_ = false;
  std::function<void()> install_tick_;
  std::function<bool()> confirm_cancel_;
  QWidget* spinner_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* note_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* percent_ = nullptr;
  QTimer* install_clock_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace bw::shell
