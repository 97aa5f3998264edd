#include "system/system_commands.h"

#include "core/adb_commands.h"

namespace bw::system {
core::Command AdvancedRebootCommand(const std::string& tool_dir, const std::string& serial, int index) {
  if (index < 0 || index >= static_cast<int>(kRebootTargets.size())) return {};
  return core::AdbReboot(tool_dir, serial, kRebootTargets[static_cast<size_t>(index)].mode);
}

std::string CaptivePortalCheckUrl(const char* environment_value) {
  if (environment_value != nullptr && *environment_value != '\0') return environment_value;
  return kDefaultCaptivePortalCheckUrl;
}

bool AdbAnswerFailed(std::string_view output) {
  for (std::string_view sign : {"error:", "Failure", "Exception", "not found", "Permission denied", "denied",
                                "inaccessible", "No such file"}) {
    if (output.find(sign) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace bw::system
