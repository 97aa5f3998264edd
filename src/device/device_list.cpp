/*
 * Builds the devices page's list from what adb and fastboot report. BuildDeviceList reads
 * "fastboot devices" on a second thread while ReadAdbDevices reads "adb devices", then makes one
 * entry per listed device, adb devices first. It hands that list to the listed hook, then runs
 * ProbeDevice for every adb device in the "device" state on its own thread. Each probe either runs
 * one getprop, or runs one shell script whose output SplitSections cuts into getprop, wm size and
 * wm density answers. Every query goes through Run or RunText, which give an empty result without
 * a runner and stop at kQueryDeadline.
 */
#include "device/device_list.h"

#include <cctype>
#include <chrono>
#include <thread>

#include "core/adb_commands.h"
#include "core/text.h"
#include "core/tools.h"
#include "core/user_interaction.h"
#include "device/device_info_parse.h"

namespace bw::device {
namespace {

// Applied by CutUtf8 in ModelFromGetprop, so a long model cannot widen the list entry.
constexpr size_t kModelLimit = 64;

// A device that stops answering in the middle of a refresh must not hold the list for ever.
constexpr std::chrono::seconds kQueryDeadline{20};

// Every query carries no outside stop (nullopt) and the 20-second deadline, so a silent device
// ends as RunEnd::kTimedOut instead of blocking.
core::CommandResult Run(const DeviceTools& tools, const core::Command& command) {
  if (tools.runner == nullptr) return {};
  return tools.runner->Run(command, core::RunControl{std::nullopt, kQueryDeadline});
}

// Like Run, but keeps only the text that core::RunTool makes of the run.
std::string RunText(const DeviceTools& tools, const core::Command& command) {
  if (tools.runner == nullptr) return {};
  return core::RunTool(*tools.runner, command, core::RunControl{std::nullopt, kQueryDeadline}).text;
}

// Echoed between the probe script's commands; SplitSections cuts the output at lines that are
// exactly this text.
constexpr const char* kProbeSeparator = "@@bridgewick-probe@@";

// The physical value of a "wm" answer ("Physical size: 1080x2400" → "1080x2400"); empty when absent.
std::string PhysicalValue(std::string_view output, std::string_view label) {
  // The first line holding the label wins, so a later override line in the same answer is never
  // read.
  for (const std::string& line : core::SplitText(core::NormaliseLineEnds(output), "\n")) {
    const size_t at = line.find(label);
    if (at != std::string::npos) return line.substr(at + label.size());
  }
  return {};
}

// A listed device is used only with a serial; its state comes from outside and is shown only when checked.
bool Usable(const core::ListedDevice& device) { return !device.serial.empty() && !device.state.empty(); }

}  // namespace

std::string ModelFromGetprop(const core::CommandResult& result) {
  // A failed or killed run, or one that exited non-zero, gives no model rather than a half-read
  // one.
  if (result.end != core::RunEnd::kExited || result.exit_status != 0) return {};
  const std::string text = core::NormaliseLineEnds(result.output);
  const size_t end = text.find('\n');
  // Without a line end, the line is taken as incomplete and no model is read.
  if (end == std::string::npos) return {};
  const std::string_view line = std::string_view(text).substr(0, end);
  // A device that went away between the listing and this query answers through adb's client.
  if (line.starts_with("error:") || line.starts_with("adb:")) return {};
  std::string model;
  for (char c : line) {
    // Drops bytes below 0x20 and DEL; bytes from 0x80 up stay, so UTF-8 models keep their
    // characters.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) model += c;
  }
  return core::CutUtf8(model, kModelLimit);
}

// Example: "Physical size: 1080x2400\nOverride size: 720x1600" gives width 1080 (between the first
// ": " and the next "x") and height 1600 (after the last "x"), which makes a phone.
DeviceType ClassifyScreenSize(std::string_view wm_size_output) {
  const std::string text = core::NormaliseLineEnds(wm_size_output);
  const long width = core::LeadingInteger(core::TextBetween(text, ": ", "x"));
  const long height = core::LeadingInteger(core::TextAfterLast(text, "x"));
  if (width == 0) return DeviceType::kNotDetected;
  // Checked before orientation, so a 600x320 screen is a watch, not a tablet.
  if (height < 480 || width == height) return DeviceType::kWatch;
  if (width < height) return DeviceType::kPhone;
  return DeviceType::kTablet;
}

DeviceType ClassifyScreen(std::string_view wm_size_output, std::string_view wm_density_output) {
  const long density = core::LeadingInteger(PhysicalValue(wm_density_output, "Physical density:"));
  const std::string size = PhysicalValue(wm_size_output, "Physical size:");
  const long width = core::LeadingInteger(core::TextBeforeFirst(size, "x"));
  const long height = core::LeadingInteger(core::TextAfterLast(size, "x"));
  // Any missing or non-positive value falls back to the size-only rule.
  if (density <= 0 || width <= 0 || height <= 0) return ClassifyScreenSize(wm_size_output);
  if (height < 480 || width == height) return DeviceType::kWatch;
  // Worked example: 1080x2400 at density 440 gives 1080*160/440 = 392 dp, a phone. 1600x2560 at
  // density 320 gives 800 dp, a tablet. Taking the smaller side makes orientation irrelevant, and
  // integer division rounds down.
  const long smallest_dp = std::min(width, height) * 160 / density;
  return smallest_dp >= 600 ? DeviceType::kTablet : DeviceType::kPhone;
}

DeviceEntry OnlineEntry(std::string_view model, std::string_view serial, DeviceType type) {
  // kNotDetected also maps to the phone kind, so an unprobed device is drawn as a phone.
  EntryKind kind = EntryKind::kPhone;
  if (type == DeviceType::kWatch) kind = EntryKind::kWatch;
  if (type == DeviceType::kTablet) kind = EntryKind::kTablet;
  // With an empty model the text starts with the arrow. The choice is always ready and not
  // fastboot.
  return {kind, std::string(model) + std::string(kArrow) + std::string(serial), kDefaultColour,
          core::DeviceChoice{std::string(serial), std::string(kReadyState), false}, std::string(model)};
}

DeviceEntry StateEntry(const core::ListedDevice& device) {
  const StateLook look = LookOfState(device.state);
  // The tag comes from LookOfState, and the state kept in the choice is passed through ShownState.
  std::string text = look.tag + std::string(kArrow) + device.serial;
  // The offline entry has always shown the line up to its state, tab included.
  if (look.kind == EntryKind::kOffline) text += '\t';
  return {
      look.kind, text, look.colour, core::DeviceChoice{device.serial, ShownState(device.state), false}, {}};
}

// A fastboot device is marked fastboot, so CheckDevice accepts it only for DeviceNeed::kFastboot.
DeviceEntry FastbootEntry(std::string_view serial) {
  return {EntryKind::kFastboot,
          std::string(kFastbootTag) + std::string(kArrow) + std::string(serial) + "\t",
          kFastbootColour,
          core::DeviceChoice{std::string(serial), std::string(kFastbootState), true},
          {}};
}

DeviceEntry SilentEntry(std::string_view serial) {
  // Built from OnlineEntry, so the device stays in the ready state and can still be chosen; only
  // the prefix and colour mark it as not answering.
  DeviceEntry entry = OnlineEntry("", serial, DeviceType::kNotDetected);
  entry.text = "[无响应]" + entry.text;
  entry.colour = kOfflineColour;
  return entry;
}

DeviceType ClassifyDevice(const DeviceTools& tools, std::string_view serial, bool verify_device) {
  if (!verify_device) return DeviceType::kNotDetected;
  // Without a runner the text is empty, the width reads 0, and the type is kNotDetected.
  return ClassifyScreenSize(RunText(tools, core::AdbWmSize(tools.tool_dir, std::string(serial))));
}

std::string DeviceProbeScript() {
  const std::string separator = std::string("; echo ") + kProbeSeparator + "; ";
  // Three commands and two separators: a script that ran to the end splits into exactly three
  // sections.
  return "getprop ro.product.model" + separator + "wm size" + separator + "wm density";
}

DeviceFacts ProbeDevice(const DeviceTools& tools, std::string_view serial, bool verify_device) {
  const std::string bare(serial);
  if (!verify_device) {
    const core::CommandResult result = Run(tools, core::AdbGetprop(tools.tool_dir, bare, "ro.product.model"));
    // timed_out comes straight from this one run; the type stays kNotDetected.
    return {ModelFromGetprop(result), {}, result.end == core::RunEnd::kTimedOut};
  }
  if (bare.empty()) return {};
  core::CommandResult result = Run(tools, core::AdbShell(tools.tool_dir, bare, {DeviceProbeScript()}));
  // Only timed_out is set, which makes BuildDeviceList show a SilentEntry.
  if (result.end == core::RunEnd::kTimedOut) return {{}, {}, true};
  const std::vector<std::string> sections = SplitSections(result.output, kProbeSeparator);
  // Only a script that ran answers: otherwise the output is adb's complaint, not a model.
  if (sections.size() != 3) return {};
  result.output = sections[0];
  // The script's exit status is that of its last command, not getprop's, so it is set to 0 here.
  // ModelFromGetprop still checks the real run's end.
  result.exit_status = 0;
  return {ModelFromGetprop(result), ClassifyScreen(sections[1], sections[2])};
}

AdbListing ReadAdbDevices(const DeviceTools& tools) {
  if (tools.runner == nullptr) return {{}, "no runner"};
  const core::CommandResult result = Run(tools, core::AdbDevices(tools.tool_dir));
  AdbListing listing;
  listing.failure = core::AdbDevicesFailure(result);
  // On a failure the device list stays empty and only failure is filled.
  if (!listing.failure.empty()) return listing;
  listing.devices = core::ParseAdbDevices(result.output);
  // Drops entries without a serial or a state, which is what "serials checked: none empty" in
  // AdbListing rests on.
  std::erase_if(listing.devices, [](const core::ListedDevice& device) { return !Usable(device); });
  return listing;
}

std::vector<core::ListedDevice> ListAdbDevices(const DeviceTools& tools) {
  return ReadAdbDevices(tools).devices;
}

DeviceList BuildDeviceList(const DeviceTools& tools, bool verify_device, const DeviceListProgress& progress) {
  DeviceList list;
  // fastboot's listing does not wait for adb's.
  std::string fastboot_listing;
  {
    // The jthread joins when this block ends, so fastboot_listing is read only after its thread
    // finished.
    std::jthread fastboot([&tools, &fastboot_listing] {
      fastboot_listing = RunText(tools, core::FastbootDevices(tools.tool_dir));
    });
    AdbListing listing = ReadAdbDevices(tools);
    list.adb_devices = std::move(listing.devices);
    list.adb_failure = std::move(listing.failure);
  }
  // Adb entries are pushed first and in listing order, so entries[i] belongs to adb_devices[i];
  // the probes below rely on this.
  for (const core::ListedDevice& device : list.adb_devices) {
    // A usable device shows its serial until its probe tells its model and type.
    list.entries.push_back(device.state == kReadyState
                               ? OnlineEntry("", device.serial, DeviceType::kNotDetected)
                               : StateEntry(device));
  }
  // Fastboot entries follow, so no probe index ever points at one.
  for (const core::ListedDevice& device : core::ParseFastbootDevices(fastboot_listing)) {
    if (!Usable(device)) continue;
    if (device.state == kFastbootState) {
      list.entries.push_back(FastbootEntry(device.serial));
    } else {
      // fastboot lists a device it may not open as "no permissions", as adb does.
      DeviceEntry entry = StateEntry(device);
      entry.device.fastboot = true;
      list.entries.push_back(std::move(entry));
    }
  }
  // Called on this thread before any probe starts, with every entry in its first look.
  if (progress.listed) progress.listed(list);
  std::vector<std::jthread> probes;
  for (size_t i = 0; i < list.adb_devices.size(); ++i) {
    if (list.adb_devices[i].state != kReadyState) continue;
    // Each thread writes only entries[i]. Neither vector is resized while the threads run, so the
    // references the threads hold stay valid.
    probes.emplace_back([&tools, &list, &progress, i, verify_device] {
      const std::string& serial = list.adb_devices[i].serial;
      const DeviceFacts facts = ProbeDevice(tools, serial, verify_device);
      DeviceEntry entry =
          facts.timed_out ? SilentEntry(serial) : OnlineEntry(facts.model, serial, facts.type);
      if (progress.probed) progress.probed(i, entry);
      list.entries[i] = std::move(entry);
    });
  }
  // Destroying the jthreads joins them, so the list returns only when every probe has ended; each
  // probe is a single run under one deadline.
  probes.clear();  // joins
  return list;
}

std::string ComboText(const core::ListedDevice& device) {
  // A ready device shows its bare serial; any other shows the serial, a tab and its cleaned state.
  if (device.state == kReadyState) return device.serial;
  return device.serial + "\t" + ShownState(device.state);
}

}  // namespace bw::device
