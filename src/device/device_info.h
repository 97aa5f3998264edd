// The device information of the tools page, read without a window: the information text, the screen facts
// and the four status gauges. One device-side script reads the nine information lines (one adb run), a
// second one the four gauges (one more run); each script puts a separator line between its commands'
// outputs, so every line and gauge reads what the separate command would have printed. Blocking: call on a
// worker. The page and the command-line front end both call LoadDeviceInfo.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/command_runner.h"
#include "core/current_device.h"
#include "core/run_control.h"
#include "device/device_info_parse.h"

namespace bw::device {

// What the box shows before any load, and while one runs.
inline constexpr const char* kDeviceInfoDesignText = "当前没有设备连接qwq\n请先连接一台设备awa";
inline constexpr const char* kDeviceInfoLoadingText = "加载设备信息中......";

// What the box shows while it holds no device's information: the design-time text without a current device
// (and for a ready one not loaded yet), else why the current device cannot answer and what to do about it
// (not authorised, offline, another mode).
std::string IdleInfoText(const core::DeviceChoice& current);

// The line the device-side scripts print between two commands' outputs.
inline constexpr const char* kSectionSeparator = "@@bridgewick-section@@";

// Why a load gave no information. The box then shows ProblemMessage instead of the lines.
enum class InfoProblem {
  kNone,
  kNotConnected,  // adb cannot reach the device: unknown command, not found, no devices, timed out
  kOffline,       // adb reports the device offline
  kToolBroken,    // adb could not be started
  kCancelled,     // the run was cancelled (the program is closing): nothing to show
};
// The box text for a problem (empty for kNone and kCancelled).
std::string ProblemMessage(InfoProblem problem);

// What the screen page takes from a load: its labels and the density slider around the current density.
struct ScreenFacts {
  std::string resolution;  // 标签_屏幕_当前分辨率: the override size when set, else the physical size
  std::string current_dpi;  // 标签_屏幕_当前DPI: the override density when set, else the physical one
  std::string default_dpi;  // 标签_屏幕_默认DPI: the physical density
  int slider_minimum = 50;
  int slider_maximum = 200;
  int slider_position = 50;
};

struct SystemStatus {
  bool read = false;         // false when the status script did not run: every gauge stays as it is
  std::optional<Gauge> cpu;  // unset: the CPU gauge, caption and label stay as they are
  Gauge ram;
  Gauge storage;
  Gauge battery;
};

struct DeviceInfo {
  InfoProblem problem = InfoProblem::kNone;
  std::string text;                   // the box's text: the nine lines (each followed by a blank line), or
                                      // ProblemMessage, or adb's own answer when it is none of those
  std::string memory_size;            // "6" of "内存容量：6GB"; empty without information
  std::string product_name_output;    // "getprop ro.product.name" as printed, for DetectWatchMode
  bool watch_mode = false;            // DetectWatchMode(product_name_output)
  std::optional<ScreenFacts> screen;  // set when the information lines were read
  SystemStatus status;
  int tool_runs = 0;  // adb runs this call made
};

// Reads the information of the device `serial` (non-empty; an empty one runs nothing and gives
// kNotConnected), then its status gauges. on_text, when given, is called with the information (status not
// read yet) before the gauges are read, so a page can show the text early. A problem skips the gauges.
DeviceInfo LoadDeviceInfo(core::CommandRunner& runner, const std::string& tool_dir, const std::string& serial,
                          const core::RunControl& control,
                          const std::function<void(const DeviceInfo&)>& on_text = {});

// The four gauges alone, in one adb run (the status group's refresh button). memory_size is the size the
// RAM caption shows ("6"), as the information box holds it.
SystemStatus RefreshSystemStatus(core::CommandRunner& runner, const std::string& tool_dir,
                                 const std::string& serial, const std::string& memory_size,
                                 const core::RunControl& control);

// The memory size as the information text holds it ("6" from "内存容量：6GB"); empty when absent.
std::string MemorySizeOfText(const std::string& info_text);

// What CopyDeviceInfo puts on the clipboard: the serial, a heading, the box's text, the Powered-by line.
std::string DeviceInfoClipboardText(const std::string& serial, const std::string& box_text);

}  // namespace bw::device
