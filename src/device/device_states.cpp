/*
 * Turns the state words adb and fastboot report into how a device is listed and explained, and
 * decides whether the chosen device fits an operation. LookOfState maps known words to fixed looks
 * and shows unknown words cut short. ShownState cleans state text, and CheckDevice uses
 * LookOfState's hint whenever a state blocks an operation.
 */
#include "device/device_states.h"

#include "core/user_interaction.h"

namespace bw::device {
namespace {

// ShownState keeps at most this many bytes.
constexpr size_t kStateLimit = 200;
// The tag of an unknown state is cut to this length, so an odd word cannot stretch the list.
constexpr size_t kTagLimit = 24;

// Recovery, sideload, rescue and bootloader share the tag "[name]", the colour and hints built
// around the mode name.
StateLook SpecialMode(const std::string& name) {
  return {EntryKind::kSpecialMode, "[" + name + "]", kSpecialModeColour, "设备处于" + name + "模式",
          "当前设备处于" + name + "模式，无法执行此操作：请先将设备重启到系统并开启USB调试。"};
}

}  // namespace

std::string ShownState(std::string_view state) {
  std::string shown;
  for (char c : state) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) shown += c;
  }
  return core::CutUtf8(shown, kStateLimit);
}

StateLook LookOfState(std::string_view state) {
  // Words are compared exactly; "device" is not special here and would fall through to the
  // unknown-state look.
  if (state == "offline") {
    return {EntryKind::kOffline, "[设备离线]", kOfflineColour, "请重新连接设备",
            "当前设备已离线：请重新插拔数据线（无线设备请重新连接）后再试。"};
  }
  if (state == "unauthorized") {
    return {EntryKind::kUnauthorized, "[未授权]", kUnauthorizedColour, "请在手机上允许USB调试",
            "当前设备尚未授权：请解锁手机，在“允许USB调试吗？”的提示中允许这台电脑（可勾选“始终允许”），然后"
            "再试。"};
  }
  // "authorizing" shares the unauthorized kind and colour.
  if (state == "authorizing") {
    return {EntryKind::kUnauthorized, "[正在授权]", kUnauthorizedColour, "正在等待手机确认授权",
            "当前设备正在授权：请在手机上确认USB调试授权，稍后再试。"};
  }
  // adb writes "no permissions" followed by its own advice in brackets.
  if (state.starts_with("no permissions")) {
    return {
        EntryKind::kNoPermissions, "[无权限]", kOfflineColour, "请检查udev规则",
        "没有访问当前设备的权限：请为设备添加udev规则（或把当前用户加入plugdev组），然后重新插拔数据线。"};
  }
  if (state == "recovery") return SpecialMode("Recovery");
  if (state == "sideload") return SpecialMode("Sideload");
  if (state == "rescue") return SpecialMode("Rescue");
  if (state == "bootloader") {
    // Keeps the special-mode tag and colour but replaces the hint, which points to fastboot
    // instead.
    StateLook look = SpecialMode("Bootloader");
    look.hint = "当前设备处于Bootloader模式，无法执行此操作：请使用Fastboot工具，或将设备重启到系统。";
    return look;
  }
  // The hint shows the cleaned state up to 200 bytes; only the tag is cut to 24.
  const std::string shown = ShownState(state);
  return {EntryKind::kOtherState, "[" + core::CutUtf8(shown, kTagLimit) + "]", kOfflineColour,
          "设备暂时无法使用",
          "当前设备的状态是“" + shown + "”，暂时无法使用：请稍候刷新设备列表，或重新连接设备。"};
}

GuardVerdict CheckDevice(const core::DeviceChoice& device, DeviceNeed need) {
  // An empty serial means no device is chosen; the message depends on what the operation needs.
  if (device.serial.empty()) {
    if (need == DeviceNeed::kFastboot) return {false, "请先连接一台处于Fastboot模式的设备！"};
    return {false, "请先连接一台设备！"};
  }
  if (need == DeviceNeed::kFastboot) {
    if (device.fastboot && device.state == kFastbootState) return {true, {}};
    // A fastboot-listed device in another state, such as "no permissions", gets that state's hint.
    if (device.fastboot) return {false, LookOfState(device.state).hint};
    return {false, "当前设备不在Fastboot模式：请先将设备重启到Fastboot（Bootloader）模式。"};
  }
  // Any fastboot device is turned away from adb operations before its state is looked at.
  if (device.fastboot) {
    return {false, "当前设备处于Fastboot模式，无法执行此操作：请先将设备重启到系统并开启USB调试。"};
  }
  if (device.state == kReadyState) return {true, {}};
  return {false, LookOfState(device.state).hint};
}

}  // namespace bw::device
