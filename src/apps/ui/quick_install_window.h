// The quick-install window, opened instead of the main window when the program starts with a file: the
// APK's six lines, a device combo, a connect box, one-click installation to the chosen device, and the way
// on to the main window.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/user_interaction.h"
#include "shell/background_jobs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bw::device::ui {
class WirelessConnector;
}

namespace bw::apps::ui {

class InstallRun;

// How the window ended.
enum class QuickInstallEnd : int {
  kClosed = 0,          // the user closed it
  kOpenMainWindow = 1,  // 启动主程序: the main window follows in the same process
  kInvalidApk = 2,      // the file was not an APK: the program ends
};

class QuickInstallWindow : public QWidget {
  Q_OBJECT

 public:
  // The services must outlive the window; the runner must be safe to use from worker threads. The APK path
  // is globals.CommandLineArgs[0] (the window may rewrite it, see QuickInstallWindowCreated).
  QuickInstallWindow(core::Globals& globals, core::UserInteraction& ui, core::CommandRunner& runner,
                     QWidget* parent = nullptr);
  ~QuickInstallWindow() override;

  // The creation handler: the .apk.1 renaming under 1toAPK=TRUE, the APK's lines (an unreadable file ends
  // the window with kInvalidApk after the error box), and the device combo.
  void QuickInstallWindowCreated();
  void FillDeviceChoice();
  void QuickInstallClicked();
  void OpenMainWindow();
  void ConnectClicked();
  // The program's end from this window (its close button, the system's request to end), as the main window
  // ends: the installation is cut short, every child of ours ended (killed after a short grace), the adb
  // server this program started asked to end, then the window ends with kClosed. Does nothing once ended.
  void CloseProgram();

  const std::string& apk_path() const { return apk_path_; }

 signals:
  void Ended(int end);  // a QuickInstallEnd
  void LabelsFilled();
  void DevicesFilled();
  void InstallDone();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowBadging(const std::string& dump);
  void End(QuickInstallEnd end);

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  std::string apk_path_;
  bool ended_ = false;

  QLabel* labels_[6] = {};
  QComboBox* devices_ = nullptr;  // 设备选择
  QLineEdit* address_ = nullptr;  // 连接新设备
  QPushButton* install_ = nullptr;
  InstallRun* run_ = nullptr;
  device::ui::WirelessConnector* connector_ = nullptr;

  shell::BackgroundJobs worker_{this};
};

// Shows the window for the program's file argument and waits until it ends; returns how it ended. prepare,
// when given, dresses and wires the window (the user's theme, the roads out) before it is shown.
QuickInstallEnd RunQuickInstallWindow(core::Globals& globals, core::UserInteraction& ui,
                                      core::CommandRunner& runner,
                                      const std::function<void(QuickInstallWindow& window)>& prepare = {});

}  // namespace bw::apps::ui
