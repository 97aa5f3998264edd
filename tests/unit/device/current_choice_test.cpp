#include "device/current_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::device {
namespace {

using core::DeviceChoice;

const DeviceChoice kPhone{"A1", "device", false};
const DeviceChoice kTablet{"B2", "device", false};
const DeviceChoice kTabletUnauthorized{"B2", "unauthorized", false};
const DeviceChoice kTabletOffline{"B2", "offline", false};
const DeviceChoice kTabletFastboot{"B2", "fastboot", true};
const DeviceChoice kNone{};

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

TEST(ChooseAfterRefresh, KeepsTheUsersDeviceAndNeverSwitchesToAnother) {
  struct Case {
    const char* name;
    DeviceChoice old;
    std::vector<DeviceEntry> entries;
    DeviceChoice device;
    ChoiceChange change;
  };
  const Case cases[] = {
      {"none, nothing listed", kNone, {}, kNone, ChoiceChange::kStillNone},
      {"none: the first entry", kNone, Entries({kPhone, kTablet}), kPhone, ChoiceChange::kTookFirst},
      {"none: the first entry whatever its state", kNone, Entries({kTabletOffline, kPhone}), kTabletOffline,
       ChoiceChange::kTookFirst},
      {"another device came: the chosen one stays", kTablet, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kKept},
      {"chosen one still listed alone", kTablet, Entries({kTablet}), kTablet, ChoiceChange::kKept},
      {"chosen one gone, another listed: none, no switch", kTablet, Entries({kPhone}), kNone,
       ChoiceChange::kGone},
      {"chosen one gone, nothing listed", kTablet, {}, kNone, ChoiceChange::kGone},
      {"chosen one went offline", kTablet, Entries({kPhone, kTabletOffline}), kNone,
       ChoiceChange::kStateChanged},
      {"chosen one rebooted into fastboot", kTablet, Entries({kPhone, kTabletFastboot}), kNone,
       ChoiceChange::kStateChanged},
      {"chosen fastboot device rebooted into the system", kTabletFastboot, Entries({kTablet}), kNone,
       ChoiceChange::kStateChanged},
      {"chosen fastboot device stays", kTabletFastboot, Entries({kPhone, kTabletFastboot}), kTabletFastboot,
       ChoiceChange::kKept},
      // The phone allowed this computer: the device the user had is now usable, and stays theirs.
      {"unauthorized one allowed", kTabletUnauthorized, Entries({kPhone, kTablet}), kTablet,
       ChoiceChange::kNowReady},
      {"offline one back", kTabletOffline, Entries({kPhone, kTablet}), kTablet, ChoiceChange::kNowReady},
      {"unauthorized one went offline", kTabletUnauthorized, Entries({kTabletOffline}), kNone,
       ChoiceChange::kStateChanged},
  };
  for (const Case& c : cases) {
    const ChoiceAfterRefresh after = ChooseAfterRefresh(c.old, c.entries);
    EXPECT_EQ(after.device, c.device) << c.name;
    EXPECT_EQ(after.change, c.change) << c.name;
  }
}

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
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kGone).device, "当前设备已断开，请重新选择设备");
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kStateChanged).device, "当前设备的状态已改变，请重新选择设备");
  EXPECT_EQ(CaptionsAfterLoss(ChoiceChange::kGone).tools, "工具");
}

TEST(LossNotice, TellsOnlyWhenTheDeviceWasLost) {
  const auto entries = Entries({kPhone, kTabletOffline});
  const auto notice = [&](const DeviceChoice& old) {
    return LossNotice(old, ChooseAfterRefresh(old, entries), entries);
  };
  EXPECT_EQ(notice({"C3", "device", false}), "设备 C3 已断开，当前没有选中的设备。请在设备列表中选择设备。");
  EXPECT_EQ(notice(kTablet), "设备 B2 的状态已变为“offline”，当前没有选中的设备。请在设备列表中重新选择。");
  EXPECT_EQ(notice(kPhone), "");  // kept
  EXPECT_EQ(notice(kNone), "");   // took the first
  EXPECT_EQ(notice(kTabletOffline), "");
}

}  // namespace
}  // namespace bw::device
