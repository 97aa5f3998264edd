/*
 * Tests which device stays current after the device list is refreshed. ChooseAfterRefresh takes
 * the current device, the device the user last chose and the new entries, and returns the new
 * current device together with a ChoiceChange. CaptionsFor, CaptionsAfterLoss, LossNotice and
 * BackNotice turn that result into captions and one-time notices. EntryIndexOf finds a device
 * among the entries by serial and mode.
 */
#include "device/current_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::device {
namespace {

using core::DeviceChoice;

// The fields are the serial, the state, and a flag that the fastboot and no-permissions entries
// set.
const DeviceChoice kPhone{"A1", "device", false};
const DeviceChoice kTablet{"B2", "device", false};
const DeviceChoice kTabletUnauthorized{"B2", "unauthorized", false};
const DeviceChoice kTabletOffline{"B2", "offline", false};
const DeviceChoice kTabletFastboot{"B2", "fastboot", true};
// An empty choice, with no serial, stands for no device.
const DeviceChoice kNone{};

// Wraps a choice in an entry and leaves the entry's other fields at their defaults.
DeviceEntry Entry(const DeviceChoice& device) {
  DeviceEntry entry;
  entry.device = device;
  return entry;
}

std::vector<DeviceEntry> Entries(std::initializer_list<DeviceChoice> devices) {
  std::vector<DeviceEntry> entries;
  for (const DeviceChoice& device : devices) entries.push_back(Entry(device));
  return entries;
}

// Columns: the current device, the device the user chose last (none: never since start), the entries, and
// what the refresh makes of them.
TEST(ChooseAfterRefresh, KeepsTheUsersDeviceAndNeverSwitchesToAnother) {
  struct Case {
    const char* name;
    DeviceChoice old;
    DeviceChoice chosen;
    std::vector<DeviceEntry> entries;
    DeviceChoice device;
    ChoiceChange change;
  };
  // This entry has the flag set but is not in a usable state, so it is never taken as the user's
  // fastboot device.
  const DeviceChoice kTabletNoPermissions{"B2", "no permissions", true};
  // Before any choice, the first entry is taken whatever its state. A current device that only
  // changes into the ready state stays current. Once the user has chosen, no other device is ever
  // taken. The chosen device comes back only when it is listed ready in the system, or in fastboot
  // if it was chosen there. While a chosen fastboot device is current, a move to the system counts
  // as a state change. After it has left, the same move counts as a return.
  const Case cases[] = {
      // Before the user has chosen: the first entry.
      {"never chosen, nothing listed", kNone, kNone, {}, kNone, ChoiceChange::kStillNone},
      {"never chosen: the first entry", kNone, kNone, Entries({kPhone, kTablet}), kPhone,
       ChoiceChange::kTookFirst},
      {"never chosen: the first entry whatever its state", kNone, kNone, Entries({kTabletOffline, kPhone}),
       kTabletOffline, ChoiceChange::kTookFirst},
      {"the first entry taken earlier is gone: none", kPhone, kNone, Entries({kTablet}), kNone,
       ChoiceChange::kGone},
      // The phone allowed this computer: the device current is now usable, and stays.
      {"unauthorized one allowed", kTabletUnauthorized, kNone, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kNowReady},
      {"offline one back", kTabletOffline, kNone, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kNowReady},
      {"unauthorized one went offline", kTabletUnauthorized, kNone, Entries({kTabletOffline}), kNone,
       ChoiceChange::kStateChanged},
      // The user's device while it is current.
      {"another device came: the chosen one stays", kTablet, kTablet, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kKept},
      {"chosen one still listed alone", kTablet, kTablet, Entries({kTablet}), kTablet, ChoiceChange::kKept},
      {"chosen one gone, another listed: none, no switch", kTablet, kTablet, Entries({kPhone}), kNone,
       ChoiceChange::kGone},
      {"chosen one gone, nothing listed", kTablet, kTablet, {}, kNone, ChoiceChange::kGone},
      {"chosen one went offline", kTablet, kTablet, Entries({kPhone, kTabletOffline}), kNone,
       ChoiceChange::kStateChanged},
      {"chosen one rebooted into fastboot", kTablet, kTablet, Entries({kPhone, kTabletFastboot}), kNone,
       ChoiceChange::kStateChanged},
      {"chosen fastboot device rebooted into the system", kTabletFastboot, kTabletFastboot,
       Entries({kTablet}), kNone, ChoiceChange::kStateChanged},
      {"chosen fastboot device stays", kTabletFastboot, kTabletFastboot, Entries({kPhone, kTabletFastboot}),
       kTabletFastboot, ChoiceChange::kKept},
      // The user's device after it left: nothing else is ever taken; it alone comes back.
      {"chosen one away, another listed: still none", kNone, kTablet, Entries({kPhone}), kNone,
       ChoiceChange::kStillGone},
      {"chosen one away, nothing listed", kNone, kTablet, {}, kNone, ChoiceChange::kStillGone},
      {"chosen one back behind another", kNone, kTablet, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kBack},
      {"chosen one back offline: not yet", kNone, kTablet, Entries({kPhone, kTabletOffline}), kNone,
       ChoiceChange::kStillChanged},
      {"chosen one back unauthorized: not yet", kNone, kTablet, Entries({kPhone, kTabletUnauthorized}), kNone,
       ChoiceChange::kStillChanged},
      {"chosen one in fastboot: not taken there", kNone, kTablet, Entries({kPhone, kTabletFastboot}), kNone,
       ChoiceChange::kStillChanged},
      {"chosen one back from fastboot to the system", kNone, kTablet,
       Entries({kTabletFastboot, kPhone, kTablet}), kTablet, ChoiceChange::kBack},
      {"chosen in fastboot, back in fastboot", kNone, kTabletFastboot, Entries({kPhone, kTabletFastboot}),
       kTabletFastboot, ChoiceChange::kBack},
      {"chosen in fastboot, back in the system", kNone, kTabletFastboot, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kBack},
      {"chosen in fastboot, listed without permission", kNone, kTabletFastboot,
       Entries({kPhone, kTabletNoPermissions}), kNone, ChoiceChange::kStillChanged},
  };
  for (const Case& c : cases) {
    // old is the current device and chosen is the user's last choice. The result names the new
    // current device, or kNone, and the reason.
    const ChoiceAfterRefresh after = ChooseAfterRefresh(c.old, c.chosen, c.entries);
    EXPECT_EQ(after.device, c.device) << c.name;
    EXPECT_EQ(after.change, c.change) << c.name;
  }
}

// A match needs the same serial and mode. kTablet is not found next to its own fastboot entry, and
// an empty choice matches nothing, not even an empty entry.
TEST(EntryIndexOf, MatchesSerialAndMode) {
  const auto entries = Entries({kPhone, kTabletFastboot});
  EXPECT_EQ(EntryIndexOf(kPhone, entries), 0);
  EXPECT_EQ(EntryIndexOf(kTabletFastboot, entries), 1);
  EXPECT_EQ(EntryIndexOf(kTablet, entries), -1);
  EXPECT_EQ(EntryIndexOf(kNone, Entries({kNone})), -1);
}

TEST(CaptionsFor, SayWhatTheCurrentDeviceIsAndWhatItNeeds) {
  struct Case {
    DeviceChoice device;
    std::string model;
    std::string device_caption;
    std::string tools_caption;
  };
  // Captions show the model name when given, else the serial. Unusable states add a bracketed tag
  // and a hint. A fastboot device shows only its tag, and its tools caption names the mode.
  const Case cases[] = {
      {kNone, "", "当前没有设备连接", "工具"},
      {kPhone, "Pixel 7", "当前设备：Pixel 7", "A1-工具"},
      {kPhone, "", "当前设备：A1", "A1-工具"},
      {kTabletFastboot, "", "当前设备：[Fastboot]", "B2-当前处于Fastboot模式"},
      {kTabletUnauthorized, "", "当前设备：[未授权]B2（请在手机上允许USB调试）", "B2-工具"},
      {kTabletOffline, "", "当前设备：[设备离线]B2（请重新连接设备）", "B2-工具"},
  };
  for (const Case& c : cases) {
    const DeviceCaptions captions = CaptionsFor(c.device, c.model);
    EXPECT_EQ(captions.device, c.device_caption) << c.device.serial << c.device.state;
    EXPECT_EQ(captions.tools, c.tools_caption) << c.device.serial << c.device.state;
  }
  // After a loss, the device caption asks for a new choice and the tools caption drops the serial.
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kGone).device, "当前设备已断开，请重新选择设备");
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kStateChanged).device, "当前设备的状态已改变，请重新选择设备");
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kGone).tools, "工具");
  // While the user's device stays away the captions keep saying so.
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kStillGone).device, "当前设备已断开，请重新选择设备");
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kStillChanged).device, "当前设备的状态已改变，请重新选择设备");
  // LeavesNoDevice is true only for the four loss changes. kStillNone, where nothing was ever
  // chosen, does not count as a loss.
  for (ChoiceChange change : {ChoiceChange::kGone, ChoiceChange::kStateChanged, ChoiceChange::kStillGone,
                              ChoiceChange::kStillChanged}) {
    EXPECT_TRUE(LeavesNoDevice(change)) << static_cast<int>(change);
  }
  for (ChoiceChange change : {ChoiceChange::kKept, ChoiceChange::kNowReady, ChoiceChange::kTookFirst,
                              ChoiceChange::kStillNone, ChoiceChange::kBack}) {
    EXPECT_FALSE(LeavesNoDevice(change)) << static_cast<int>(change);
  }
}

TEST(LossNotice, TellsOnlyWhenTheDeviceWasLost) {
  const auto entries = Entries({kPhone, kTabletOffline});
  const auto notice = [&](const DeviceChoice& old) {
    // The same device is passed as both current and chosen, as when the user picked it and it
    // stayed current.
    return LossNotice(old, ChooseAfterRefresh(old, old, entries), entries);
  };
  // C3 is not in the entries, so its notice says it disconnected. B2 is listed offline, so its
  // notice quotes the new state.
  EXPECT_EQ(notice({"C3", "device", false}), "设备 C3 已断开，当前没有选中的设备。请在设备列表中选择设备。");
  EXPECT_EQ(notice(kTablet), "设备 B2 的状态已变为“offline”，当前没有选中的设备。请在设备列表中重新选择。");
  EXPECT_EQ(notice(kPhone), "");  // kept
  EXPECT_EQ(notice(kNone), "");   // took the first
  // A device that was offline and is still listed offline gets no notice.
  EXPECT_EQ(notice(kTabletOffline), "");
  // Told once: the refreshes after the loss, with the device still away, tell nothing more.
  EXPECT_EQ(LossNotice(kNone, ChooseAfterRefresh(kNone, kTablet, entries), entries), "");
}

TEST(BackNotice, NamesTheDeviceThatIsCurrentAgain) {
  const auto back = [](const DeviceChoice& chosen, std::initializer_list<DeviceChoice> listed) {
    // The current device is none and the chosen one is given, as after that device had left.
    return BackNotice(ChooseAfterRefresh(kNone, chosen, Entries(listed)));
  };
  EXPECT_EQ(back(kTablet, {kPhone, kTablet}), "设备 B2 已重新连接，现在又是当前设备。");
  EXPECT_EQ(back(kTablet, {kPhone}), "");
  // With no choice made, the first entry is taken. That is not a return, so it gets no notice.
  EXPECT_EQ(back(kNone, {kPhone, kTablet}), "");  // the first entry, taken before any choice
  // A device that never left is kept, not back, so it gets no notice either.
  EXPECT_EQ(BackNotice(ChooseAfterRefresh(kTablet, kTablet, Entries({kTablet}))), "");  // kept
}

}  // namespace
}  // namespace bw::device
