/*
 * Builds Command values for the tools in the tool folder. Nothing here runs a program.
 */
#include "core/tools.h"

#include <utility>
#include <vector>

#include "platform/paths.h"

namespace bw::core {

// This is plain concatenation, so tool_dir must already end with a separator.
std::string ToolProgram(const std::string& tool_dir, std::string_view tool) {
  return tool_dir + platform::ExecutableName(tool);
}

std::string PathArgument(std::string_view path) {
  // Only a leading '-' is checked, so "-x.apk" becomes "./-x.apk". An empty path passes unchanged.
  if (!path.empty() && path.front() == '-') return "./" + std::string(path);
  return std::string(path);
}

Command FastbootDevices(const std::string& tool_dir) {
  return Command{ToolProgram(tool_dir, kFastbootTool), {"devices"}, {}};
}

Command FastbootVersion(const std::string& tool_dir) {
  return Command{ToolProgram(tool_dir, kFastbootTool), {"--version"}, {}};
}

Command AaptDumpBadging(const std::string& tool_dir, const std::string& apk_path) {
  // The APK path goes through PathArgument, so a file named like an option is not taken for one by
  // aapt.
  return Command{ToolProgram(tool_dir, kAaptTool), {"dump", "badging", PathArgument(apk_path)}, {}};
}

Command AaptVersion(const std::string& tool_dir) {
  return Command{ToolProgram(tool_dir, kAaptTool), {"version"}, {}};
}

}  // namespace bw::core
