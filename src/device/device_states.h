// What the states adb and fastboot report mean for the user: how a device in that state is listed, what the
// label of the current device says about it, and whether an operation may address it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/current_device.h"

namespace bw::device {

// How an entry is drawn. The first five keep their numbers; the rest are states a device cannot be used in.
enum class EntryKind : int {
  kWatch = 0,
  kPhone = 1,
  kTablet = 2,
  kOffline = 3,
  kFastboot = 4,
  kUnauthorized = 5,   // the phone has not allowed this computer yet
  kNoPermissions = 6,  // this computer may not open the USB device (udev)
  kSpecialMode = 7,    // recovery, sideload, bootloader, rescue
  kOtherState = 8,     // anything else adb reports (authorizing, connecting, …)
};

inline constexpr std::uint32_t kDefaultColour = 0;  // the list's own text colour
inline constexpr std::uint32_t kOfflineColour = 0xFFD50000;
inline constexpr std::uint32_t kFastbootColour = 0xFF37B24D;
inline constexpr std::uint32_t kUnauthorizedColour = 0xFFE67700;
inline constexpr std::uint32_t kSpecialModeColour = 0xFF1971C2;

inline constexpr std::string_view kReadyState = "device";
inline constexpr std::string_view kFastbootState = "fastboot";

// How a device in a state other than "device" is listed and explained.
struct StateLook {
  EntryKind kind = EntryKind::kOtherState;
  std::string tag;  // shown before the arrow: "[未授权]"
  std::uint32_t colour = kOfflineColour;
  std::string short_hint;  // for the label of the current device
  std::string hint;        // a whole sentence for a box or notice: what is wrong and what to do
};

// The look of an adb state other than "device" (a state from outside: an unknown word is shown as it is,
// cut short, in the tag).
StateLook LookOfState(std::string_view state);

// A state as it is kept and shown: control characters dropped, at most 200 bytes (on a character boundary).
std::string ShownState(std::string_view state);

// What an operation needs of the current device.
enum class DeviceNeed {
  kAdb,       // a started system with USB debugging allowed: adb state "device"
  kFastboot,  // a device listed by fastboot
};

// Whether the current device can take the operation now; when not, the message tells the user why and what
// to do. Never runs anything, so it answers at once.
struct GuardVerdict {
  bool ok = false;
  std::string message;
};
GuardVerdict CheckDevice(const core::DeviceChoice& device, DeviceNeed need);

}  // namespace bw::device
