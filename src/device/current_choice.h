// The current device across refreshes, and what the page says about it. The device the user has stays
// current while it is listed in the same state; a refresh never moves to another device by itself.
#pragma once

#include <string>
#include <vector>

#include "core/current_device.h"
#include "device/device_list.h"

namespace bw::device {

enum class ChoiceChange {
  kKept,          // still listed in the same state
  kNowReady,      // the same device, which could not be used, now can (debugging allowed, reconnected)
  kTookFirst,     // there was none: the first entry is current now
  kStillNone,     // there was none and nothing is listed
  kGone,          // it is no longer listed: now there is none
  kStateChanged,  // it is listed in another state or mode: now there is none
};

struct ChoiceAfterRefresh {
  core::DeviceChoice device;
  ChoiceChange change = ChoiceChange::kStillNone;
};

// The rule: old choice and the new entries give the new choice.
ChoiceAfterRefresh ChooseAfterRefresh(const core::DeviceChoice& old, const std::vector<DeviceEntry>& entries);

// The entry of a device in a list (same serial and mode); -1 when it is not listed.
int EntryIndexOf(const core::DeviceChoice& device, const std::vector<DeviceEntry>& entries);

// What the page shows about the current device: the label 当前设备 and the tools title
// 标签_设备_所有工具. model is the entry's model (may be empty).
struct DeviceCaptions {
  std::string device;
  std::string tools;
};
DeviceCaptions CaptionsFor(const core::DeviceChoice& device, const std::string& model);

// The captions when the device the user had is gone or changed (no current device now).
DeviceCaptions CaptionsAfterLoss(ChoiceChange change);

// The notice that tells the user once that their device is no longer current; empty for other changes.
std::string LossNotice(const core::DeviceChoice& old, const ChoiceAfterRefresh& after,
                       const std::vector<DeviceEntry>& entries);

}  // namespace bw::device
