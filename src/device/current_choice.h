// The current device across refreshes, and what the page says about it. The device the user has stays
// current while it is listed in the same state; a refresh never moves to another device by itself. Only
// until the user first chooses a device does a refresh take the first entry.
#pragma once

#include <string>
#include <vector>

#include "core/current_device.h"
#include "device/device_list.h"

namespace bw::device {

enum class ChoiceChange {
  kKept,          // still listed in the same state
  kNowReady,      // the same device, which could not be used, now can (debugging allowed, reconnected)
  kTookFirst,     // there was none and the user has chosen none: the first entry is current now
  kStillNone,     // there was none, the user has chosen none, and nothing is listed
  kGone,          // it is no longer listed: now there is none
  kStateChanged,  // it is listed in another state or mode: now there is none
  kBack,          // there was none: the device the user chose is listed usable again and is current
  kStillGone,     // there was none: the device the user chose is still not listed
  kStillChanged,  // there was none: the device the user chose is listed, but cannot be used
};

struct ChoiceAfterRefresh {
  core::DeviceChoice device;
  ChoiceChange change = ChoiceChange::kStillNone;
};

// The rule: the current device (old), the device the user chose last (chosen; empty while the user has
// chosen none since the program started) and the new entries give the new choice. Once the user has chosen,
// no device but theirs is ever made current: it comes back when its serial is listed in adb's "device"
// state, or in fastboot mode when it was chosen there.
ChoiceAfterRefresh ChooseAfterRefresh(const core::DeviceChoice& old, const core::DeviceChoice& chosen,
                                      const std::vector<DeviceEntry>& entries);

// The entry of a device in a list (same serial and mode); -1 when it is not listed.
int EntryIndexOf(const core::DeviceChoice& device, const std::vector<DeviceEntry>& entries);

// What the page shows about the current device: the label 当前设备 and the tools title
// 标签_设备_所有工具. model is the entry's model (may be empty).
struct DeviceCaptions {
  std::string device;
  std::string tools;
};
DeviceCaptions CaptionsFor(const core::DeviceChoice& device, const std::string& model);

// The captions when the device the user had is gone or changed (no current device now), also while it
// stays away (kStillGone, kStillChanged).
DeviceCaptions CaptionsAfterLoss(ChoiceChange change);
// Whether a change leaves the user without the device they had, so the captions are those of a loss.
bool LeavesNoDevice(ChoiceChange change);

// The notice that tells the user once that their device is no longer current; empty for other changes.
std::string LossNotice(const core::DeviceChoice& old, const ChoiceAfterRefresh& after,
                       const std::vector<DeviceEntry>& entries);
// The notice that tells the user their device is back and current again; empty for other changes.
std::string BackNotice(const ChoiceAfterRefresh& after);

}  // namespace bw::device
