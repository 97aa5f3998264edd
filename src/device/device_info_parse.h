// Readers of what a device prints for the information page: the CPU model, the memory size, the kernel
// version, and the four status gauges (CPU load, RAM use, storage use, battery). Every reader takes one
// command's output with any line ends ("\n", "\r\n", "\r\r\n") and never fails: what it cannot read stays
// empty or unset.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/screen_info.h"

namespace bw::device {

// The model from "cat /proc/cpuinfo": the value of the "Hardware" line, else of the "model name" line;
// empty when neither has one (the caller then asks for ro.soc.model).
std::string CpuModelFromCpuinfo(std::string_view cpuinfo);

// The memory size in GB from "cat /proc/meminfo" ("MemTotal: 5767536 kB" → "6"): whole megabytes over 1024,
// rounded half up from 1 GB on, unrounded below ("0.75"). "0" when MemTotal cannot be read.
std::string MemorySizeFromMeminfo(std::string_view meminfo);

// "4.19.157-perf+ (builder@host)" from "Linux version 4.19.157-perf+ (builder@host) (gcc …) …"; empty when
// the marker is missing.
std::string KernelFromVersion(std::string_view proc_version);

// The screen values and the density slider are read as the screen page reads them.
using ScreenValues = input::ScreenInfo;
inline ScreenValues ReadScreenValues(std::string_view wm_size_output, std::string_view wm_density_output) {
  return input::ParseScreenInfo(wm_size_output, wm_density_output);
}
using input::DensitySliderRange;
using input::SliderRange;

// One gauge: percent for the bar, caption and percentage label texts.
struct Gauge {
  int percent = 0;
  std::string caption;
  std::string label;
  bool operator==(const Gauge&) const = default;
};

// CPU load from "dumpsys cpuinfo" and the caption from "getprop ro.product.cpu.abi". Unset (the gauge is left
// as it is) when the output has 4 lines or fewer, the last "% TOTAL" line has no number, or the load is
// above 100.
std::optional<Gauge> CpuGauge(std::string_view dumpsys_cpuinfo, std::string_view cpu_abi);

// RAM use from "dumpsys meminfo": the "Total RAM:" and "Used RAM:" lines wherever they stand, numbers
// with or without thousands separators. memory_size is the box's size text (caption "RAM：" + size + "GB").
Gauge RamGauge(std::string_view dumpsys_meminfo, std::string_view memory_size);

// Storage use from "df -h /data": the line whose last field is /data (toybox: size, used, avail, use%),
// or the older layout that starts with /data and has no use% (share computed from used and size). Sizes
// may be in K, M, G or T; the caption gives the size in GB. A size that is not a number a device could hold
// (negative, "nan", "inf", 10^15 GB or more) is not read.
Gauge StorageGauge(std::string_view df_output);

// Battery from "dumpsys battery": level in percent, voltage (millivolts) in the caption.
Gauge BatteryGauge(std::string_view dumpsys_battery);

// The ABI wording of the CPU caption: "arm64-v8a" → "64位", "armeabi-v7a" → "32位", "x86_64" → "x64".
std::string AbiWording(std::string_view abi);

// The watch models the installer treats specially: the first line of "getprop ro.product.name" (empty when
// it has no line end) holds "ARC", "MDS" or "GLL" (letter case counts).
bool DetectWatchMode(std::string_view product_name_output);

// Cuts one device-side script's output into the outputs of its commands, at lines that are exactly
// separator (a command whose output lacks a final line end still ends where the separator starts). Each
// piece keeps its own final "\n". Line ends are normalised first. With no separator: one piece.
std::vector<std::string> SplitSections(std::string_view output, std::string_view separator);

}  // namespace bw::device
