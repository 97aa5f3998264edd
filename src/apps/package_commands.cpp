/*
 * Builds the adb shell command for an uninstall for user 0, with the package quoted for the device
 * shell.
 */
#include "apps/package_commands.h"

#include "core/adb_commands.h"
#include "core/device_quote.h"

namespace bw::apps {

core::Command AdbPmRemoveForFirstUser(const std::string& tool_dir, const std::string& serial,
                                      const std::string& package) {
  return core::AdbShell(tool_dir, serial,
                        {"pm", "uninstall", "--user", "0", core::QuoteForDeviceShell(package)});
}

}  // namespace bw::apps
