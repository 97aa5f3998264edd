// The app page of the tools tab (tools tab 1): the install box with its chooser and the package information
// it shows, and the group that acts on one installed package — extract, uninstall, freeze, unfreeze,
// force-stop, clear data, launch — with the switch that follows the device's foreground app.
// No tool runs on the UI thread: every run goes to the page's worker, and its result comes back here.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/run_control.h"
#include "core/user_interaction.h"
#include "shell/background_jobs.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace bw::shell {
class SlideSwitch;
}

namespace bw::apps {
struct ToolRun;
}

namespace bw::apps::ui {

struct AppPageServices {
  core::Globals* globals = nullptr;
  core::UserInteraction* ui = nullptr;
  core::CommandRunner* runner = nullptr;
  // The device guard: true when a device is current; otherwise it tells the user and shows the devices page.
  std::function<bool()> require_device;
};

class AppPage : public QObject {
  Q_OBJECT

 public:
  // Places the page's controls on tab and wires them. Every service must be given; the runner must be safe
  // to use from worker threads and outlive the page.
  AppPage(QWidget* tab, AppPageServices services, QObject* parent = nullptr);
  // Cancels the runs still going (their tools are ended) and joins the worker threads.
  ~AppPage() override;

  // Content-change handlers of the install box and the package-name box: after a short pause in the
  // changes the newest text is looked up; an answer for an older text is dropped.
  void ShowApkFileInfo();
  void ShowInstalledAppInfo();
  // 按钮_应用_上传文件.
  void ChooseApkFile();
  // Puts a package in the package box (its information follows) or a file in the install box.
  void ShowPackage(const std::string& package);
  void SetInstallPath(const QString& path);
  QLineEdit* install_box() const { return install_box_; }

  // The eight package buttons (package_buttons.cpp). Each may finish after it returns; done is called on
  // the UI thread once the operation is over, whichever way it ended.
  using Done = std::function<void()>;
  void ExtractApk(Done done);
  void UninstallPackage(Done done);
  void UninstallKeepData(Done done);
  void FreezePackage(Done done);
  void UnfreezePackage(Done done);
  void ForceStopPackage(Done done);
  void ClearPackageData(Done done);
  void LaunchActivity(Done done);

  // The capture switch flipped, and one tick of its timer (the boxes change when the answer arrives).
  void SetCaptureOn(bool on);
  void CaptureForeground();

 signals:
  // The answer of an information lookup arrived: shown when it was still the newest, dropped otherwise.
  void InfoAnswered(bool shown);

 private:
  enum class InfoSource { kApkFile, kInstalled };

  void BuildControls(QWidget* tab);
  void ConnectControls();
  void SetMuted(bool muted);
  void RequestInfo(InfoSource source);
  void StartInfoLookup();
  void ShowInfo(const std::string& text);
  // The package name of the box, or "" after telling the user it is not a valid one.
  std::string CheckedPackageName();
  bool RequireDevice();
  void Uninstall(bool keep_data, Done done);
  void ConfirmSystemUninstall(bool keep_data, const std::string& serial, const std::string& name,
                              const ToolRun& pm_path, Done done);
  // Runs command on the worker, then reports: success_text when the run completed and failed() finds no
  // failure in its output, otherwise an error box quoting it under failure_title.
  void RunAndReport(core::Command command, std::function<bool(const std::string&)> failed,
                    std::string success_text, std::string failure_title, Done done);
  // An information box on success, otherwise an error box that quotes the tool.
  void Report(bool failed, const std::string& success_text, const std::string& failure_title,
              const std::string& log);
  // After "pm path" named no file: the device's error when it gave one, else "not installed".
  void ReportNotListed(const ToolRun& pm_path, const std::string& failure_title, const std::string& name);
  std::string Serial() const;
  // The current device's serial when adb can talk to it now, else "" (so the builders refuse the call).
  std::string ReadySerial() const;

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  std::function<bool()> require_device_;

  QLineEdit* install_box_ = nullptr;              // 编辑框_应用_安装
  QPushButton* choose_button_ = nullptr;          // 按钮_应用_上传文件
  QPlainTextEdit* info_box_ = nullptr;            // 编辑框_应用_应用信息
  QLineEdit* package_box_ = nullptr;              // 编辑框_应用_包名
  QLineEdit* activity_box_ = nullptr;             // 编辑框_应用_活动名
  shell::SlideSwitch* capture_switch_ = nullptr;  // 滑动按钮_截取包名开关
  QTimer* capture_timer_ = nullptr;               // 时钟_截取包名
  QTimer* info_timer_ = nullptr;                  // the pause in typing before a lookup starts

  // Only the newest lookup may write the information box; every change of either box makes a new one.
  unsigned info_generation_ = 0;
  InfoSource pending_source_ = InfoSource::kApkFile;
  std::optional<core::CancelToken> info_run_;  // the lookup in flight, cancelled when superseded
  bool capture_running_ = false;

  // Last, so it is the first member to go: no job outlives what it hands its result to.
  shell::BackgroundJobs worker_{this};
};

}  // namespace bw::apps::ui
