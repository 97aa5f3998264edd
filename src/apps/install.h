// Installing an APK from the PC on one device: the option words, the watch models, the progress reading and
// the installation routine that the app page, the quick-install window and the command line all call.
// The APK is copied into a private temporary folder, pushed to a file of the run's own in /data/local/tmp,
// installed with the package manager and removed on both sides whatever happened, so two installations on
// one device never touch each other's file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

// The option words of the three check boxes, each with a space on both sides as InstallOptions holds them.
inline constexpr std::string_view kGrantWord = " -g ";
inline constexpr std::string_view kReplaceWord = " -r ";
inline constexpr std::string_view kDowngradeWord = " -d ";

// InstallOptions after a check box changed: checking appends word; unchecking removes every occurrence of
// it (letter case ignored).
std::string SetOptionWord(std::string options, std::string_view word, bool checked);
// The single words ("-g", "-r", "-d") that options holds, in its order, for the package manager's argument
// list. Anything else in the text is dropped, so no other word can reach the device.
std::vector<std::string> OptionArguments(std::string_view options);

// The staged file's name in its private folder, and how the device file of a run begins and ends (a random
// part goes between, see core::UniqueDeviceFileName).
inline constexpr std::string_view kStagingFileName = "temp.apk";
inline constexpr std::string_view kDevicePackagePrefix = "bw-install-";
inline constexpr std::string_view kDevicePackageExtension = ".apk";
// ProgressFileSizeMB: the staged file's bytes / 1048576.
double SizeInMegabytes(unsigned long long bytes);
// Kilobytes of a "du -sk" output: the integer before the first tab; 0 when there is no tab or no number.
long long ParsePushedKilobytes(std::string_view du_output);
// ProgressPercent: truncate(single-precision(kilobytes / 1024) / size_mb × 100); 0 for a size of 0.
int ProgressPercent(long long kilobytes, double size_mb);

struct InstallSettings {
  std::string option_words;      // InstallOptions; empty installs without options
  bool uninstall_first = false;  // the force-install box: remove the installed package and its data first
  bool watch_mode = false;       // disable the device's package installer during the install
};

// What InstallApk reports while it works (on its own thread).
struct InstallEvent {
  enum class Kind {
    kInstallerTaking,  // the package installer is about to be disabled (it may be off from now on)
    kWatchModeOn,      // the package installer was disabled; text = what the device answered
    kStaged,           // the copy is in place; device_file and size_mb tell the progress window what to poll
    kInstallerBack,    // the package installer was enabled again; text = what the device answered
  };
  Kind kind = Kind::kStaged;
  std::string text;
  std::string path;         // kStaged: the private copy on this computer
  double size_mb = 0;       // kStaged
  std::string device_file;  // kStaged: the run's file name in /data/local/tmp
};
using InstallProgress = std::function<void(const InstallEvent&)>;

enum class InstallEnd {
  kNotApk,     // aapt could not read the file as a package; nothing else ran
  kNoDevice,   // no serial given; nothing ran on a device
  kInstalled,  // the package manager said "Success"
  kFailed,     // staging, push or install failed, or the run was cut short; log says why
  kCancelled,  // the run's cancel token ended it; the clean-up steps still ran
};

struct InstallResult {
  InstallEnd end = InstallEnd::kFailed;
  std::string badging;           // aapt's dump of the file
  std::string package;           // the package name from the dump (only when it passed the grammar check)
  std::string log;               // the tool's text (install output, or the failing step's output and reason)
  bool watch_mode = false;       // the watch steps ran
  std::string watch_enable_log;  // the answer to re-enabling the package installer
  std::string device_path;       // the run's own file on the device ("" when no device step ran)
  std::string staging_path;      // where the copy was made ("" when none was)
  bool staging_removed = true;   // the copy is gone again
};

// The installation routine. Dumps the APK with the tool folder's aapt (an unreadable file ends it before any
// device call), then, with a non-empty serial: watch steps, staging copy, optional uninstall of the package
// named by the dump (only a name that passes the package-name grammar), push to the run's own device file,
// "pm install" with the option words, re-enabling of the package installer whenever the watch steps ran
// (whichever way the install ended, cancelled too), removal of the device file, and removal of the staging
// copy. A push that fails ends the install with the push's answer. Every run is bounded by a deadline and
// by control; the clean-up steps still run after a cancel. progress may be empty. Never throws.
InstallResult InstallApk(core::CommandRunner& runner, const std::string& tool_dir, const std::string& serial,
                         const std::string& apk_path, const InstallSettings& settings,
                         const core::RunControl& control, const InstallProgress& progress = {});

// Whether package (a name that passed the grammar check) is installed on serial, from "pm path" under
// control: kUnknown when the device did not answer plainly (the run failed, was cut short, or said
// something other than package lines).
enum class PackagePresence { kInstalled, kAbsent, kUnknown };
PackagePresence PackagePresenceOn(core::CommandRunner& runner, const std::string& tool_dir,
                                  const std::string& serial, const std::string& package,
                                  const core::RunControl& control);

// The question before a force install removes the installed package and its data.
std::string ForceInstallQuestion(const std::string& package);

// The message of a finished installation. For kNotApk it is the tray notice's text; kNoDevice has none.
struct InstallMessage {
  std::string text;
  std::string title;
  bool error = false;
};
InstallMessage InstallOutcomeMessage(const InstallResult& result);

// Texts of the installation.
inline constexpr std::string_view kNotApkNotice =
    "不是合法的文件目录或APK安装包已损坏，请更换其他文件后重试！";
inline constexpr std::string_view kInstallingCaption = "正在安装,请稍侯......";
inline constexpr std::string_view kInstallCancelledText = "已取消";
inline constexpr std::string_view kInstallBusyText = "已有一个安装正在进行，请等待它完成后再试！";
// Before the device's answer to re-enabling the package installer, in the message of a failed watch install.
inline constexpr std::string_view kInstallerBackText = "已重新启用软件包安装程序：";
inline constexpr std::string_view kWatchModeOnText =
    "已自动开启华为Watch模式！请保持屏幕常亮，确保电量充足，安装完成前请勿断开连接或重启手表！\n";

}  // namespace bw::apps
