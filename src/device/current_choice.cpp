/*
 * Decides which device stays current after each device-list refresh, and builds the captions and
 * notices the page shows about it. ChooseAfterRefresh sorts the refresh into a ChoiceChange, using
 * EntryIndexOf, which matches serial and mode together. The page then passes that change to
 * LeavesNoDevice and CaptionsAfterLoss or CaptionsFor, and to LossNotice and BackNotice. An empty
 * serial stands for no device throughout, both for the current device and for the user's last
 * choice.
 */
#include "device/current_choice.h"

namespace bw::device {
namespace {

bool Ready(const core::DeviceChoice& device) { return device.ready(); }

}  // namespace

// An empty serial never matches, so no device gives -1 rather than the index of some entry with an
// empty serial. Both serial and fastboot must agree, so the same device rebooted into fastboot
// counts as not listed.
int EntryIndexOf(const core::DeviceChoice& device, const std::vector<DeviceEntry>& entries) {
  if (device.serial.empty()) return -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const core::DeviceChoice& listed = entries[i].device;
    if (listed.serial == device.serial && listed.fastboot == device.fastboot) return static_cast<int>(i);
  }
  return -1;
}

// Three branches, decided by which serials are empty: neither old nor chosen takes the first
// entry; no current device but a past choice waits for that serial to come back usable; a current
// device is kept, upgraded or dropped.
ChoiceAfterRefresh ChooseAfterRefresh(const core::DeviceChoice& old, const core::DeviceChoice& chosen,
                                      const std::vector<DeviceEntry>& entries) {
  if (old.serial.empty() && chosen.serial.empty()) {
    if (entries.empty()) return {{}, ChoiceChange::kStillNone};
    return {entries.front().device, ChoiceChange::kTookFirst};
  }
  if (old.serial.empty()) {
    bool listed = false;
    for (const DeviceEntry& entry : entries) {
      const core::DeviceChoice& device = entry.device;
      if (device.serial != chosen.serial) continue;
      listed = true;
      // A fastboot entry brings the choice back only when the user chose it in fastboot and it
      // reports kFastbootState. Any other unusable entry with that serial only marks it as listed,
      // and the loop keeps looking in case the serial appears twice.
      const bool usable_fastboot = chosen.fastboot && device.fastboot && device.state == kFastbootState;
      if (Ready(device) || usable_fastboot) return {device, ChoiceChange::kBack};
    }
    return {{}, listed ? ChoiceChange::kStillChanged : ChoiceChange::kStillGone};
  }
  const int index = EntryIndexOf(old, entries);
  if (index < 0) {
    // The same serial in the other mode (rebooted into or out of fastboot) is the same device changed.
    for (const DeviceEntry& entry : entries) {
      if (entry.device.serial == old.serial) return {{}, ChoiceChange::kStateChanged};
    }
    return {{}, ChoiceChange::kGone};
  }
  const core::DeviceChoice& now = entries[static_cast<size_t>(index)].device;
  // Equal in every compared field: the old choice is returned unchanged.
  if (now == old) return {old, ChoiceChange::kKept};
  // A device the user had but could not use yet becomes usable: it is still the device they meant.
  if (!Ready(old) && !old.fastboot && Ready(now)) return {now, ChoiceChange::kNowReady};
  // Any other difference, such as a ready device turning unauthorised or going offline, drops the
  // current device.
  return {{}, ChoiceChange::kStateChanged};
}

DeviceCaptions CaptionsFor(const core::DeviceChoice& device, const std::string& model) {
  if (device.serial.empty()) return {"当前没有设备连接", "工具"};
  if (device.fastboot && device.state == kFastbootState) {
    return {"当前设备：" + std::string(kFastbootTag), device.serial + "-当前处于Fastboot模式"};
  }
  // A ready device shows its model when one is known, else its serial.
  if (Ready(device)) return {"当前设备：" + (model.empty() ? device.serial : model), device.serial + "-工具"};
  const StateLook look = LookOfState(device.state);
  return {"当前设备：" + look.tag + device.serial + "（" + look.short_hint + "）", device.serial + "-工具"};
}

DeviceCaptions CaptionsAfterLoss(ChoiceChange change) {
  if (change == ChoiceChange::kStateChanged || change == ChoiceChange::kStillChanged) {
    return {"当前设备的状态已改变，请重新选择设备", "工具"};
  }
  return {"当前设备已断开，请重新选择设备", "工具"};
}

bool LeavesNoDevice(ChoiceChange change) {
  return change == ChoiceChange::kGone || change == ChoiceChange::kStateChanged ||
         change == ChoiceChange::kStillGone || change == ChoiceChange::kStillChanged;
}

std::string LossNotice(const core::DeviceChoice& old, const ChoiceAfterRefresh& after,
                       const std::vector<DeviceEntry>& entries) {
  if (after.change == ChoiceChange::kGone) {
    return "设备 " + old.serial + " 已断开，当前没有选中的设备。请在设备列表中选择设备。";
  }
  // Only kGone and kStateChanged produce a notice, so the kStillGone and kStillChanged results of
  // later refreshes stay silent and the user is told once.
  if (after.change != ChoiceChange::kStateChanged) return {};
  std::string now;
  for (const DeviceEntry& entry : entries) {
    if (entry.device.serial == old.serial) {
      // The first entry with the old serial gives the new state; if none has it, the state shown
      // stays empty.
      now = entry.device.fastboot ? "Fastboot" : entry.device.state;
      break;
    }
  }
  return "设备 " + old.serial + " 的状态已变为“" + now + "”，当前没有选中的设备。请在设备列表中重新选择。";
}

std::string BackNotice(const ChoiceAfterRefresh& after) {
  if (after.change != ChoiceChange::kBack) return {};
  return "设备 " + after.device.serial + " 已重新连接，现在又是当前设备。";
}

}  // namespace bw::device
