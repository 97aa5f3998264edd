/*
 * Installs a PC-side APK on one device. InstallApk dumps it with the local aapt, stages a private
 * copy, optionally uninstalls first, pushes the copy to a unique file on the device, and runs pm
 * install, reporting progress through InstallEvent callbacks. Once a device is involved, every
 * exit goes through the finish lambda. That lambda re-enables the package installer in watch mode,
 * deletes the device file and removes the staging folder. The smaller helpers provide the
 * option-word handling, the progress arithmetic for the progress window, the presence check before
 * a force install, and the closing message.
 */
#include "apps/install.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "core/device_staging.h"
#include "core/files.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"
#include "platform/error_text.h"
#include "platform/private_temp.h"

namespace bw::apps {

namespace {

// A push moves the whole APK; the package manager may verify and optimise a large one for minutes.
constexpr std::chrono::milliseconds kPushLimit = std::chrono::minutes(15);
// pm install is bounded separately from the push and the shorter device calls.
constexpr std::chrono::milliseconds kPmInstallLimit = std::chrono::minutes(10);
// The device package that watch mode disables for the install and enables again in finish.
constexpr std::string_view kInstallerPackage = "com.android.packageinstaller";

// The label alone is returned when the run produced no log.
std::string JoinLog(const std::string& what, const ToolRun& run) {
  std::string log = run.Log();
  if (log.empty()) return what;
  return what + "\n" + log;
}

// Copies the APK into a fresh private folder. Returns the copy's path, or "" with *error set.
std::string StageCopy(const std::string& apk_path, std::string* error) {
  // An empty folder name means the private folder could not be made.
  const std::string folder = platform::MakePrivateTempDir("bridgewick-install-");
  if (folder.empty()) {
    *error = "无法创建临时文件夹";
    return {};
  }
  const std::filesystem::path target = core::FsPath(folder) / std::string(kStagingFileName);
  std::error_code code;
  std::filesystem::copy_file(core::FsPath(apk_path), target,
                             std::filesystem::copy_options::overwrite_existing, code);
  if (code) {
    *error = "无法复制安装包到临时文件夹：" + platform::ErrorText(code);
    // After a failed copy the whole new folder is removed. Any error from that removal is not
    // reported.
    std::filesystem::remove_all(core::FsPath(folder), code);
    return {};
  }
  // The file path is returned; RemoveStaging later deletes its parent folder, which is the private
  // folder made above.
  return core::PathText(target);
}

// A control with no cancel token never counts as cancelled.
bool Cancelled(const core::RunControl& control) { return control.cancel && control.cancel->cancelled(); }

bool RemoveStaging(const std::string& staged_path) {
  // An empty path means nothing was staged, so there is nothing left to remove.
  if (staged_path.empty()) return true;
  std::error_code code;
  const std::filesystem::path file = core::FsPath(staged_path);
  std::filesystem::remove_all(file.parent_path(), code);
  return !std::filesystem::exists(file, code);
}

}  // namespace

std::string SetOptionWord(std::string options, std::string_view word, bool checked) {
  // Checking appends the word with its spaces. Example: "" with kGrantWord checked gives " -g ".
  if (checked) return options + std::string(word);
  return core::ReplaceTexts(options, {{std::string(word), ""}});
}

// Example: " -G  -r x" splits into pieces, lower-cases them and keeps {"-g", "-r"}. Empty pieces
// and "x" are dropped.
std::vector<std::string> OptionArguments(std::string_view options) {
  std::vector<std::string> words;
  for (const std::string& piece : core::SplitText(options, " ")) {
    const std::string lower = core::AsciiLower(piece);
    if (lower == "-g" || lower == "-r" || lower == "-d") words.push_back(lower);
  }
  return words;
}

// Example: 5,242,880 bytes gives 5.0.
double SizeInMegabytes(unsigned long long bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Example: "2048\t/data/local/tmp/bw-install-x.apk" gives 2048. A negative leading number is
// clamped to 0.
long long ParsePushedKilobytes(std::string_view du_output) {
  const size_t tab = du_output.find('\t');
  if (tab == std::string_view::npos) return 0;
  const long value = core::LeadingInteger(du_output.substr(0, tab));
  return value < 0 ? 0 : value;
}

// Example: 2048 kilobytes against 4.0 MB gives 2.0 / 4 × 100 = 50. Results above a million are
// capped at 1,000,000.
int ProgressPercent(long long kilobytes, double size_mb) {
  if (size_mb <= 0) return 0;
  const float megabytes = static_cast<float>(kilobytes) / 1024.0f;
  const double percent = std::trunc(static_cast<double>(megabytes) / size_mb * 100.0);
  if (percent > 1e6) return 1000000;
  return static_cast<int>(percent);
}

InstallResult InstallApk(core::CommandRunner& runner, const std::string& tool_dir, const std::string& serial,
                         const std::string& apk_path, const InstallSettings& settings,
                         const core::RunControl& control, const InstallProgress& progress) {
  InstallResult result;
  // The dump runs even without a device, so InstallResult always carries the badging text.
  const ToolRun dump =
      RunUnder(runner, core::AaptDumpBadging(tool_dir, apk_path), WithLimit(control, kLocalDumpLimit));
  result.badging = dump.text;
  // A cancel during the dump ends the run before anything needs cleaning up.
  if (Cancelled(control)) {
    result.end = InstallEnd::kCancelled;
    return result;
  }
  // The package name is the text between the badging package marker and the next quote.
  const std::string package = core::TextBetween(dump.text, core::kBadgingPackageMarker, "'");
  // A dump that names no package cannot be installed either (aapt missing, cut short, not an APK).
  if (core::BadgingFailed(dump.text) || package.empty()) {
    result.end = InstallEnd::kNotApk;
    result.log = dump.Log();
    return result;
  }
  // A name that fails the grammar is left out of result.package, but the install still goes on.
  // Only uninstall_first depends on that name.
  if (core::IsAndroidPackageName(package)) result.package = package;
  if (serial.empty()) {
    result.end = InstallEnd::kNoDevice;
    return result;
  }
  auto emit = [&progress](InstallEvent event) {
    if (progress) progress(event);
  };
  // Clean-up carries no cancel token, so a cancel cannot cut it short; it keeps only its own
  // 15-second limit.
  const core::RunControl device_call = WithLimit(control, kDeviceCallLimit);
  // Clean-up still runs after a cancel, but never waits long on a device that went away.
  const core::RunControl cleanup{std::nullopt, std::chrono::seconds(15)};
  // The random file name keeps concurrent installs on one device from sharing a file.
  result.device_path =
      core::DeviceTempPath(core::UniqueDeviceFileName(kDevicePackagePrefix, kDevicePackageExtension));
  bool device_file_written = false;

  // Whichever way the run ends, a watch left without its package installer could not install by itself.
  auto finish = [&](InstallEnd end, std::string log) {
    // Any end other than installed turns into kCancelled when the token was cancelled. The order
    // afterwards is: re-enable the installer, delete the device file, then remove the local
    // staging folder.
    result.end = end != InstallEnd::kInstalled && Cancelled(control) ? InstallEnd::kCancelled : end;
    result.log = std::move(log);
    if (result.watch_mode) {
      const ToolRun enable =
          RunUnder(runner, core::AdbPmEnable(tool_dir, serial, std::string(kInstallerPackage)), cleanup);
      result.watch_enable_log = enable.Log();
      emit({InstallEvent::Kind::kInstallerBack, enable.Log(), {}, 0, {}});
    }
    // A push cut short may have left half a file; only this run's own file is removed.
    if (device_file_written) {
      RunUnder(runner, core::AdbRemoveFile(tool_dir, serial, result.device_path), cleanup);
    }
    result.staging_removed = RemoveStaging(result.staging_path);
    return result;
  };

  // The kInstallerTaking event comes before the disable call, so the UI can warn the user even if
  // that call hangs. result.watch_mode is set first so that finish re-enables the installer
  // whatever happens later.
  if (settings.watch_mode) {
    result.watch_mode = true;
    emit({InstallEvent::Kind::kInstallerTaking, {}, {}, 0, {}});
    const ToolRun disable = RunUnder(
        runner, core::AdbPmDisableUser(tool_dir, serial, std::string(kInstallerPackage)), device_call);
    emit({InstallEvent::Kind::kWatchModeOn, disable.Log(), {}, 0, {}});
  }

  std::string stage_error;
  result.staging_path = StageCopy(apk_path, &stage_error);
  // A staging failure still goes through finish, so watch mode is undone. Once a copy exists,
  // staging_removed drops to false until RemoveStaging succeeds.
  if (result.staging_path.empty()) return finish(InstallEnd::kFailed, stage_error);
  result.staging_removed = false;
  std::error_code size_error;
  // If the size cannot be read, size_mb is 0, and ProgressPercent then reports 0.
  const auto bytes = std::filesystem::file_size(core::FsPath(result.staging_path), size_error);
  emit({InstallEvent::Kind::kStaged,
        {},
        result.staging_path,
        size_error ? 0.0 : SizeInMegabytes(bytes),
        core::PathText(core::FsPath(result.device_path).filename())});

  if (settings.uninstall_first) {
    if (result.package.empty()) {
      // The uninstall needs a name that passed the grammar check. A dump naming an invalid package
      // fails here rather than passing that name to the device.
      return finish(InstallEnd::kFailed, "非法的软件包名！\n" + package);
    }
    // Not installed yet is the usual answer here and no reason to stop.
    RunUnder(runner, core::AdbUninstall(tool_dir, serial, result.package), device_call);
  }

  // This is set before the push, because a push that fails may still leave part of a file behind.
  device_file_written = true;
  const ToolRun push =
      RunUnder(runner, core::AdbPush(tool_dir, serial, result.staging_path, result.device_path),
               WithLimit(control, kPushLimit));
  // A push counts as failed when it did not complete or exited with a non-zero status.
  if (!push.completed || push.exit_status != 0) {
    return finish(InstallEnd::kFailed, JoinLog("adb push:", push));
  }

  const ToolRun install = RunUnder(
      runner,
      core::AdbPmInstall(tool_dir, serial, OptionArguments(settings.option_words), result.device_path),
      WithLimit(control, kPmInstallLimit));
  // Success is judged only by the success marker in pm's text from a completed run; the exit
  // status is not checked.
  const bool installed = install.completed && install.text.find(core::kSuccessMarker) != std::string::npos;
  return finish(installed ? InstallEnd::kInstalled : InstallEnd::kFailed, install.Log());
}

PackagePresence PackagePresenceOn(core::CommandRunner& runner, const std::string& tool_dir,
                                  const std::string& serial, const std::string& package,
                                  const core::RunControl& control) {
  const ToolRun paths = RunUnder(runner, core::AdbPmPath(tool_dir, serial, package), control);
  if (!paths.completed) return PackagePresence::kUnknown;
  bool listed = false;
  for (const std::string& line : core::SplitText(paths.text, "\n")) {
    if (line.empty() || core::IsDaemonChatter(line)) continue;
    // The rfind call with start 0 is a prefix test. Empty lines and daemon messages are skipped,
    // and any other line means the answer is not plain, so the result is kUnknown.
    if (line.rfind(core::kPackageLineMarker, 0) != 0) return PackagePresence::kUnknown;
    listed = true;
  }
  // pm names no path for a package it does not know (and exits 1 on newer systems).
  return listed ? PackagePresence::kInstalled : PackagePresence::kAbsent;
}

std::string ForceInstallQuestion(const std::string& package) {
  return "强制安装会先卸载设备上已安装的 " + package +
         "，该应用的全部数据（登录信息、设置、存档等）将被删除且无法恢复。\n是否继续？";
}

InstallMessage InstallOutcomeMessage(const InstallResult& result) {
  switch (result.end) {
    case InstallEnd::kCancelled:
      return {std::string(kInstallCancelledText), "提示", false};
    case InstallEnd::kNotApk:
      return {std::string(kNotApkNotice), "错误", true};
    case InstallEnd::kNoDevice:
      // Without a device nothing was attempted, so the message is empty.
      return {};
    case InstallEnd::kInstalled:
      if (result.watch_mode) {
        return {"软件安装成功！现在可以放心断开连接了！\n" + result.watch_enable_log, "提示", false};
      }
      return {"软件安装成功，快去体验吧！", "提示", false};
    case InstallEnd::kFailed:
      break;
  }
  std::string text = "安装失败，ADB返回错误日志：\n" + result.log;
  // A failed watch install also shows what the device answered when the installer was re-enabled.
  if (result.watch_mode) text += "\n" + std::string(kInstallerBackText) + result.watch_enable_log;
  return {std::move(text), "错误", true};
}

}  // namespace bw::apps
