// The eight buttons of the package group. Each reads the package name at the moment of the click, runs the
// device guard and the name check, and claims success only when the tool's answer carries no failure sign.
#include <QLineEdit>

#include "apps/badging_dump.h"
#include "apps/package_ops.h"
#include "apps/ui/app_page.h"
#include "core/adb_commands.h"
#include "core/checked_move.h"

namespace bw::apps::ui {

namespace {

constexpr unsigned kInfoBox = core::mb::kIconInformation;
constexpr unsigned kErrorBox = core::mb::kIconError;

}  // namespace

bool AppPage::RequireDevice() { return !require_device_ || require_device_(); }

std::string AppPage::CheckedPackageName() {
  const std::string name = package_box_->text().toStdString();
  if (PackageNameAccepted(name)) return name;
  ui_.MessageBox("非法的软件包名！", "错误", kErrorBox);
  return {};
}

void AppPage::Report(bool failed, const std::string& success_text, const std::string& failure_title,
                     const std::string& output) {
  if (failed) {
    ui_.MessageBox(failure_title + "，ADB返回错误日志：\n" + output, "错误", kErrorBox);
  } else {
    ui_.MessageBox(success_text, "提示", kInfoBox);
  }
}

void AppPage::ExtractApk() {
  if (!RequireDevice()) return;
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string device_path = BaseApkPath(Run(core::AdbPmPath(globals_.ToolDir, Serial(), name)));
  const std::string folder = ui_.ChooseFolder("请选择保存目录：");
  if (folder.empty() || device_path.empty()) return;
  Run(core::AdbPull(globals_.ToolDir, Serial(), device_path, folder));
  // adb names the pulled file after the device's file; the copy is kept under the package's name.
  core::MoveFileIfValid(folder + "/" + PulledFileName(device_path), folder + "/" + name + ".apk");
}

void AppPage::UninstallPackage() { Uninstall(false); }
void AppPage::UninstallKeepData() { Uninstall(true); }

void AppPage::Uninstall(bool keep_data) {
  if (!RequireDevice()) return;
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string output = Run(keep_data ? core::AdbUninstallKeepData(globals_.ToolDir, Serial(), name)
                                           : core::AdbUninstall(globals_.ToolDir, Serial(), name));
  core::TrayNoticeRequest notice;
  notice.title = "提示";
  notice.kind = core::NoticeKind::kInformation;
  notice.timeout_seconds = 10;
  if (!UninstallRefused(output)) {
    if (OutputShowsFailure(output, {name})) {
      Report(true, {}, "卸载失败", output);
      return;
    }
    notice.text = (keep_data ? "已保留数据卸载应用 " : "已卸载应用 ") + name;
    ui_.ShowTrayNotice(notice);
    return;
  }
  const core::MsgAnswer answer =
      ui_.MessageBox("该应用为系统应用，请谨慎卸载，否则可能会使手机变砖！是否继续？", "警告",
                     core::mb::kIconWarning | core::mb::kOkCancel);
  if (answer != core::MsgAnswer::kOk) return;
  // adb's own uninstall is refused for system apps; the package manager can still remove the package for
  // the current user, which is what the user just confirmed.
  const std::string removal = Run(core::AdbPmUninstallForFirstUser(globals_.ToolDir, Serial(), name));
  if (OutputShowsFailure(removal, {name})) {
    Report(true, {}, "卸载失败", removal);
    return;
  }
  notice.text = (keep_data ? "已保留数据卸载系统应用 " : "已卸载系统应用 ") + name;
  ui_.ShowTrayNotice(notice);
}

void AppPage::FreezePackage() {
  if (!RequireDevice()) return;
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string disable = Run(core::AdbPmDisable(globals_.ToolDir, Serial(), name));
  const std::string disable_user = Run(core::AdbPmDisableUser(globals_.ToolDir, Serial(), name));
  Report(!FreezeSucceeded(disable, disable_user), "冻结成功！", "冻结失败", disable + disable_user);
}

void AppPage::UnfreezePackage() {
  if (!RequireDevice()) return;
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string output = Run(core::AdbPmEnable(globals_.ToolDir, Serial(), name));
  Report(OutputShowsFailure(output, {name}), "解冻成功！", "解冻失败", output);
}

void AppPage::ForceStopPackage() {
  if (!RequireDevice()) return;
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string output = Run(core::AdbForceStop(globals_.ToolDir, Serial(), name));
  Report(OutputShowsFailure(output, {name}), "停止成功！", "停止失败", output);
}

// No device guard: the command runs even without a current device (adb then names the problem).
void AppPage::ClearPackageData() {
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string output = Run(core::AdbPmClear(globals_.ToolDir, Serial(), name));
  Report(OutputShowsFailure(output, {name}), "执行成功！", "执行失败", output);
}

void AppPage::LaunchActivity() {
  if (!RequireDevice()) return;
  const std::string name = CheckedPackageName();
  if (name.empty()) return;
  const std::string activity = activity_box_->text().toStdString();
  const std::string output = Run(core::AdbStartActivity(globals_.ToolDir, Serial(), name, activity));
  // "cmp=com.x/.Main" names the activity; a bare word such as "Error" in the answer is still the tool's.
  Report(OutputShowsFailure(output, {name + "/" + activity, name}), "启动成功！", "启动失败", output);
}

}  // namespace bw::apps::ui
