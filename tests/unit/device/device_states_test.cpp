/*
 * Tests device_states. LookOfState maps a raw adb state to a kind, a tag, a colour, a hint and a
 * short hint. CheckDevice decides whether a chosen device can serve a command needing adb or
 * fastboot, giving a message when it cannot.
 */
#include "device/device_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::device {
namespace {

using core::DeviceChoice;

TEST(LookOfState, TagColourAndHintForEachState) {
  struct Case {
    std::string state;
    EntryKind kind;
    std::string tag;
    std::uint32_t colour;
    std::string hint_part;  // what the hint must tell the user to do
  };
  // The no-permission state matches although adb appends more text to it. An unknown state becomes
  // kOtherState, with its control characters removed ("we\x1bird" gives "weird"). It is also cut
  // to 24 bytes in the tag, while the hint keeps all 40.
  const Case cases[] = {
      {"offline", EntryKind::kOffline, "[设备离线]", kOfflineColour, "重新插拔"},
      {"unauthorized", EntryKind::kUnauthorized, "[未授权]", kUnauthorizedColour, "允许这台电脑"},
      {"authorizing", EntryKind::kUnauthorized, "[正在授权]", kUnauthorizedColour, "确认USB调试授权"},
      {"no permissions (missing udev rules? user is in the plugdev group); see [http://x]",
       EntryKind::kNoPermissions, "[无权限]", kOfflineColour, "udev规则"},
      {"recovery", EntryKind::kSpecialMode, "[Recovery]", kSpecialModeColour, "重启到系统"},
      {"sideload", EntryKind::kSpecialMode, "[Sideload]", kSpecialModeColour, "重启到系统"},
      {"rescue", EntryKind::kSpecialMode, "[Rescue]", kSpecialModeColour, "重启到系统"},
      {"bootloader", EntryKind::kSpecialMode, "[Bootloader]", kSpecialModeColour, "Fastboot工具"},
      {"connecting", EntryKind::kOtherState, "[connecting]", kOfflineColour, "“connecting”"},
      // A state from outside is shown without control characters, and cut short in the tag.
      {"we\x1bird", EntryKind::kOtherState, "[weird]", kOfflineColour, "“weird”"},
      {std::string(40, 'z'), EntryKind::kOtherState, "[" + std::string(24, 'z') + "]", kOfflineColour,
       std::string(40, 'z')},
  };
  for (const Case& c : cases) {
    const StateLook look = LookOfState(c.state);
    EXPECT_EQ(look.kind, c.kind) << c.state;
    EXPECT_EQ(look.tag, c.tag) << c.state;
    EXPECT_EQ(look.colour, c.colour) << c.state;
    // Each hint is checked only for a telling fragment, not for its full text.
    EXPECT_NE(look.hint.find(c.hint_part), std::string::npos) << c.state << ": " << look.hint;
    // Every state, unknown ones included, gets some short hint.
    EXPECT_FALSE(look.short_hint.empty()) << c.state;
  }
}

TEST(CheckDevice, OnlyAReadyDeviceOfTheNeededKindPasses) {
  struct Case {
    DeviceChoice device;
    DeviceNeed need;
    bool ok;
    std::string message_part;
  };
  // An empty serial fails even with the state "device". A fastboot device fails an adb need, and
  // an adb device fails a fastboot need. A fastboot device without permission fails with the udev
  // hint.
  const Case cases[] = {
      {{"A1", "device", false}, DeviceNeed::kAdb, true, ""},
      {{"", "", false}, DeviceNeed::kAdb, false, "请先连接一台设备！"},
      // A serial is what names the device: a state alone is no device.
      {{"", "device", false}, DeviceNeed::kAdb, false, "请先连接一台设备！"},
      {{"C3", "unauthorized", false}, DeviceNeed::kAdb, false, "允许这台电脑"},
      {{"B2", "offline", false}, DeviceNeed::kAdb, false, "重新插拔"},
      {{"D4", "no permissions (x)", false}, DeviceNeed::kAdb, false, "udev"},
      {{"E5", "recovery", false}, DeviceNeed::kAdb, false, "Recovery"},
      {{"HT7", "fastboot", true}, DeviceNeed::kAdb, false, "Fastboot模式"},
      {{"HT7", "fastboot", true}, DeviceNeed::kFastboot, true, ""},
      {{"A1", "device", false}, DeviceNeed::kFastboot, false, "Fastboot"},
      {{"", "", false}, DeviceNeed::kFastboot, false, "请先连接一台处于Fastboot模式的设备！"},
      {{"X9", "no permissions (x)", true}, DeviceNeed::kFastboot, false, "udev"},
  };
  for (const Case& c : cases) {
    const GuardVerdict verdict = CheckDevice(c.device, c.need);
    EXPECT_EQ(verdict.ok, c.ok) << c.device.serial << "/" << c.device.state;
    // A passing device must carry an empty message. A failing one is checked only for a fragment.
    if (c.ok) {
      EXPECT_EQ(verdict.message, "");
    } else {
      EXPECT_NE(verdict.message.find(c.message_part), std::string::npos) << verdict.message;
    }
  }
}

}  // namespace
}  // namespace bw::device
