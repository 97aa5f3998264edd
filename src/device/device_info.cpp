/*
 * Reads a device's information and status gauges by running two fixed shell scripts over adb and
 * parsing what they print. Script joins a command table with echoed separator lines. RunScript
 * runs it once through the CommandRunner and splits the output back into one section per command,
 * and the InfoSection and StatusSection enums index those sections in table order. LoadDeviceInfo
 * runs the information script, fills DeviceInfo through FillInformation, optionally reports it
 * early, then runs the status script through RefreshSystemStatus. Run failures and adb's own
 * replies become an InfoProblem, whose message replaces the text.
 */
#include "device/device_info.h"

#include <array>

#include "core/adb_commands.h"
#include "core/encoding.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"
#include "device/device_states.h"

namespace bw::device {
namespace {

// Fixed commands only: nothing from outside goes into the scripts.
constexpr std::array<const char*, 10> kInfoCommands = {
    "getprop ro.build.version.release",
    "getprop ro.product.brand",
    "getprop ro.product.name",
    "getprop ro.product.cpu.abilist",
    "cat /proc/cpuinfo",
    "cat /proc/meminfo",
    "cat /proc/version",
    "wm size",
    "wm density",
    "getprop ro.soc.model",
};
// Must keep the order of kInfoCommands: each enumerator indexes the section printed by the command
// at its position.
enum InfoSection {
  kRelease,
  kBrand,
  kName,
  kAbiList,
  kCpuinfo,
  kMeminfo,
  kVersion,
  kWmSize,
  kWmDensity,
  kSoc
};

constexpr std::array<const char*, 5> kStatusCommands = {
    "dumpsys cpuinfo", "getprop ro.product.cpu.abi", "dumpsys meminfo", "df -h /data", "dumpsys battery",
};
// Indexes into the status script's sections, in the order of kStatusCommands.
enum StatusSection { kCpuLoad, kCpuAbi, kMemUse, kDiskFree, kBattery };

template <size_t N>
std::string Script(const std::array<const char*, N>& commands) {
  std::string script;
  for (size_t i = 0; i < N; ++i) {
    // For commands a, b, c this gives "a; echo SEP; b; echo SEP; c". Each echo prints the
    // separator on its own line, which SplitSections turns into a section boundary.
    if (i > 0) script += std::string("; echo ") + kSectionSeparator + "; ";
    script += commands[i];
  }
  return script;
}

struct ScriptRun {
  InfoProblem problem = InfoProblem::kNone;
  std::vector<std::string> sections;  // exactly the script's command count when problem is kNone
  std::string answer;                 // adb's own answer when the script did not run
};

// Classifies adb's reply when the script's separators never appeared. The checks run in order, so
// a reply holding both "not found" and "offline" counts as not connected. Anything unrecognised is
// kNone, and the caller then shows the reply itself.
InfoProblem ProblemOfAnswer(const std::string& text) {
  // Nothing at all: the device never answered (a run cut short, a transport that closed).
  if (text.find_first_not_of(" \t\n") == std::string::npos) return InfoProblem::kNotConnected;
  if (text.find("unknown command") != std::string::npos || text.find("not found") != std::string::npos ||
      text.find("no devices/emulators found") != std::string::npos)
    return InfoProblem::kNotConnected;
  if (text.find("offline") != std::string::npos) return InfoProblem::kOffline;
  return InfoProblem::kNone;
}

ScriptRun RunScript(core::CommandRunner& runner, const std::string& tool_dir, const std::string& serial,
                    const std::string& script, size_t count, const core::RunControl& control) {
  ScriptRun run;
  if (serial.empty()) {
    run.problem = InfoProblem::kNotConnected;
    return run;
  }
  // The whole script goes to adb as a single shell argument, so each script costs one run whatever
  // its command count.
  const core::CommandResult result = runner.Run(core::AdbShell(tool_dir, serial, {script}), control);
  switch (result.end) {
    case core::RunEnd::kCouldNotStart:
      run.problem = InfoProblem::kToolBroken;
      return run;
    case core::RunEnd::kCancelled:
    case core::RunEnd::kStopped:
      run.problem = InfoProblem::kCancelled;
      return run;
    case core::RunEnd::kTimedOut:
    case core::RunEnd::kKilled:
      run.problem = InfoProblem::kNotConnected;
      return run;
    case core::RunEnd::kExited:
      break;
  }
  run.sections = SplitSections(result.output, kSectionSeparator);
  // Both scripts have more than one command, so a single section can only mean that no separator
  // line was printed.
  if (run.sections.size() == 1 && count > 1) {
    // The script never ran: what adb said instead decides.
    run.answer = run.sections.front();
    run.problem = ProblemOfAnswer(run.answer);
    run.sections.clear();
    return run;
  }
  // Resizing also drops any sections past the count, so indexing by the section enums always stays
  // in range.
  run.sections.resize(count);  // a device that went away midway leaves the rest empty
  return run;
}

std::string Line(const char* label, std::string_view value) {
  return label + std::string(core::Trim(value)) + "\n\n";
}

void FillInformation(const std::vector<std::string>& s, DeviceInfo& info) {
  // The cpuinfo markers are tried first; the SoC property is only the fallback when neither gives
  // a value.
  std::string cpu = CpuModelFromCpuinfo(s[kCpuinfo]);
  if (cpu.empty()) cpu = s[kSoc];
  info.memory_size = MemorySizeFromMeminfo(s[kMeminfo]);
  const ScreenValues screen = ReadScreenValues(s[kWmSize], s[kWmDensity]);
  info.text = Line("Android版本：", s[kRelease]) + Line("品牌：", s[kBrand]) + Line("代号：", s[kName]) +
              Line("支持架构：", s[kAbiList]) + Line("CPU型号：", cpu) +
              Line("内存容量：", info.memory_size + "GB") +
              Line("内核版本：", KernelFromVersion(s[kVersion])) + Line("屏幕分辨率：", screen.resolution) +
              Line("屏幕密度：", screen.current_dpi);
  // The lines are assembled in UTF-8 and converted as a whole for the box.
  info.text = core::Utf8ToText(info.text);
  info.product_name_output = s[kName];
  info.watch_mode = DetectWatchMode(s[kName]);
  // The slider's range and position come from the current density, which is the override when one
  // is set.
  const SliderRange range = DensitySliderRange(screen.current_dpi);
  info.screen = ScreenFacts{screen.resolution, screen.current_dpi, screen.default_dpi,
                            range.minimum,     range.maximum,      range.position};
}

}  // namespace

std::string IdleInfoText(const core::DeviceChoice& current) {
  // No device, or a ready one, shows the design text; otherwise CheckDevice's message for adb use
  // explains why the device cannot answer.
  if (current.serial.empty() || current.ready()) return kDeviceInfoDesignText;
  return CheckDevice(current, DeviceNeed::kAdb).message;
}

std::string ProblemMessage(InfoProblem problem) {
  switch (problem) {
    case InfoProblem::kNotConnected:
      return "设备可能没有正确连接，请检查是否连接了一个可用的设备！";
    case InfoProblem::kOffline:
      return "设备异常离线，请检查数据线是否松动/设备是否关机！";
    case InfoProblem::kToolBroken:
      return "ADB内核可能异常，请重新下载ADB内核，或者检查运行目录中是否含有空格！";
    case InfoProblem::kNone:
    case InfoProblem::kCancelled:
      break;
  }
  // kNone and kCancelled fall through to an empty message.
  return {};
}

SystemStatus RefreshSystemStatus(core::CommandRunner& runner, const std::string& tool_dir,
                                 const std::string& serial, const std::string& memory_size,
                                 const core::RunControl& control) {
  SystemStatus status;
  const ScriptRun run =
      RunScript(runner, tool_dir, serial, Script(kStatusCommands), kStatusCommands.size(), control);
  // Any problem, or no sections, leaves read false and every gauge at its default, so the page
  // keeps what it shows.
  if (run.problem != InfoProblem::kNone || run.sections.empty()) return status;
  const std::vector<std::string>& s = run.sections;
  status.read = true;
  status.cpu = CpuGauge(s[kCpuLoad], s[kCpuAbi]);
  status.ram = RamGauge(s[kMemUse], memory_size);
  status.storage = StorageGauge(s[kDiskFree]);
  status.battery = BatteryGauge(s[kBattery]);
  return status;
}

DeviceInfo LoadDeviceInfo(core::CommandRunner& runner, const std::string& tool_dir, const std::string& serial,
                          const core::RunControl& control,
                          const std::function<void(const DeviceInfo&)>& on_text) {
  DeviceInfo info;
  const ScriptRun run =
      RunScript(runner, tool_dir, serial, Script(kInfoCommands), kInfoCommands.size(), control);
  // RunScript runs adb only for a non-empty serial, so only then is a run counted.
  if (!serial.empty()) ++info.tool_runs;
  info.problem = run.problem;
  if (run.problem != InfoProblem::kNone || run.sections.empty()) {
    // With kNone here, the sections are empty only because adb answered instead of the script, and
    // that answer is shown as printed.
    info.text =
        run.problem == InfoProblem::kNone ? core::Utf8ToText(run.answer) : ProblemMessage(run.problem);
    return info;
  }
  FillInformation(run.sections, info);
  // on_text gets the information before the second run starts, so the text does not wait for the
  // gauges.
  if (on_text) on_text(info);
  // The memory size just parsed feeds the RAM caption. A failed status run leaves status.read
  // false and does not touch the problem or the text.
  info.status = RefreshSystemStatus(runner, tool_dir, serial, info.memory_size, control);
  // The serial is non-empty here, so the status script did run and is counted.
  ++info.tool_runs;
  return info;
}

std::string MemorySizeOfText(const std::string& info_text) {
  // Reads the value back out of the text FillInformation built, between its label and the GB
  // suffix.
  return core::TextBetween(info_text, "内存容量：", "GB");
}

std::string DeviceInfoClipboardText(const std::string& serial, const std::string& box_text) {
  return serial + " 的设备信息：\n\n" + box_text + "----------Powered by Bridgewick----------";
}

}  // namespace bw::device
