#include "core/tools.h"

#include <utility>
#include <vector>

namespace bw::core {

namespace {

// fastboot reorders its arguments while looking for options (GNU getopt), so an operand that starts with
// "-" (a typed unlock code, a partition name) would be taken as an option such as -w (wipe). "--" ends the
// option list; it is added only when an operand needs it, so ordinary command lines read as usual.
Command FastbootWithSerial(const std::string& tool_dir, const std::string& serial,
                           std::vector<std::string> operands) {
  std::vector<std::string> args = {"-s", serial};
  for (const std::string& operand : operands) {
    if (!operand.empty() && operand.front() == '-') {
      args.emplace_back("--");
      break;
    }
  }
  for (std::string& operand : operands) args.push_back(std::move(operand));
  return Command{ToolProgram(tool_dir, kFastbootTool), std::move(args), {}};
}

}  // namespace

std::string ToolProgram(const std::string& tool_dir, std::string_view tool) {
  return tool_dir + std::string(tool);
}

std::string PathArgument(std::string_view path) {
  if (!path.empty() && path.front() == '-') return "./" + std::string(path);
  return std::string(path);
}

Command FastbootDevices(const std::string& tool_dir) {
  return Command{ToolProgram(tool_dir, kFastbootTool), {"devices"}, {}};
}

Command FastbootVersion(const std::string& tool_dir) {
  return Command{ToolProgram(tool_dir, kFastbootTool), {"--version"}, {}};
}

Command FastbootGetvarUserdataSize(const std::string& tool_dir, const std::string& serial) {
  return FastbootWithSerial(tool_dir, serial, {"getvar", "partition-size:userdata"});
}

Command FastbootFlash(const std::string& tool_dir, const std::string& serial, const std::string& partition,
                      const std::string& image_path) {
  return FastbootWithSerial(tool_dir, serial, {"flash", partition, PathArgument(image_path)});
}

Command FastbootBoot(const std::string& tool_dir, const std::string& serial, const std::string& image_path) {
  return FastbootWithSerial(tool_dir, serial, {"boot", PathArgument(image_path)});
}

Command FastbootFormat(const std::string& tool_dir, const std::string& serial, const std::string& partition) {
  return FastbootWithSerial(tool_dir, serial, {"format", partition});
}

Command FastbootFlashingUnlock(const std::string& tool_dir, const std::string& serial) {
  return FastbootWithSerial(tool_dir, serial, {"flashing", "unlock"});
}

Command FastbootOemUnlock(const std::string& tool_dir, const std::string& serial, const std::string& code) {
  std::vector<std::string> operands = {"oem", "unlock"};
  if (!code.empty()) operands.push_back(code);
  return FastbootWithSerial(tool_dir, serial, std::move(operands));
}

Command AaptDumpBadging(const std::string& tool_dir, const std::string& apk_path) {
  return Command{ToolProgram(tool_dir, kAaptTool), {"dump", "badging", PathArgument(apk_path)}, {}};
}

Command AaptVersion(const std::string& tool_dir) {
  return Command{ToolProgram(tool_dir, kAaptTool), {"version"}, {}};
}

}  // namespace bw::core
