// The app page of the tools tab (tools tab 1): the install box with its chooser and the package information
// it shows, and the group that acts on one installed package — extract, uninstall, freeze, unfreeze,
// force-stop, clear data, launch — with the switch that follows the device's foreground app.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/user_interaction.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace bw::shell {
class SlideSwitch;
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
  // Places the page's controls on tab and wires them. Every service must be given.
  AppPage(QWidget* tab, AppPageServices services, QObject* parent = nullptr);

  // Content-change handlers of the install box and the package-name box.
  void ShowApkFileInfo();
  void ShowInstalledAppInfo();
  // 按钮_应用_上传文件.
  void ChooseApkFile();

  // The eight package buttons (package_buttons.cpp).
  void ExtractApk();
  void UninstallPackage();
  void UninstallKeepData();
  void FreezePackage();
  void UnfreezePackage();
  void ForceStopPackage();
  void ClearPackageData();
  void LaunchActivity();

  // The capture switch flipped, and one tick of its timer.
  void SetCaptureOn(bool on);
  void CaptureForeground();

 private:
  void BuildControls(QWidget* tab);
  void ConnectControls();
  void SetMuted(bool muted);
  // The package name of the box, or "" after telling the user it is not a valid one.
  std::string CheckedPackageName();
  bool RequireDevice();
  void Uninstall(bool keep_data);
  // Runs one adb call of this page and gives its output with \n line ends.
  std::string Run(const core::Command& command);
  // An information box on success, otherwise an error box that quotes the tool.
  void Report(bool failed, const std::string& success_text, const std::string& failure_title,
              const std::string& output);
  std::string Serial() const;

  core::Globals& globals_;
  core::UserInteraction& ui_;
  core::CommandRunner& runner_;
  std::function<bool()> require_device_;

  QLineEdit* install_box_ = nullptr;                 // 编辑框_应用_安装
  QPushButton* choose_button_ = nullptr;             // 按钮_应用_上传文件
  QPlainTextEdit* info_box_ = nullptr;               // 编辑框_应用_应用信息
  QLineEdit* package_box_ = nullptr;                 // 编辑框_应用_包名
  QLineEdit* activity_box_ = nullptr;                // 编辑框_应用_活动名
  shell::SlideSwitch* capture_switch_ = nullptr;  // 滑动按钮_截取包名开关
  QTimer* capture_timer_ = nullptr;                  // 时钟_截取包名

  // Tool calls keep the UI responsive, so a newer change can arrive while an older lookup waits: only the
  // latest lookup may write the information box.
  unsigned info_generation_ = 0;
  bool capture_running_ = false;
};

}  // namespace bw::apps::ui
