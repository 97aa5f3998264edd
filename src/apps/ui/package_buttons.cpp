// The eight buttons of the package group. Each reads the package name at the moment of the click, runs the
// device guard and the name check on the UI thread, runs its tools on the page's worker and claims success
// only when the tools' answers carry no failure sign. Questions (the folder, the system-app warning) are
// asked on the UI thread between worker steps.
#include <QLineEdit>
#include <optional>
#include <utility>

#include "apps/apk_extract.h"
#include "apps/badging_dump.h"
#include "apps/package_commands.h"
#include "apps/package_ops.h"
#include "apps/tool_runs.h"
#include "apps/ui/app_page.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"

namespace bw::apps::ui {

namespace {

// Short aliases for the two icon flags used by every box in this file.
constexpr unsigned kInfoBox = core::mb::kIconInformation;
constexpr unsigned kErrorBox = core::mb::kIconError;

}  // namespace

// An unset guard counts as passing. Every button returns through done() when a check fails, so the
// caller's completion runs on every path.
bool AppPage::RequireDevice() { return !require_device_ || require_device_(); }

// The box is read at the moment of the call. After the error box the result is empty, and callers
// take that empty string as the sign to stop and call done.
std::string AppPage::CheckedPackageName() {
  const std::string name = package_box_->text().toStdString();
  if (core::IsAndroidPackageName(name)) return name;
  ui_.MessageBox("非法的软件包名！", "错误", kErrorBox);
  return {};
}

// When failed is true, the success text is never shown, so callers that only report failure pass
// {} for it.
void AppPage::Report(bool failed, const std::string& success_text, const std::string& failure_title,
                     const std::string& log) {
  if (failed) {
    ui_.MessageBox(failure_title + "，ADB返回错误日志：\n" + log, "错误", kErrorBox);
  } else {
    ui_.MessageBox(success_text, "提示", kInfoBox);
  }
}

void AppPage::ReportNotListed(const ToolRun& pm_path, const std::string& failure_title,
                              const std::string& name) {
  // pm answers an unknown package with nothing; an adb error means the device could not be asked.
  if (!pm_path.completed || OutputShowsFailure(pm_path.text, {name})) {
    Report(true, {}, failure_title, pm_path.Log());
  } else {
    ui_.MessageBox("该应用未安装！", "提示", kInfoBox);
  }
}

// The shared path for buttons that run a single command. The command runs on the worker under
// kDeviceCallLimit. Back on the UI thread, a run that did not complete or whose text the predicate
// flags is reported as a failure. done runs after the box in both cases.
void AppPage::RunAndReport(core::Command command, std::function<bool(const std::string&)> failed,
                           std::string success_text, std::string failure_title, Done done) {
  worker_.Run(
      [&runner = runner_, command = std::move(command)](const core::RunControl& control) {
        return RunUnder(runner, command, WithLimit(control, kDeviceCallLimit));
      },
      [this, failed = std::move(failed), success_text = std::move(success_text),
       failure_title = std::move(failure_title), done = std::move(done)](const ToolRun& run) {
        Report(!run.completed || failed(run.text), success_text, failure_title, run.Log());
        done();
      });
}

// Runs in three steps: pm path on the worker, the folder question on the UI thread, then the pull
// on the worker. Each step finishes by calling done.
void AppPage::ExtractApk(Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  // Serial and tool folder are copied once at the click, so both worker steps use the same device
  // even if the choice changes meanwhile.
  const std::string serial = Serial();
  const std::string tool_dir = globals_.ToolDir;
  worker_.Run(
      [&runner = runner_, tool_dir, serial, name](const core::RunControl& control) {
        return RunUnder(runner, core::AdbPmPath(tool_dir, serial, name),
                        WithLimit(control, kDeviceCallLimit));
      },
      [this, tool_dir, serial, name, done](const ToolRun& paths) {
        const std::string device_path = BaseApkPath(paths.text);
        // An empty path means either that the package is not installed or that adb failed.
        // ReportNotListed tells these apart.
        if (device_path.empty()) {
          ReportNotListed(paths, "提取失败", name);
          return done();
        }
        // The folder is asked only after a path was found. An empty answer is taken as a cancel
        // and ends without a box.
        const std::string folder = ui_.ChooseFolder("请选择保存目录：");
        if (folder.empty()) return done();
        // The second run starts from the first run's completion on the UI thread, so the pull
        // never overlaps the path query.
        worker_.Run(
            [&runner = runner_, tool_dir, serial, name, device_path,
             folder](const core::RunControl& control) {
              // The pull runs under kPullLimit rather than the shorter device call limit used for
              // queries.
              return PullApkInto(runner, WithLimit(control, kPullLimit), tool_dir, serial, device_path,
                                 folder, name);
            },
            [this, folder, done](const ExtractResult& result) {
              // Each of the three outcomes shows exactly one box, then done runs.
              switch (result.outcome) {
                case ExtractResult::Outcome::kSaved:
                  ui_.MessageBox("安装包已保存到：\n" + result.saved_path, "提示", kInfoBox);
                  break;
                case ExtractResult::Outcome::kPullFailed:
                  Report(true, {}, "提取失败", result.log);
                  break;
                case ExtractResult::Outcome::kNotSaved:
                  ui_.MessageBox("提取失败，无法在该目录中保存安装包：\n" + folder, "错误", kErrorBox);
                  break;
              }
              done();
            });
      });
}

// Both buttons share Uninstall, and the flag only selects the adb command and the notice text.
void AppPage::UninstallPackage(Done done) { Uninstall(false, std::move(done)); }
void AppPage::UninstallKeepData(Done done) { Uninstall(true, std::move(done)); }

void AppPage::Uninstall(bool keep_data, Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  const std::string serial = Serial();
  const std::string tool_dir = globals_.ToolDir;
  worker_.Run(
      [&runner = runner_, tool_dir, serial, name, keep_data](const core::RunControl& control) {
        // One limited control covers both calls of this step.
        const core::RunControl limited = WithLimit(control, kDeviceCallLimit);
        const ToolRun uninstall = RunUnder(runner,
                                           keep_data ? core::AdbUninstallKeepData(tool_dir, serial, name)
                                                     : core::AdbUninstall(tool_dir, serial, name),
                                           limited);
        // The package manager refuses system apps and unknown packages alike; only "pm path" tells them
        // apart, so it is asked before the user is warned.
        std::optional<ToolRun> pm_path;
        // pm path is asked only when the uninstall completed and was refused. Otherwise pm_path
        // stays empty, and the reply below judges the uninstall alone.
        if (uninstall.completed && UninstallRefused(uninstall.text)) {
          pm_path = RunUnder(runner, core::AdbPmPath(tool_dir, serial, name), limited);
        }
        return std::pair{uninstall, pm_path};
      },
      [this, keep_data, serial, name, done](const std::pair<ToolRun, std::optional<ToolRun>>& runs) {
        const auto& [uninstall, pm_path] = runs;
        // A present pm_path hands the rest to ConfirmSystemUninstall, which then owns the call to
        // done.
        if (pm_path) return ConfirmSystemUninstall(keep_data, serial, name, *pm_path, done);
        if (!uninstall.completed || OutputShowsFailure(uninstall.text, {name})) {
          Report(true, {}, "卸载失败", uninstall.Log());
          return done();
        }
        // Success shows a tray notice rather than a modal box.
        ui_.ShowTrayNotice({"提示",
                            (keep_data ? "已保留数据卸载应用 " : "已卸载应用 ") + name,
                            {},
                            core::NoticeKind::kInformation,
                            10});
        done();
      });
}

void AppPage::ConfirmSystemUninstall(bool keep_data, const std::string& serial, const std::string& name,
                                     const ToolRun& pm_path, Done done) {
  // An empty or failed pm path means the refusal was not about a system app, so the warning is
  // skipped.
  if (!PackageListed(pm_path.text)) {
    ReportNotListed(pm_path, "卸载失败", name);
    return done();
  }
  const core::MsgAnswer answer =
      ui_.MessageBox("该应用为系统应用，请谨慎卸载，否则可能会使手机变砖！是否继续？", "警告",
                     core::mb::kIconWarning | core::mb::kOkCancel);
  // Any answer other than OK, including closing the box, ends without removing anything.
  if (answer != core::MsgAnswer::kOk) return done();
  // adb's own uninstall is refused for system apps; the package manager can still remove the package for
  // the current user, which is what the user just confirmed. The plain button drops the data as well.
  const core::Command removal = keep_data ? core::AdbPmUninstallForFirstUser(globals_.ToolDir, serial, name)
                                          : AdbPmRemoveForFirstUser(globals_.ToolDir, serial, name);
  worker_.Run(
      [&runner = runner_, removal](const core::RunControl& control) {
        return RunUnder(runner, removal, WithLimit(control, kDeviceCallLimit));
      },
      [this, keep_data, name, done](const ToolRun& run) {
        if (!run.completed || OutputShowsFailure(run.text, {name})) {
          Report(true, {}, "卸载失败", run.Log());
          return done();
        }
        ui_.ShowTrayNotice({"提示",
                            (keep_data ? "已保留数据卸载系统应用 " : "已卸载系统应用 ") + name,
                            {},
                            core::NoticeKind::kInformation,
                            10});
        done();
      });
}

void AppPage::FreezePackage(Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  // Serial and tool folder are read here on the UI thread and captured by value for the worker.
  worker_.Run(
      [&runner = runner_, tool_dir = globals_.ToolDir, serial = Serial(),
       name](const core::RunControl& control) {
        const core::RunControl limited = WithLimit(control, kDeviceCallLimit);
        // Both disable commands run one after the other, whatever the first one answered.
        return std::pair{RunUnder(runner, core::AdbPmDisable(tool_dir, serial, name), limited),
                         RunUnder(runner, core::AdbPmDisableUser(tool_dir, serial, name), limited)};
      },
      [this, done](const std::pair<ToolRun, ToolRun>& runs) {
        const auto& [disable, disable_user] = runs;
        // Success is judged by FreezeSucceeded from both texts together, and the error box shows
        // both logs concatenated.
        Report(!FreezeSucceeded(disable.text, disable_user.text), "冻结成功！", "冻结失败",
               disable.Log() + disable_user.Log());
        done();
      });
}

void AppPage::UnfreezePackage(Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  RunAndReport(
      core::AdbPmEnable(globals_.ToolDir, Serial(), name),
      [name](const std::string& output) { return OutputShowsFailure(output, {name}); }, "解冻成功！",
      "解冻失败", std::move(done));
}

void AppPage::ForceStopPackage(Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  RunAndReport(
      core::AdbForceStop(globals_.ToolDir, Serial(), name),
      [name](const std::string& output) { return OutputShowsFailure(output, {name}); }, "停止成功！",
      "停止失败", std::move(done));
}

// Behind the guard like the others: without a device the call would name no serial, which adb reads as
// "whichever device is attached".
void AppPage::ClearPackageData(Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  RunAndReport(
      core::AdbPmClear(globals_.ToolDir, Serial(), name),
      [name](const std::string& output) { return OutputShowsFailure(output, {name}); }, "执行成功！",
      "执行失败", std::move(done));
}

void AppPage::LaunchActivity(Done done) {
  if (!RequireDevice()) return done();
  const std::string name = CheckedPackageName();
  if (name.empty()) return done();
  // The activity is read from its own box at the click and, unlike the package name, is not
  // checked.
  const std::string activity = activity_box_->text().toStdString();
  // "cmp=com.x/.Main" names the activity; a bare word such as "Error" in the answer is still the tool's.
  RunAndReport(
      core::AdbStartActivity(globals_.ToolDir, Serial(), name, activity),
      [name, activity](const std::string& output) {
        // With the name com.x and the activity .Main, the first text passed is com.x/.Main,
        // followed by the bare name com.x.
        return OutputShowsFailure(output, {name + "/" + activity, name});
      },
      "启动成功！", "启动失败", std::move(done));
}

}  // namespace bw::apps::ui
