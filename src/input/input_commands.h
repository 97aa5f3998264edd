// The key tables of the screen, key and text tools, and the checks of what the user typed into the density
// and size boxes (their adb calls are in core/adb_commands).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bw::input {

// How the device file of one two-run capture is named: each capture takes a file of its own in
// /data/local/tmp (core::UniqueDeviceFileName), so a capture beside another never pulls the other's picture.
inline constexpr const char* kDeviceScreenPrefix = "bw-screen-";
inline constexpr const char* kDeviceScreenExtension = ".png";

// The key list 图标列表框EX1, by item index.
struct NamedKey {
  const char* text;
  int code;
};
inline constexpr std::array<NamedKey, 8> kKeyList = {{{"主页", 3},
                                                      {"返回", 4},
                                                      {"菜单", 82},
                                                      {"电源键", 26},
                                                      {"退格", 67},
                                                      {"ESC键", 111},
                                                      {"音量+", 24},
                                                      {"音量-", 25}}};

// The direction pad: up, down, left, right, centre.
inline constexpr int kKeyUp = 19;
inline constexpr int kKeyDown = 20;
inline constexpr int kKeyLeft = 21;
inline constexpr int kKeyRight = 22;
inline constexpr int kKeyCentre = 23;

// The range a typed density or screen side must lie in before it is sent.
inline constexpr int kMinDensity = 50;
inline constexpr int kMaxDensity = 1200;
inline constexpr int kMinScreenSide = 100;
inline constexpr int kMaxScreenSide = 8192;

// A positive whole number (ASCII digits only, surrounding spaces allowed) within [min, max]; nullopt else.
std::optional<int> ParseBoxNumber(std::string_view text, int min, int max);

// True when a `wm` answer (output of adb and the device together) shows a failure: adb's "error:" lines
// (no device, device offline), the shell's "not found", or wm's "Error"/"Exception"/usage text.
bool WmFailed(std::string_view output);

}  // namespace bw::input
