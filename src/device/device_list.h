// The device list: what "adb devices" and "fastboot devices" report, turned into the entries the devices
// page shows, and the current device taken from them. Parsers are pure; BuildDeviceList runs the tools.
// Tool output may end its lines with "\n", "\r\n" or "\r\r\n".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_runner.h"

namespace bw::device {

// What the screen size says a device is.
enum class DeviceType : int { kNotDetected = 0, kWatch = 1, kPhone = 2, kTablet = 3 };

enum class EntryKind { kWatch, kPhone, kTablet, kOffline, kFastboot };

inline constexpr std::uint32_t kDefaultColour = 0;  // the list's own text colour
inline constexpr std::uint32_t kOfflineColour = 0xFFD50000;
inline constexpr std::uint32_t kFastbootColour = 0xFF37B24D;

inline constexpr std::string_view kArrow = "→";
inline constexpr std::string_view kOfflineTag = "[设备离线]";
inline constexpr std::string_view kFastbootTag = "[Fastboot]";

struct DeviceEntry {
  EntryKind kind = EntryKind::kPhone;
  std::string text;
  std::uint32_t colour = kDefaultColour;  // ARGB
  bool operator==(const DeviceEntry&) const = default;
};

// The lines of the "adb devices" block with every tab + "device" removed: a usable device is its bare
// serial, any other state stays after its tab. No device (or no header) gives an empty list.
std::vector<std::string> AdbDeviceLines(std::string_view adb_devices_output);

// The lines of "fastboot devices" with every "fastboot" removed, so each keeps its serial's trailing tab.
std::vector<std::string> FastbootDeviceLines(std::string_view fastboot_output);

// The first line of a getprop answer; empty when the output has no line end.
std::string FirstLine(std::string_view output);

// The type a "wm size" answer describes: the width from its first line, the height from the last "x"
// (an override line therefore gives the height). 0 when no width can be read.
DeviceType ClassifyScreenSize(std::string_view wm_size_output);

// The serial part of an "adb devices" line: the text before its tab, or the whole line.
std::string SerialOfLine(std::string_view line);

// Entries as the devices page shows them.
DeviceEntry OnlineEntry(std::string_view model, std::string_view line, DeviceType type);
DeviceEntry OfflineEntry(std::string_view line);
DeviceEntry FastbootEntry(std::string_view line);

// The serial of an entry: its text after the last arrow (empty without an arrow).
std::string SerialOfEntry(std::string_view entry_text);

// What the page shows about the current device.
struct CurrentDevice {
  std::string serial;          // CurrentSerial; empty = none
  bool is_fastboot = false;    // CurrentIsFastboot
  std::string device_caption;  // label 当前设备
  std::string tools_caption;   // label 标签_设备_所有工具
};

// The current device after a refresh: the first entry (or none).
CurrentDevice CurrentAfterRefresh(const std::vector<DeviceEntry>& entries);

// What choosing an entry by hand makes current; changed is false for an offline entry, which changes
// nothing.
struct Selection {
  bool changed = false;
  CurrentDevice device;
};
Selection SelectEntry(std::string_view entry_text);

// How the tool folder is reached. tool_dir ends with a separator.
struct DeviceTools {
  std::string tool_dir;
  core::CommandRunner* runner = nullptr;
};

// The device type of a serial from its screen size; 0 without running anything when verify_device is off.
DeviceType ClassifyDevice(const DeviceTools& tools, std::string_view serial, bool verify_device);

// Runs "adb devices", the model and size queries of each device, and "fastboot devices"; the entries in
// order (adb devices first) and the current device they give.
struct DeviceList {
  std::vector<DeviceEntry> entries;
  CurrentDevice current;
};
DeviceList BuildDeviceList(const DeviceTools& tools, bool verify_device);

// The items of the small device combo: the "adb devices" lines again.
std::vector<std::string> DeviceComboItems(const DeviceTools& tools);

}  // namespace bw::device
