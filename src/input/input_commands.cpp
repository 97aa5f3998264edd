#include "input/input_commands.h"

#include <utility>
#include <vector>

#include "core/adb_commands.h"
#include "core/device_quote.h"
#include "core/text.h"
#include "core/tools.h"

namespace bw::input {
namespace {

core::Command Device(const std::string& tool_dir, const std::string& serial, std::vector<std::string> args) {
  if (serial.empty()) return {};
  std::vector<std::string> all = {"-s", serial};
  for (std::string& arg : args) all.push_back(std::move(arg));
  return core::Command{core::ToolProgram(tool_dir, core::kAdbTool), std::move(all), {}};
}

}  // namespace

core::Command AdbExecOutScreencap(const std::string& tool_dir, const std::string& serial) {
  return Device(tool_dir, serial, {"exec-out", "screencap", "-p"});
}

core::Command AdbTypeText(const std::string& tool_dir, const std::string& serial, const std::string& arg) {
  return Device(tool_dir, serial, {"shell", "input", "text", core::QuoteForDeviceShell(arg)});
}

core::Command AdbScreencapToDevice(const std::string& tool_dir, const std::string& serial,
                                   const std::string& device_path) {
  return core::AdbScreencap(tool_dir, serial, device_path);
}

core::Command AdbPullScreen(const std::string& tool_dir, const std::string& serial,
                            const std::string& device_path, const std::string& local) {
  return core::AdbPull(tool_dir, serial, device_path, local);
}

std::optional<int> ParseBoxNumber(std::string_view text, int min, int max) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

bool WmFailed(std::string_view output) {
  const std::string lower = core::AsciiLower(output);
  for (std::string_view sign : {"error", "exception", "not found", "usage:", "unknown", "offline",
                                "no devices", "permission denial"}) {
    if (lower.find(sign) != std::string::npos) return true;
  }
  return false;
}

}  // namespace bw::input
