// Command lines of the platform tools in the tool folder: what every caller shares (tool names, path
// arguments) plus the fastboot and aapt calls. adb calls are in adb_commands.h. Each builder only makes data;
// running it and reading its output is the caller's business (tool_output.h).
#pragma once

#include <string>
#include <string_view>

#include "core/command.h"

namespace bw::core {

inline constexpr std::string_view kAdbTool = "adb";
inline constexpr std::string_view kFastbootTool = "fastboot";
inline constexpr std::string_view kAaptTool = "aapt";

// The tool's program: tool_dir (which ends with a separator) followed by the tool's file name ("adb", or
// "adb.exe" where programs carry the suffix).
std::string ToolProgram(const std::string& tool_dir, std::string_view tool);

// A file path as one tool argument that cannot be read as an option: a relative path beginning with "-"
// gets "./" in front (the same file). Other paths pass unchanged.
std::string PathArgument(std::string_view path);

// fastboot host calls; the calls that name a device are the fastboot area's (fastboot/fastboot_commands.h).
Command FastbootDevices(const std::string& tool_dir);
Command FastbootVersion(const std::string& tool_dir);

// aapt on this computer: "dump badging" of a local APK file.
Command AaptDumpBadging(const std::string& tool_dir, const std::string& apk_path);
Command AaptVersion(const std::string& tool_dir);

}  // namespace bw::core
