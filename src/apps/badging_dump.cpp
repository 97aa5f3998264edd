#include "apps/badging_dump.h"

#include <vector>

#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"

namespace bw::apps {

namespace {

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
                                 const core::RunControl& control) {
  if (serial.empty() || !core::IsAndroidPackageName(package_name)) return {};
  const ToolRun paths = RunUnder(runner, core::AdbPmPath(tool_dir, serial, package_name), control);
  const std::string device_path = BaseApkPath(paths.text);
  if (device_path.empty()) return paths.text;
  return RunUnder(runner, core::AdbDeviceBadging(tool_dir, serial, device_path), control).text;
}

std::string BaseApkPath(std::string_view pm_path_output) {
  const std::string text = core::NormaliseLineEnds(pm_path_output);
  const std::vector<std::string> lines = core::SplitText(text, "\n");
  std::vector<std::string_view> paths;
  for (std::string_view line : lines) {
    if (line.substr(0, core::kPackageLineMarker.size()) != core::kPackageLineMarker) continue;
    line.remove_prefix(core::kPackageLineMarker.size());
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) paths.push_back(line);
  }
  for (std::string_view path : paths) {
    if (EndsWith(path, "/base.apk")) return std::string(path);
  }
  return paths.empty() ? std::string() : std::string(paths.front());
}

}  // namespace bw::apps
