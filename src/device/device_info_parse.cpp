/*
 * Parses the outputs of the device-side commands into the information values and the four gauges.
 * Every parser first normalises line ends, then finds its value by label or by column, so blank
 * lines, carriage returns and extra text around a value are tolerated. ReadSize reads df sizes
 * into a number plus a unit, and InGb converts them to gigabytes, with kLargestGb bounding them so
 * later rounding to whole numbers stays defined. SplitSections cuts a script's combined output at
 * separator lines, so each section holds what one command printed.
 */
#include "device/device_info_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/text.h"
#include "core/tool_output.h"

namespace bw::device {
namespace {

// Absorbs float rounding in MemorySizeFromMeminfo's comparisons, so a value meant to be exactly
// 1.0 or to end in .5 still meets its threshold.
constexpr float kTolerance = 1e-7F;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> NonEmptyLines(std::string_view output) {
  std::vector<std::string> lines;
  for (std::string& line : core::SplitText(core::NormaliseLineEnds(output), "\n")) {
    if (!core::Trim(line).empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Splits on runs of spaces, tabs and line-end characters, so leading, trailing or repeated blanks
// give no empty fields.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && Blank(line[pos])) ++pos;
    size_t end = pos;
    while (end < line.size() && !Blank(line[end])) ++end;
    if (end > pos) fields.emplace_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// The value after "label:" on the first line that starts with it (leading blanks ignored), trimmed.
std::optional<std::string> ValueOfLine(const std::vector<std::string>& lines, std::string_view label) {
  for (const std::string& line : lines) {
    const std::string_view trimmed = core::Trim(line);
    if (trimmed.starts_with(label)) return std::string(core::Trim(trimmed.substr(label.size())));
  }
  return std::nullopt;
}

// to_chars without a format gives the shortest text that reads back to the same value, such as
// "0.5" rather than "0.500000".
std::string ShortestText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string ShortestText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Digits of a number printed with thousands separators ("3,541,216K" → 3541216); 0 when none.
long long GroupedNumber(std::string_view text) {
  long long value = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // Returns 0 before value * 10 + 9 could pass INT64_MAX, so an overlong number reads as none
      // instead of overflowing.
      if (value > (INT64_MAX - 9) / 10) return 0;
      value = value * 10 + (c - '0');
      any = true;
    } else if (c != ',' && c != ' ') {
      break;
    }
  }
  return any ? value : 0;
}

// A df size such as "110G", "12.5G", "512M", "1.2T", "20K", "0": the number and its unit letter.
struct Size {
  double value = 0;
  char unit = 0;  // 'K', 'M', 'G', 'T', or 0 when bare (bytes or 1K blocks)
  std::string number;
  bool ok = false;
};

// Units are binary: 1T is 1024G and 1024M is 1G.
double InGb(const Size& size) {
  switch (size.unit) {
    case 'T':
      return size.value * 1024;
    case 'G':
      return size.value;
    case 'M':
      return size.value / 1024;
    default:  // K, or df's bare 1K blocks
      return size.value / (1024.0 * 1024.0);
  }
}

// Far beyond any device's storage; a larger number (or "inf", "nan") is no size, and keeping below it keeps
// every conversion to a whole number defined.
constexpr double kLargestGb = 1e15;

Size ReadSize(std::string_view text) {
  Size size;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto result = std::from_chars(first, last, size.value);
  // The single test rejects both negatives and NaN, since NaN compares false, and ok stays false.
  // An infinite value parses but fails the kLargestGb check below.
  if (result.ec != std::errc() || !(size.value >= 0)) return size;
  // The digits are kept as printed, so a size already in gigabytes is shown exactly as df wrote
  // it.
  size.number.assign(first, result.ptr);
  if (result.ptr != last)
    size.unit = static_cast<char>(std::toupper(static_cast<unsigned char>(*result.ptr)));
  size.ok =
      (size.unit == 0 || size.unit == 'K' || size.unit == 'M' || size.unit == 'G' || size.unit == 'T') &&
      InGb(size) < kLargestGb;
  return size;
}

std::string GbText(const Size& size) {
  if (!size.ok) return {};
  if (size.unit == 'G') return size.number;
  const double gb = InGb(size);
  // At 100 GB or more the size is shown whole, below that with one decimal: 512M gives "0.5" and
  // 1.2T gives "1229".
  if (gb >= 100) return std::to_string(std::llround(gb));
  return ShortestText(std::round(gb * 10) / 10);
}

int Clamp(long long percent) { return static_cast<int>(std::clamp<long long>(percent, 0, 100)); }

}  // namespace

std::string CpuModelFromCpuinfo(std::string_view cpuinfo) {
  const std::string text = core::NormaliseLineEnds(cpuinfo);
  // Hardware is tried before model name; for each, the rest of its line is taken and only the part
  // after its last ": " kept.
  for (const char* marker : {"Hardware", "model name"}) {
    const std::string model(core::Trim(core::TextAfterLast(core::TextBetween(text, marker, "\n"), ": ")));
    if (!model.empty()) return model;
  }
  return {};
}

std::string MemorySizeFromMeminfo(std::string_view meminfo) {
  const std::string text = core::NormaliseLineEnds(meminfo);
  const long kilobytes = core::LeadingInteger(core::TextBetween(text, "MemTotal:", "\n"));
  // A missing or unreadable MemTotal gives "0".
  if (kilobytes <= 0) return "0";
  // Truncates to whole megabytes first. For example, 5,868,000 kB is 5730 MB, or about 5.60 GB,
  // shown as "6"; 1,500,000 kB is 1464 MB, or about 1.43 GB, shown as "1".
  const long megabytes = kilobytes / 1024;
  const float gigabytes = static_cast<float>(megabytes) / 1024.0F;
  if (gigabytes >= 1.0F - kTolerance) {
    long whole = static_cast<long>(gigabytes);
    if (gigabytes - static_cast<float>(whole) >= 0.5F - kTolerance) ++whole;
    return std::to_string(whole);
  }
  // Below 1 GB the fraction is shown in its shortest form: 524,288 kB is 512 MB, shown as "0.5".
  return ShortestText(gigabytes);
}

std::string KernelFromVersion(std::string_view proc_version) {
  const std::string text = core::NormaliseLineEnds(proc_version);
  const std::string inner = core::TextBetween(text, "Linux version ", ")");
  if (inner.empty()) return {};
  // TextBetween leaves out the closing parenthesis, so it is put back; the result runs from the
  // version number to the first ")".
  return inner + ")";
}

std::string AbiWording(std::string_view abi) {
  return core::ReplaceTexts(abi, {{"armeabi-v7a", "32位"}, {"arm64-v8a", "64位"}, {"x86_64", "x64"}});
}

std::optional<Gauge> CpuGauge(std::string_view dumpsys_cpuinfo, std::string_view cpu_abi) {
  const std::vector<std::string> lines = NonEmptyLines(dumpsys_cpuinfo);
  // Four non-empty lines or fewer hold no load report, so no gauge is made and the caller keeps
  // the CPU gauge as it is.
  if (lines.size() <= 4) return std::nullopt;
  // The total closes the report; a device that prints more after it still has it as its last total.
  auto total = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
    return line.find("% TOTAL") != std::string::npos;
  });
  if (total == lines.rend()) return std::nullopt;
  const std::string load_text(core::Trim(core::TextBeforeFirst(*total, "% TOTAL")));
  // The text before "% TOTAL" must start with a digit, and its leading whole number is the load.
  if (load_text.empty() || load_text.front() < '0' || load_text.front() > '9') return std::nullopt;
  const long load = core::LeadingInteger(load_text);
  // A load above 100 gives no gauge rather than a clamped one.
  if (load > 100) return std::nullopt;
  Gauge gauge;
  gauge.percent = static_cast<int>(load);
  const std::string abi = core::NormaliseLineEnds(cpu_abi);
  // Only the first line of the ABI output is used, reworded by AbiWording.
  gauge.caption = "CPU：" + AbiWording(core::Trim(abi.substr(0, abi.find('\n'))));
  // The label is the total line up to " TOTAL", so it keeps the percent sign: "12% TOTAL: …" gives
  // "12%".
  gauge.label = std::string(core::Trim(core::TextBeforeFirst(*total, " TOTAL")));
  return gauge;
}

Gauge RamGauge(std::string_view dumpsys_meminfo, std::string_view memory_size) {
  Gauge gauge;
  gauge.caption = "RAM：" + std::string(memory_size) + "GB";
  long long total = 0;
  long long used = 0;
  for (const std::string& line : NonEmptyLines(dumpsys_meminfo)) {
    // Only the first Total RAM and Used RAM lines count. The used value is cut at "(", so the
    // breakdown in parentheses is not read.
    if (total == 0 && line.find("Total RAM:") != std::string::npos)
      total = GroupedNumber(core::Trim(core::TextAfterLast(line, "Total RAM:")));
    if (used == 0 && line.find("Used RAM:") != std::string::npos)
      used = GroupedNumber(core::Trim(core::TextAfterLast(line.substr(0, line.find('(')), "Used RAM:")));
  }
  // In floating point, as used × 100 overflows for the largest numbers a line can hold; below 2^47 kB the
  // quotient truncates to the same whole number as in integers.
  if (total > 0) {
    const double share = static_cast<double>(used) * 100 / static_cast<double>(total);
    gauge.percent = static_cast<int>(std::clamp(share, 0.0, 100.0));
  }
  gauge.label = std::to_string(gauge.percent) + "%";
  return gauge;
}

Gauge StorageGauge(std::string_view df_output) {
  Gauge gauge;
  Size size;
  Size used;
  std::optional<long> use_percent;
  for (const std::string& line : NonEmptyLines(df_output)) {
    const std::vector<std::string> f = Fields(line);
    const size_t n = f.size();
    // A line ending in /data has size, used, available and use% in the four columns before it. A
    // line starting with /data gives size and used from its second and third columns, without a
    // use%.
    if (n >= 5 && f[n - 1] == "/data") {
      size = ReadSize(f[n - 5]);
      used = ReadSize(f[n - 4]);
      if (f[n - 2].ends_with('%')) use_percent = core::LeadingInteger(f[n - 2]);
      break;
    }
    if (n >= 3 && f[0] == "/data") {
      size = ReadSize(f[1]);
      used = ReadSize(f[2]);
      break;
    }
  }
  // df's own use% wins; the share is computed from the sizes only when no use% was read.
  if (use_percent) {
    gauge.percent = Clamp(*use_percent);
  } else if (size.ok && used.ok && InGb(size) > 0) {
    // A tiny size makes the share huge: bounded before it becomes a whole number.
    gauge.percent = static_cast<int>(std::clamp(InGb(used) / InGb(size) * 100, 0.0, 100.0));
  }
  // An unreadable size makes GbText empty, so the caption holds only the prefix and "GB".
  gauge.caption = "存储：" + GbText(size) + "GB";
  gauge.label = std::to_string(gauge.percent) + "%";
  return gauge;
}

Gauge BatteryGauge(std::string_view dumpsys_battery) {
  const std::vector<std::string> lines = NonEmptyLines(dumpsys_battery);
  const std::string level = ValueOfLine(lines, "level:").value_or("");
  const std::string voltage = ValueOfLine(lines, "voltage:").value_or("");
  Gauge gauge;
  // The label shows the level text as printed, while the percent is clamped to 0–100.
  gauge.percent = Clamp(core::LeadingInteger(level));
  gauge.caption = "电池：" + (voltage.empty() ? std::string() : voltage + "mV");
  gauge.label = level + "%";
  return gauge;
}

bool DetectWatchMode(std::string_view product_name_output) {
  const std::string text = core::NormaliseLineEnds(product_name_output);
  const size_t end = text.find('\n');
  // Only a first line that ends in a line break is checked; output without any newline never
  // selects watch mode.
  if (end == std::string::npos) return false;
  const std::string_view first = std::string_view(text).substr(0, end);
  return first.find("ARC") != std::string_view::npos || first.find("MDS") != std::string_view::npos ||
         first.find("GLL") != std::string_view::npos;
}

std::vector<std::string> SplitSections(std::string_view output, std::string_view separator) {
  const std::string text = core::NormaliseLineEnds(output);
  // Starts with one empty section, so output without a separator gives exactly one section, and
  // empty output gives one empty section.
  std::vector<std::string> sections(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const bool has_end = end != std::string::npos;
    if (!has_end) end = text.size();
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    // A line ending in the separator closes the current section: any text before the separator
    // stays in it, and that line's line end is dropped. For example, "a\nSEP\nb\n" gives "a\n" and
    // "b\n".
    if (!separator.empty() && line.ends_with(separator)) {
      sections.back() += line.substr(0, line.size() - separator.size());
      sections.emplace_back();
    } else {
      sections.back() += line;
      // Only lines that had a newline get one back, so a final line without one stays without one.
      if (has_end) sections.back() += '\n';
    }
    pos = end + 1;
  }
  return sections;
}

}  // namespace bw::device
