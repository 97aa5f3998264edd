// The system tools' Qt-free part: the advanced-reboot targets, where the mirroring and terminal programs are
// found, how the terminal is opened in the tool folder, and the signs of a failed adb answer.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace bw::system {

// One entry of 组合框_高级重启: the text shown and adb's reboot mode ("" = a plain reboot).
struct RebootTarget {
  const char* text;
  const char* mode;
};
inline constexpr std::array<RebootTarget, 8> kRebootTargets = {{
    {"重启到系统", ""},
    {"重启到Recovery", "recovery"},
    {"重启到Fastboot", "bootloader"},
    {"重启到FastbootD", "fastboot"},
    {"重启到9008(高通机型)", "edl"},
    {"重启到Download(MTK)", "download"},
    {"重启到SPRD U2S DIAG", "autodloader"},
    {"关机", "-p"},
}};

// "adb -s SERIAL reboot [mode]" for target `index`; empty for an index outside 0–7 or an empty serial.
core::Command AdvancedRebootCommand(const std::string& tool_dir, const std::string& serial, int index);

// The address the device's captive-portal check asks (it must answer HTTP 204, also from mainland China),
// unless the environment variable BRIDGEWICK_CAPTIVE_PORTAL_URL names another.
inline constexpr const char* kDefaultCaptivePortalCheckUrl = "https://www.google.cn/generate_204";
std::string CaptivePortalCheckUrl(const char* environment_value);

// How the name of a Magisk module staged on the device begins and ends: each flash takes a file of its own in
// adb's own folder (core::UniqueDeviceFileName), never the user's storage.
inline constexpr const char* kDeviceModulePrefix = "bw-module-";
inline constexpr const char* kDeviceModuleExtension = ".zip";

// True when the program at this path exists and may be run.
using IsExecutable = std::function<bool(const std::string& path)>;

// A program in the tool folder, else the first one of that name on PATH (path_value: the PATH text, entries
// separated by ':' — ';' on Windows — relative entries skipped). Empty when neither has it.
std::string FindProgram(std::string_view name, const std::string& tool_dir, std::string_view path_value,
                        const IsExecutable& is_executable);

// How the desktop's terminal is opened in the tool folder.
struct TerminalLaunch {
  std::string program;            // full path of the terminal emulator
  std::vector<std::string> args;  // its options naming the working folder, where it has them
  std::string working_dir;        // the tool folder
  std::string path_value;         // PATH for the terminal: the tool folder first, then the given PATH
};

// The first terminal emulator found on PATH: x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal,
// xterm. nullopt when there is none.
std::optional<TerminalLaunch> FindTerminal(const std::string& tool_dir, std::string_view path_value,
                                           const IsExecutable& is_executable);

// True when adb's answer shows the command failed ("error:", "Failure", "Exception", "not found", "denied",
// "Permission denied", "inaccessible"), as the success messages are only shown without such a sign.
bool AdbAnswerFailed(std::string_view output);

}  // namespace bw::system
