// The device list: what "adb devices" and "fastboot devices" report, with the model and type of each usable
// device, turned into the entries the devices page shows. Each entry carries its device (bare serial, state,
// mode), so nothing reads a serial back out of display text. Tool output may end its lines with "\n",
// "\r\n" or "\r\r\n"; both listings are read by the one parser in core/tool_output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_runner.h"
#include "core/current_device.h"
#include "core/tool_output.h"
#include "device/device_states.h"

namespace bw::device {

// What the screen size says a device is.
enum class DeviceType : int { kNotDetected = 0, kWatch = 1, kPhone = 2, kTablet = 3 };

inline constexpr std::string_view kArrow = "→";
inline constexpr std::string_view kFastbootTag = "[Fastboot]";

struct DeviceEntry {
  EntryKind kind = EntryKind::kPhone;
  std::string text;
  std::uint32_t colour = kDefaultColour;  // ARGB
  core::DeviceChoice device;              // what choosing this entry makes current
  std::string model;                      // devices in the "device" state only; may be empty
  bool operator==(const DeviceEntry&) const = default;
};

// The model from a "getprop ro.product.model" run: its first line, when the run exited with 0 and that line
// is a plain name (no adb error line, control characters dropped, at most 64 bytes). Empty otherwise.
std::string ModelFromGetprop(const core::CommandResult& result);

// The type a "wm size" answer describes: the width from its first line, the height from the last "x"
// (an override line therefore gives the height). 0 when no width can be read.
DeviceType ClassifyScreenSize(std::string_view wm_size_output);

// The type from "wm size" and "wm density": with a readable physical density, a watch by the size rule
// above (square, or shorter than 480), else a tablet when its smallest side is 600 dp or more (side ÷
// (density ÷ 160)), else a phone; without one, ClassifyScreenSize alone.
DeviceType ClassifyScreen(std::string_view wm_size_output, std::string_view wm_density_output);

// Entries as the devices page shows them.
DeviceEntry OnlineEntry(std::string_view model, std::string_view serial, DeviceType type);
// An adb device in any state but "device": its state's tag and colour, then the serial.
DeviceEntry StateEntry(const core::ListedDevice& device);
DeviceEntry FastbootEntry(std::string_view serial);
// A device in the "device" state whose probe ended at its deadline: still usable, shown as not answering.
DeviceEntry SilentEntry(std::string_view serial);

// How the tool folder is reached. tool_dir ends with a separator.
struct DeviceTools {
  std::string tool_dir;
  core::CommandRunner* runner = nullptr;
};

// The device type of a serial from its screen size; 0 without running anything when verify_device is off.
DeviceType ClassifyDevice(const DeviceTools& tools, std::string_view serial, bool verify_device);

// What one device-side run tells of a device in the "device" state: its model and, with verify_device,
// its type (model, size and density read by one script).
struct DeviceFacts {
  std::string model;
  DeviceType type = DeviceType::kNotDetected;
  bool timed_out = false;  // the device did not answer within the deadline
};
DeviceFacts ProbeDevice(const DeviceTools& tools, std::string_view serial, bool verify_device);
// The device-side script of that run (after "adb -s SERIAL shell"): fixed text, no outside value in it.
std::string DeviceProbeScript();

// The adb devices now attached (serials checked: none empty), from one "adb devices" run; failure says why
// adb gave no listing (see core::AdbDevicesFailure), and is empty when it gave one.
struct AdbListing {
  std::vector<core::ListedDevice> devices;
  std::string failure;
};
AdbListing ReadAdbDevices(const DeviceTools& tools);
// The same, for callers to whom a failed listing is no device.
std::vector<core::ListedDevice> ListAdbDevices(const DeviceTools& tools);

// Runs "adb devices" and "fastboot devices", then ProbeDevice for each device in the "device" state (no
// other state can answer), all devices side by side; the entries in order (adb devices first).
struct DeviceList {
  std::vector<DeviceEntry> entries;
  std::vector<core::ListedDevice> adb_devices;  // the same "adb devices" listing, for the small combo
  std::string adb_failure;                      // why adb gave no listing; empty when it gave one
};
// What a build tells while it runs, so one device that never answers holds back only its own entry. listed
// gets every device once both listings are read (a device in the "device" state without its model yet);
// probed gets an entry's index and its final look as soon as that device's probe ends. probed may be
// called from several threads at once.
struct DeviceListProgress {
  std::function<void(const DeviceList& listed)> listed;
  std::function<void(size_t index, const DeviceEntry& entry)> probed;
};
DeviceList BuildDeviceList(const DeviceTools& tools, bool verify_device,
                           const DeviceListProgress& progress = {});

// An item of the small device combo: the listing line with a usable device's state left out.
std::string ComboText(const core::ListedDevice& device);

}  // namespace bw::device
