// The system tools' Qt-free part: the advanced-reboot targets and the signs of a failed adb answer (programs
// and the terminal are found by core/terminal).
#pragma once

#include <array>
#include <string>
#include <string_view>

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

// Whether the device gives root, asked without changing anything: the script (for the device's shell, mksh
// on Android) runs `su -c id` and prints kRootYes when su answered uid 0, otherwise kRootNo (no su, su
// refused by its manager, or an su that does not give root).
inline constexpr const char* kRootYes = "bw-root:yes";
inline constexpr const char* kRootNo = "bw-root:no";
std::string RootCheckScript();
// "adb -s SERIAL shell <RootCheckScript>".
core::Command RootCheckCommand(const std::string& tool_dir, const std::string& serial);
enum class RootAnswer { kRoot, kNoRoot, kNoAnswer };
// A line reading exactly kRootYes or kRootNo decides (\n, \r\n or \r\r\n line ends); without one (adb's
// own error, a cut-off run) the device did not answer.
RootAnswer ReadRootCheck(std::string_view output);

// True when adb's answer shows the command failed ("error:", "Failure", "Exception", "not found", "denied",
// "Permission denied", "inaccessible"), as the success messages are only shown without such a sign.
bool AdbAnswerFailed(std::string_view output);

}  // namespace bw::system
