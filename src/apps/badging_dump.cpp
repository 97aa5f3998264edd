/*
 * Runs aapt's "dump badging" either on a local APK with the tool folder's aapt or, for an
 * installed package, on the device with the device's aapt. It also picks which file of a package
 * to read and builds the information box text. DumpInstalledBadging first asks "pm path" for the
 * package, passes that output to BaseApkPath, and only runs the device aapt when a path comes
 * back. InstalledInfoText then takes that dump together with the has_path flag. The flag is what
 * separates "nothing to show" from "aapt could not read it".
 */
#include "apps/badging_dump.h"

#include <vector>

#include "apps/apk_badge.h"
#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"
#include "core/user_interaction.h"

namespace bw::apps {

namespace {

// The size test comes first, so the start passed to substr never wraps below zero when tail is
// longer than text.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string DumpLocalBadging(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& apk_path, const core::RunControl& control) {
  return RunUnder(runner, core::AaptDumpBadging(tool_dir, apk_path), control).text;
}

std::string DumpInstalledBadging(core::CommandRunner& runner, const std::string& tool_dir,
                                 const std::string& serial, const std::string& package_name,
                                 const core::RunControl& control, bool* has_path) {
  // Cleared before any early return, so every path that runs no device aapt reports that no path
  // was found.
  if (has_path) *has_path = false;
  // Both checks come before any device command, so a bad name or a missing device runs nothing.
  if (serial.empty() || !core::IsAndroidPackageName(package_name)) return {};
  const ToolRun paths = RunUnder(runner, core::AdbPmPath(tool_dir, serial, package_name), control);
  const std::string device_path = BaseApkPath(paths.text);
  // With no path, pm's own answer goes back to the caller in place of a dump, and has_path stays
  // false.
  if (device_path.empty()) return paths.text;
  if (has_path) *has_path = true;
  return RunUnder(runner, core::AdbDeviceBadging(tool_dir, serial, device_path), control).text;
}

std::string InstalledInfoText(const std::string& package_name, std::string_view dump, bool has_path) {
  // Without a path (not installed, or a name still being typed) the box stays blank.
  if (!has_path || dump.find(core::kBadgingPackageMarker) != std::string_view::npos) {
    return FormatApkInfo(ParseBadging(dump));
  }
  // Every field except the package name gets this placeholder, because only the name is known
  // without a dump.
  constexpr const char* kUnread = "（无法读取）";
  std::string text = std::string("应用名：") + kUnread + "\n包名：" + package_name + "\n软件版本：" +
                     kUnread + "\n最低兼容：" + kUnread + "\n最优支持：" + kUnread + "\n架构：" + kUnread +
                     "\n";
  // aapt ran and named why it could not read the file: its reason, not a missing aapt, is what to show.
  size_t reason = dump.find(core::kBadgingFailedMarker);
  // The failure marker is tried before the corruption marker, so when both appear the failure line
  // is shown.
  if (reason == std::string_view::npos) reason = dump.find(core::kBadgingCorruptMarker);
  if (reason != std::string_view::npos) {
    // The reason runs from the marker to the next newline. With no newline, find gives npos, and
    // substr clamps the count to the end of the dump.
    const std::string_view line = dump.substr(reason, dump.find('\n', reason) - reason);
    return text + "设备上的 aapt 无法读取该应用的安装包：" + core::CutUtf8(std::string(line), 300);
  }
  // Reached when the device printed neither a package line nor a known failure marker.
  return text + "设备上没有可运行的 aapt（工具目录中缺少适合该设备架构的版本），无法读取应用信息。";
}

std::string BaseApkPath(std::string_view pm_path_output) {
  // Line ends are normalised before splitting on \n; a stray trailing \r is still trimmed from
  // each line below.
  const std::string text = core::NormaliseLineEnds(pm_path_output);
  const std::vector<std::string> lines = core::SplitText(text, "\n");
  std::vector<std::string_view> paths;
  for (std::string_view line : lines) {
    // Lines without the package prefix, such as daemon messages, are skipped.
    if (line.substr(0, core::kPackageLineMarker.size()) != core::kPackageLineMarker) continue;
    line.remove_prefix(core::kPackageLineMarker.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) paths.push_back(line);
  }
  for (std::string_view path : paths) {
    // Example: for "package:/data/app/x/split_config.arm64_v8a.apk" then
    // "package:/data/app/x/base.apk", the base file is chosen even though it is listed second.
    if (EndsWith(path, "/base.apk")) return std::string(path);
  }
  return paths.empty() ? std::string() : std::string(paths.front());
}

}  // namespace bw::apps
