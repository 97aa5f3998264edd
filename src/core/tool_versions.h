// The program's own version and the versions the helper tools report, as the about page shows them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::core {

inline constexpr std::string_view kProgramVersion = "V1.3.3.241027_Release";
inline constexpr std::string_view kMainWindowCaption = "Bridgewick [远帆版]";

// Each parser takes a tool's output as printed (any line ends) and gives "" when its markers are missing.
std::string AdbVersionText(std::string_view adb_version_output);  // after "Version ", to the line end
std::string ScrcpyVersionText(std::string_view scrcpy_v_output);  // between "scrcpy " and " "
std::string Aria2VersionText(std::string_view aria2c_v_output);   // "version " … "Copyright", line end kept
std::string SevenZipVersionText(std::string_view seven_zip_output);  // between "7-Zip " and ":"

struct ToolVersions {
  std::string adb;
  std::string scrcpy;
  std::string aria2;
  std::string seven_zip;
};

// A version answer is printed at once; a tool that hangs instead gives no version.
inline constexpr std::chrono::milliseconds kVersionProbeLimit = std::chrono::seconds(15);

// Runs "adb version", "scrcpy -v", "aria2c -v" and "7z" from the tool folder, each under control with its
// deadline, or kVersionProbeLimit when control has none; a missing tool, or one cut short, gives "".
ToolVersions ProbeVersions(CommandRunner& runner, const std::string& tool_dir,
                           const RunControl& control = {});

// The about page's version caption: program, adb, scrcpy on their own lines, then aria2 (with its own line
// end) and 7-Zip.
std::string VersionCaption(const ToolVersions& versions);

}  // namespace bw::core
