// The installed-app lists: user apps with their labels and system apps with a label made from the name.
// Loading costs a fixed number of adb runs whatever the number of apps: one device-side script lists the
// packages (with their APK paths), the ABI and whether a device-side aapt runs; at most one push installs
// the aapt built for the device's ABI from the tool folder; one device-side loop prints every missing label.
// Parsers are pure functions of captured text (\n, \r\n or \r\r\n line ends).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

struct InstalledPackage {
  std::string package;
  std::string apk_path;  // empty when the listing named no path
  bool operator==(const InstalledPackage&) const = default;
};

// The packages of a "pm list packages" output, with or without -f: "package:NAME" or "package:PATH=NAME"
// (the name is the text after the last "="; Android 11+ paths hold "=" themselves). Lines whose name fails
// the package-name grammar, and lines that do not begin with "package:", are skipped. Order is kept.
std::vector<InstalledPackage> ParsePackageList(std::string_view pm_output);

// The label a package gets without aapt: its last name segment in upper case ("SETTINGS" for
// com.android.settings); empty for a name without ".".
std::string NameLabel(std::string_view package);

enum class LabelSource { kCache, kDeviceAapt, kName };
// "cache", "aapt", "name".
const char* LabelSourceName(LabelSource source);

struct AppEntry {
  std::string package;
  std::string apk_path;
  std::string label;
  LabelSource source = LabelSource::kName;
  bool operator==(const AppEntry&) const = default;
};

// What the first script of a user-list load found out.
struct UserListProbe {
  std::vector<std::string> abis;  // the device's ABIs, preferred first; only [a-z0-9_-] names
  std::vector<InstalledPackage> packages;
  bool device_aapt_runs = false;  // /data/local/tmp/aapt answered its version
  bool complete = false;          // every section of the script was printed
};

// compat lists the packages with "pm list packages -3" and asks "pm path" for each one on the device (slower;
// for systems whose "-f" listing is unusable).
std::string UserListScript(bool compat);
UserListProbe ParseUserListProbe(std::string_view output);

// The device-side loop that prints the label of each package: for the given ones, or, when all_listed, for
// every package the listing names (used when naming them would make the line too long for adb). It makes
// the pushed aapt executable first and prints a marker instead when it cannot run.
std::string LabelScript(const std::vector<InstalledPackage>& wanted, bool all_listed, bool compat);
// The longest label script sent with the packages named; longer ones loop over the listing instead (old adb
// daemons take at most 4 KiB per request).
inline constexpr size_t kMaxLabelScriptBytes = 3800;

// Reads a label script's output as it streams in and hands each package's label over as soon as it is
// complete. Records for packages that fail the grammar are skipped.
class LabelStream {
 public:
  struct Label {
    InstalledPackage package;
    std::string label;  // empty when aapt printed none
  };
  // Whole records completed by this chunk.
  std::vector<Label> Feed(std::string_view chunk);
  // The last record, once the output has ended.
  std::vector<Label> Finish();
  bool aapt_refused() const { return aapt_refused_; }

 private:
  void TakeLine(std::string line, std::vector<Label>* done);
  void FlushRecord(std::vector<Label>* done);
  std::string partial_;
  std::string pending_record_;
  std::string pending_label_line_;
  bool have_record_ = false;
  bool aapt_refused_ = false;
};

// The aapt built for the first of abis the tool folder holds (tool_dir + "device/<abi>/aapt"), or "".
std::string DeviceAaptIn(const std::string& tool_dir, const std::vector<std::string>& abis);

struct UserAppsOptions {
  std::string cache_path;  // the label cache file; empty = no cache
  bool compat = false;     // the compatibility listing (see UserListScript); the cache is then not read
};

struct AppListObserver {
  // The whole list, once it is known (labels from the cache or the name rule so far).
  std::function<void(const std::vector<AppEntry>&)> listed;
  // One label read from the device: entry replaces the entry of the same package; done of total so far.
  std::function<void(const AppEntry& entry, int done, int total)> labelled;
};

struct AppListResult {
  bool ok = false;
  std::string error;  // why the list could not be read (adb's text), when !ok
  std::vector<AppEntry> apps;
  int tool_runs = 0;  // adb runs the load made
};

// The user apps of the device serial. Every listed package is in the result, labelled from the cache, else
// from the device-side aapt, else by NameLabel. New labels are saved to the cache. Runs under control; a run
// cut short ends the load with the labels read until then.
AppListResult LoadUserApps(core::CommandRunner& runner, const std::string& tool_dir,
                           const std::string& serial, const core::RunControl& control,
                           const UserAppsOptions& options = {}, const AppListObserver& observer = {});

// The system apps of the device serial, labelled by NameLabel, in one run.
AppListResult LoadSystemApps(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& serial, const core::RunControl& control);

}  // namespace bw::apps
