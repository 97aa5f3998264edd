#include "apps/package_commands.h"

#include "core/device_quote.h"
#include "core/tools.h"

namespace bw::apps {

core::Command AdbPmRemoveForFirstUser(const std::string& tool_dir, const std::string& serial,
                                      const std::string& package) {
  if (serial.empty()) return {};
  return core::Command{
      core::ToolProgram(tool_dir, core::kAdbTool),
      {"-s", serial, "shell", "pm", "uninstall", "--user", "0", core::QuoteForDeviceShell(package)},
      {}};
}

}  // namespace bw::apps
