/*
 * Builds the adb commands for the advanced reboot and the root check, chooses the captive-portal
 * address, and reads adb's answers: the root verdict from its mark line, and failure from known
 * error words.
 */
#include "system/system_commands.h"

#include "core/adb_commands.h"
#include "core/text.h"

namespace bw::system {
core::Command AdvancedRebootCommand(const std::string& tool_dir, const std::string& serial, int index) {
  // An index outside kRebootTargets, such as the -1 of an empty combo box or 8, yields an empty
  // Command instead of reading past the array.
  if (index < 0 || index >= static_cast<int>(kRebootTargets.size())) return {};
  return core::AdbReboot(tool_dir, serial, kRebootTargets[static_cast<size_t>(index)].mode);
}

std::string CaptivePortalCheckUrl(const char* environment_value) {
  if (environment_value != nullptr && *environment_value != '\0') return environment_value;
  return kDefaultCaptivePortalCheckUrl;
}

std::string RootCheckScript() {
  // su's answer, errors included, stays inside the script: only the verdict is printed. su reads nothing
  // of adb's input.
  return std::string("case \"$(su -c id </dev/null 2>&1)\" in *\"uid=0(\"*) echo ") + kRootYes +
         ";; *) echo " + kRootNo + ";; esac";
}

core::Command RootCheckCommand(const std::string& tool_dir, const std::string& serial) {
  return core::AdbShell(tool_dir, serial, {RootCheckScript()});
}

RootAnswer ReadRootCheck(std::string_view output) {
  // Lines are checked in order and the first that equals a mark exactly decides, so any other
  // output is passed over, and so is a mark with extra text on its line.
  for (std::string_view line : core::SplitLines(output)) {
    if (line == kRootYes) return RootAnswer::kRoot;
    if (line == kRootNo) return RootAnswer::kNoRoot;
  }
  return RootAnswer::kNoAnswer;
}

bool AdbAnswerFailed(std::string_view output) {
  // A plain, case-sensitive substring search anywhere in the answer, so "adb: error: device
  // offline" matches on "error:".
  for (std::string_view sign : {"error:", "Failure", "Exception", "not found", "Permission denied", "denied",
                                "inaccessible", "No such file"}) {
    if (output.find(sign) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace bw::system
