#include "device/device_list.h"

#include <cctype>
#include <cstdlib>

#include "core/adb_commands.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"

namespace bw::device {
namespace {

std::string RemoveAll(std::string text, std::string_view what) {
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) {
    text.erase(pos, what.size());
  }
  return text;
}

// An integer read the way a tolerant conversion reads it: leading blanks, an optional sign, then digits up
// to the first other character; 0 when there are none.
long LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > 100000000) break;  // no screen is that large; stop before overflow
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::string CaptionBeforeArrow(std::string_view entry_text) {
  std::string caption = "当前设备：" + core::TextBeforeFirst(entry_text, kArrow);
  return caption == "当前设备：" ? "当前没有设备连接" : caption;
}

std::string Run(const DeviceTools& tools, const core::Command& command) {
  if (tools.runner == nullptr) return {};
  return core::RunTool(*tools.runner, command).text;
}

}  // namespace

std::vector<std::string> AdbDeviceLines(std::string_view adb_devices_output) {
  const std::string text = core::NormaliseLineEnds(adb_devices_output);
  constexpr std::string_view kHeader = "List of devices attached\n";
  const size_t header = text.find(kHeader);
  if (header == std::string::npos) return {};
  const size_t start = header + kHeader.size();
  // The block ends at the blank line adb prints after it; output cut short before it still counts.
  size_t end = text.find("\n\n", start);
  if (start < text.size() && text[start] == '\n') end = start;
  std::string block = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  std::vector<std::string> lines = core::SplitText(RemoveAll(std::move(block), "\tdevice"), "\n");
  // A server started by this very call announces itself on the same stream ("* daemon started ...").
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("* "); });
  return lines;
}

std::vector<std::string> FastbootDeviceLines(std::string_view fastboot_output) {
  return core::SplitText(RemoveAll(core::NormaliseLineEnds(fastboot_output), "fastboot"), "\n");
}

std::string FirstLine(std::string_view output) {
  return core::TextBeforeFirst(core::NormaliseLineEnds(output), "\n");
}

DeviceType ClassifyScreenSize(std::string_view wm_size_output) {
  const std::string text = core::NormaliseLineEnds(wm_size_output);
  const long width = LeadingInteger(core::TextBetween(text, ": ", "x"));
  const long height = LeadingInteger(core::TextAfterLast(text, "x"));
  if (width == 0) return DeviceType::kNotDetected;
  if (height < 480 || width == height) return DeviceType::kWatch;
  if (width < height) return DeviceType::kPhone;
  return DeviceType::kTablet;
}

std::string SerialOfLine(std::string_view line) {
  const size_t tab = line.find('\t');
  return std::string(line.substr(0, tab));
}

DeviceEntry OnlineEntry(std::string_view model, std::string_view line, DeviceType type) {
  EntryKind kind = EntryKind::kPhone;
  if (type == DeviceType::kWatch) kind = EntryKind::kWatch;
  if (type == DeviceType::kTablet) kind = EntryKind::kTablet;
  return {kind, std::string(model) + std::string(kArrow) + std::string(line), kDefaultColour};
}

DeviceEntry OfflineEntry(std::string_view line) {
  return {EntryKind::kOffline,
          std::string(kOfflineTag) + std::string(kArrow) + core::TextBeforeFirst(line, "offline"),
          kOfflineColour};
}

DeviceEntry FastbootEntry(std::string_view line) {
  return {EntryKind::kFastboot,
          std::string(kFastbootTag) + std::string(kArrow) + RemoveAll(std::string(line), "fastboot"),
          kFastbootColour};
}

std::string SerialOfEntry(std::string_view entry_text) { return core::TextAfterLast(entry_text, kArrow); }

CurrentDevice CurrentAfterRefresh(const std::vector<DeviceEntry>& entries) {
  CurrentDevice current;
  const std::string first = entries.empty() ? std::string() : entries.front().text;
  current.serial = SerialOfEntry(first);
  current.is_fastboot = first.find("Fastboot") != std::string::npos;
  current.device_caption = CaptionBeforeArrow(first);
  current.tools_caption = current.serial + "-工具";
  if (current.tools_caption == "-工具") current.tools_caption = "工具";
  return current;
}

Selection SelectEntry(std::string_view entry_text) {
  Selection selection;
  if (entry_text.find("设备离线") != std::string_view::npos) return selection;
  selection.changed = true;
  CurrentDevice& device = selection.device;
  device.is_fastboot = entry_text.find(kFastbootTag) != std::string_view::npos;
  device.serial = SerialOfEntry(entry_text);
  device.device_caption = "当前设备：" + core::TextBeforeFirst(entry_text, kArrow);
  device.tools_caption = device.serial + (device.is_fastboot ? "-当前处于Fastboot模式" : "-工具");
  return selection;
}

DeviceType ClassifyDevice(const DeviceTools& tools, std::string_view serial, bool verify_device) {
  if (!verify_device) return DeviceType::kNotDetected;
  return ClassifyScreenSize(Run(tools, core::AdbWmSize(tools.tool_dir, SerialOfLine(serial))));
}

DeviceList BuildDeviceList(const DeviceTools& tools, bool verify_device) {
  DeviceList list;
  for (const std::string& line : AdbDeviceLines(Run(tools, core::AdbDevices(tools.tool_dir)))) {
    const std::string serial = SerialOfLine(line);
    const std::string model =
        FirstLine(Run(tools, core::AdbGetprop(tools.tool_dir, serial, "ro.product.model")));
    const DeviceType type = ClassifyDevice(tools, line, verify_device);
    if (line.find("offline") != std::string::npos) {
      list.entries.push_back(OfflineEntry(line));
    } else {
      list.entries.push_back(OnlineEntry(model, line, type));
    }
  }
  for (const std::string& line : FastbootDeviceLines(Run(tools, core::FastbootDevices(tools.tool_dir)))) {
    list.entries.push_back(FastbootEntry(line));
  }
  list.current = CurrentAfterRefresh(list.entries);
  return list;
}

std::vector<std::string> DeviceComboItems(const DeviceTools& tools) {
  return AdbDeviceLines(Run(tools, core::AdbDevices(tools.tool_dir)));
}

}  // namespace bw::device
