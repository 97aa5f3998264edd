// The installation part of the app page: the three option boxes (InstallOptions), the install button, the
// watch-mode label, and InstallButtonClicked with the checks that come before the installation routine.
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "apps/install.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/user_interaction.h"
#include "shell/background_jobs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace bw::apps::ui {

class InstallRun;

struct InstallControlsServices {
  core::Globals* globals = nullptr;
  core::UserInteraction* ui = nullptr;
  core::CommandRunner* runner = nullptr;
  // The device guard: true when a device is current; otherwise it tells the user and shows the devices page.
  std::function<bool()> require_device;
};

class InstallControls : public QObject {
  Q_OBJECT

 public:
  // Places the controls on tab beside its install box 编辑框_应用_安装.
  InstallControls(QWidget* tab, QLineEdit* install_box, InstallControlsServices services,
                  QObject* parent = nullptr);
  ~InstallControls() override;

  // 按钮_软件_一键安装: InstallApk with the box's path and the options. Does nothing while its own
  // checks run; while the run installs (also for the store) the user is told to wait.
  void InstallButtonClicked();
  // InstallOptions as the boxes made it.
  const std::string& InstallOptions() const { return install_options_; }
  InstallRun& run() const { return *run_; }

 signals:
  // An installation ended with "Success": the app lists should be reloaded.
  void AppListsReloadRequested();
  // InstallButtonClicked is over, whichever way it ended.
  void InstallFinished();

 public:
  // Shows or hides the watch-mode note 标签_华为模式.
  void ShowWatchMode(bool on);

 private:
  void SetBusy(bool busy);
  // 强制安装 removes the installed package with its data: when the device has it (or does not say), the user
  // is asked first, and No ends the click with nothing done on the device.
  void AskBeforeForceInstall(const std::string& serial, const std::string& path, const std::string& package,
                             const InstallSettings& settings);
  void StartRun(const std::string& serial, const std::string& path, const InstallSettings& settings);
  // The click's work is over.
  void Done();

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  std::function<bool()> require_device_;
  std::string install_options_;
  bool busy_ = false;

  QLineEdit* install_box_ = nullptr;
  QCheckBox* grant_box_ = nullptr;      // 选择框_软件_授予权限
  QCheckBox* replace_box_ = nullptr;    // 选择框_软件_强制安装
  QCheckBox* downgrade_box_ = nullptr;  // 选择框_软件_降级安装
  QPushButton* install_button_ = nullptr;
  QLabel* watch_label_ = nullptr;  // 标签_华为模式
  InstallRun* run_ = nullptr;

  shell::BackgroundJobs worker_{this};
};

}  // namespace bw::apps::ui
