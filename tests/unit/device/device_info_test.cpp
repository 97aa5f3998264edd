// The information page's readers against outputs captured from real devices (Android 4.4 to 14, arm and
// x86), and the load's two device-side runs cut back into the nine lines and four gauges.
#include "device/device_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::device {
namespace {

// Turns every \n into \r\n, so each reader is checked against both line-end styles.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// This output has a Hardware line and no model name line, and the Hardware value is what is read.
const char kCpuinfoSdm845[] =
    "Processor\t: AArch64 Processor rev 13 (aarch64)\n"
    "processor\t: 0\nBogoMIPS\t: 38.40\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics\n"
    "CPU implementer\t: 0x51\nCPU architecture: 8\nCPU part\t: 0x803\n\n"
    "Hardware\t: Qualcomm Technologies, Inc SDM845\n";
// In this x86 layout only the model name line carries the CPU name.
const char kCpuinfoEmulator[] =
    "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
    "model name\t: Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz\nstepping\t: 10\n";
// There is neither a Hardware line nor a model name line, so the reader must give an empty name.
// The load then falls back to another section, as the load tests show.
const char kCpuinfoNoName[] =
    "processor\t: 0\nBogoMIPS\t: 38.40\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics fphp\n"
    "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x1\nCPU part\t: 0xd05\nCPU revision\t: "
    "0\n";

TEST(DeviceInfoParse, CpuModelFromHardwareThenModelNameElseNothing) {
  struct Case {
    std::string cpuinfo;
    std::string model;
  };
  // Hardware is preferred and model name is used when Hardware is absent. The numeric ARM fields
  // are never turned into a name.
  const std::vector<Case> cases = {
      {kCpuinfoSdm845, "Qualcomm Technologies, Inc SDM845"},
      {Crlf(kCpuinfoSdm845), "Qualcomm Technologies, Inc SDM845"},
      {kCpuinfoEmulator, "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz"},
      {kCpuinfoNoName, ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CpuModelFromCpuinfo(c.cpuinfo), c.model) << c.cpuinfo;
}

TEST(DeviceInfoParse, MemorySizeRoundsHalfUpFromOneGigabyteAndKeepsFractionsBelow) {
  struct Case {
    std::string meminfo;
    std::string size;
  };
  // MemTotal in kB is divided by 1048576 to give gigabytes: 1048576 gives 1 and 786432 gives 0.75.
  // From 1 GB up the value rounds half up, so 5767536 (5.5003) gives 6, 5765120 (5.498) gives 5
  // and 3870000 (3.69) gives 4. Output without MemTotal gives 0.
  const std::vector<Case> cases = {
      {"MemTotal:        1048576 kB\nMemFree:          123456 kB\n", "1"},
      {"MemTotal:         786432 kB\nMemFree:          123456 kB\n", "0.75"},
      {"MemTotal:        5767536 kB\nMemFree:          123456 kB\n", "6"},  // 5.5 GB
      {"MemTotal:        3870000 kB\r\nMemFree:          1 kB\r\n", "4"},
      {"MemTotal:        5765120 kB\nMemFree:          1 kB\n", "5"},  // 5630 MB: below 5.5
      {"MemTotal:        7645996 kB\r\r\nMemFree: 1 kB\r\r\n", "7"},
      {"cat: /proc/meminfo: Permission denied\n", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(MemorySizeFromMeminfo(c.meminfo), c.size) << c.meminfo;
}

TEST(DeviceInfoParse, KernelVersionKeepsTheBuilder) {
  // Keeps the version and the first parenthesised builder, and drops the compiler part and the
  // build date.
  EXPECT_EQ(KernelFromVersion("Linux version 4.19.157-perf+ (builder@host) (clang version 12.0.5) #1 SMP "
                              "PREEMPT Tue Jun 1 10:00:00 CST 2021\n"),
            "4.19.157-perf+ (builder@host)");
  EXPECT_EQ(KernelFromVersion("/system/bin/sh: cat: /proc/version: Permission denied\n"), "");
}

TEST(DeviceInfoParse, ScreenValuesWithAndWithoutOverride) {
  struct Case {
    std::string size;
    std::string density;
    ScreenValues values;
    SliderRange slider;
  };
  // Override values win for the resolution and the current dpi, and the physical density stays as
  // the default. The slider spans 150 either side of the current dpi with a floor of 50. So 440
  // gives 290 to 590, 200 gives 50 to 350, and an unreadable density gives 50 to 150 at position
  // 50.
  const std::vector<Case> cases = {
      {"Physical size: 1080x2400\n", "Physical density: 440\n", {"1080x2400", "440", "440"}, {290, 590, 440}},
      {"Physical size: 1440x3200\nOverride size: 1080x2400\n",
       "Physical density: 560\nOverride density: 480\n",
       {"1080x2400", "480", "560"},
       {330, 630, 480}},
      {Crlf("Physical size: 454x454\n"),
       Crlf("Physical density: 200\n"),
       {"454x454", "200", "200"},
       {50, 350, 200}},
      {"/system/bin/sh: wm: not found\n", "/system/bin/sh: wm: not found\n", {"", "", ""}, {50, 150, 50}},
  };
  for (const Case& c : cases) {
    const ScreenValues values = ReadScreenValues(c.size, c.density);
    EXPECT_EQ(values.resolution, c.values.resolution) << c.size;
    EXPECT_EQ(values.current_dpi, c.values.current_dpi) << c.density;
    EXPECT_EQ(values.default_dpi, c.values.default_dpi) << c.density;
    // The slider range is derived from the current dpi alone.
    const SliderRange slider = DensitySliderRange(values.current_dpi);
    EXPECT_EQ(slider.minimum, c.slider.minimum) << c.density;
    EXPECT_EQ(slider.maximum, c.slider.maximum) << c.density;
    EXPECT_EQ(slider.position, c.slider.position) << c.density;
  }
}

// A CPU load head without its TOTAL line; each test appends the total line it needs.
const char kCpuLoadHead[] =
    "Load: 4.17 / 4.31 / 4.45\n"
    "CPU usage from 32719ms to 2704ms ago (2021-06-01 10:00:00.000 to 2021-06-01 10:00:30.000):\n"
    "  12% 1234/system_server: 8.2% user + 4.1% kernel / faults: 2345 minor\n"
    "  5.1% 567/com.android.systemui: 3.5% user + 1.5% kernel / faults: 1000 minor\n"
    "  2.3% 89/surfaceflinger: 1.2% user + 1.1% kernel\n";

TEST(DeviceInfoParse, CpuGaugeReadsTheTotalLineAndLeavesBadValuesAlone) {
  // The percent is the TOTAL line's leading number, and the caption comes from the ABI output.
  const auto gauge =
      CpuGauge(std::string(kCpuLoadHead) +
                   "23% TOTAL: 12% user + 9.5% kernel + 0.4% iowait + 0.6% irq + 0.3% softirq\n",
               "arm64-v8a\n");
  ASSERT_TRUE(gauge);
  EXPECT_EQ(*gauge, (Gauge{23, "CPU：64位", "23%"}));

  // 12.5 becomes 12 in the gauge while the label keeps the printed "12.5%". armeabi-v7a reads as
  // 32-bit, and the CR line ends make no difference.
  const auto fraction =
      CpuGauge(Crlf(std::string(kCpuLoadHead) + "12.5% TOTAL: 8% user + 4.5% kernel\n"), "armeabi-v7a\r\n");
  ASSERT_TRUE(fraction);
  EXPECT_EQ(*fraction, (Gauge{12, "CPU：32位", "12.5%"}));
  const auto x86 = CpuGauge(std::string(kCpuLoadHead) + "7% TOTAL: 4% user + 3% kernel\n", "x86_64\n");
  ASSERT_TRUE(x86);
  EXPECT_EQ(x86->caption, "CPU：x64");

  // Left as they are: a load above 100, a total without a number, too few lines.
  EXPECT_FALSE(CpuGauge(std::string(kCpuLoadHead) + "101% TOTAL: 60% user + 41% kernel\n", "arm64-v8a\n"));
  EXPECT_FALSE(CpuGauge(std::string(kCpuLoadHead) + "n/a% TOTAL\n", "arm64-v8a\n"));
  EXPECT_FALSE(CpuGauge("Permission Denial: can't dump cpuinfo from pid=1, uid=2000\n", "arm64-v8a\n"));
  EXPECT_FALSE(CpuGauge("", ""));
}

// An older summary layout, with Used RAM directly after Free RAM.
const char kMeminfoAndroid9Tail[] =
    "Total PSS by category:\n    442,328K: Dalvik\n    201,100K: .so mmap\n\n"
    "Total RAM: 3,809,052K (status normal)\n"
    " Free RAM: 1,917,220K (  208,584K cached pss +   848,792K cached kernel +   859,844K free)\n"
    " Used RAM: 1,874,652K (1,412,196K used pss +   462,456K kernel)\n"
    " Lost RAM:   -81,168K\n"
    "     ZRAM:    70,656K physical used for   292,864K in swap (2,097,148K total swap)\n"
    "   Tuning: 256 (large 512), oom   322,560K, restore limit   107,520K (high-end-gfx)\n";
// In the newer layout, DMA-BUF and GPU lines stand between Free RAM and Used RAM, so fixed line
// positions cannot be relied on.
const char kMeminfoAndroid13Tail[] =
    "Total PSS by category:\n    642,328K: Dalvik\n\n"
    "Total RAM: 7,645,996K (status normal)\n"
    " Free RAM: 3,456,789K (  456,789K cached pss + 2,345,678K cached kernel +   654,322K free)\n"
    "DMA-BUF:   123,456K (   98,765K mapped +    24,691K unmapped)\n"
    "DMA-BUF Heaps:   111,111K\n"
    "DMA-BUF Heaps pool:    22,222K\n"
    "      GPU:   234,567K (  200,000K dmabuf +    34,567K private)\n"
    " Used RAM: 4,123,456K (3,456,789K used pss +   666,667K kernel)\n"
    " Lost RAM:    65,751K\n"
    "     ZRAM:   345,678K physical used for 1,234,567K in swap (4,194,300K total swap)\n"
    "   Tuning: 256 (large 512), oom   322,560K, restore limit   107,520K (high-end-gfx)\n";

TEST(DeviceInfoParse, RamGaugeFindsTotalAndUsedWhereverTheyStand) {
  struct Case {
    std::string meminfo;
    int percent;
  };
  // The percent is Used RAM over Total RAM, truncated, so 49.2 gives 49 and 53.9 gives 53.
  // Thousands commas and both K and kB suffixes are read. Output with no numbers gives 0.
  const std::vector<Case> cases = {
      {kMeminfoAndroid9Tail, 49},   // 1,874,652 / 3,809,052
      {kMeminfoAndroid13Tail, 53},  // 4,123,456 / 7,645,996: markers far from the end
      {Crlf(kMeminfoAndroid13Tail), 53},
      {"Total RAM: 1897508 kB (status normal)\n Free RAM: 1 kB\n Used RAM: 948754 kB (1 kB used pss)\n a\n "
       "b\n",
       50},
      {"Can't find service: meminfo\n", 0},
      // The largest numbers a line can hold: the share is still read, never overflowed.
      {"Total RAM: 922,337,203,685,477,580K\n Used RAM: 461,168,601,842,738,790K (1K used pss)\n a\n b\n c\n",
       50},
      {"Total RAM: 1K\n Used RAM: 922337203685477580K\n a\n b\n c\n", 100},
  };
  // The caption uses the memory size passed in, so it reads RAM：8GB in every case. The huge rows
  // would overflow 64 bits if multiplied by 100 before dividing, and used above total is capped at
  // 100.
  for (const Case& c : cases) {
    const Gauge gauge = RamGauge(c.meminfo, "8");
    EXPECT_EQ(gauge.percent, c.percent) << c.meminfo;
    EXPECT_EQ(gauge.label, std::to_string(c.percent) + "%");
    EXPECT_EQ(gauge.caption, "RAM：8GB");
  }
}

TEST(DeviceInfoParse, StorageGaugeReadsToyboxAndOlderLayouts) {
  struct Case {
    std::string df;
    Gauge gauge;
  };
  // The Use% column is taken when present. Output without it gets used over size, truncated: 1.2 /
  // 12.5 is 9.6 and gives 9, and 600 / 800 gives 75. A T size is multiplied by 1024, so 1.8T shows
  // as 1843GB. A size that is NaN, infinite or too large leaves the caption empty.
  const std::vector<Case> cases = {
      {"Filesystem        Size Used Avail Use% Mounted on\n/dev/block/dm-46  110G  20G  90G  19% /data\n",
       {19, "存储：110GB", "19%"}},
      {Crlf("Filesystem        Size Used Avail Use% Mounted on\n/dev/block/dm-46  110G  20G  90G  19% "
            "/data\n"),
       {19, "存储：110GB", "19%"}},
      // Android 4–6 toolbox: the mount point first, no use%.
      {"Filesystem               Size     Used     Free   Blksize\n/data                   12.5G     1.2G    "
       "11.3G   "
       "4096\n",
       {9, "存储：12.5GB", "9%"}},
      {"Filesystem  Size  Used  Free  Blksize\n/data  800.0M  600.0M  200.0M  4096\n",
       {75, "存储：0.8GB", "75%"}},
      {"Filesystem      Size  Used Avail Use% Mounted on\n/dev/block/dm-5  1.8T  900G  0.9T  49% /data\n",
       {49, "存储：1843GB", "49%"}},
      // A long device name pushes the numbers onto the next line.
      {"Filesystem Size Used Avail Use% Mounted on\n/dev/block/bootdevice/by-name/userdata\n"
       "                     52G   10G   42G  20% /data\n",
       {20, "存储：52GB", "20%"}},
      {"df: /data: Permission denied\n", {0, "存储：GB", "0%"}},
      // Numbers no device prints: the share stays a percentage and the caption a size, or empty.
      {"Filesystem  Size  Used  Free  Blksize\n/data  1K  1e300G  0  4096\n", {0, "存储：0GB", "0%"}},
      {"Filesystem  Size  Used  Free  Blksize\n/data  0.0000001K  1000T  0  4096\n",
       {100, "存储：0GB", "100%"}},
      {"Filesystem  Size  Used  Free  Blksize\n/data  1e300T  1e300T  0  4096\n", {0, "存储：GB", "0%"}},
      {"Filesystem  Size  Used  Free  Blksize\n/data  nan  1G  0  4096\n", {0, "存储：GB", "0%"}},
      {"Filesystem  Size  Used  Free  Blksize\n/data  1G  inf  0  4096\n", {0, "存储：1GB", "0%"}},
  };
  // Compares the whole gauge: percent, caption and label.
  for (const Case& c : cases) EXPECT_EQ(StorageGauge(c.df), c.gauge) << c.df;
}

TEST(DeviceInfoParse, BatteryGaugeShowsVoltageInMillivolts) {
  const char battery[] =
      "Current Battery Service state:\n  AC powered: false\n  USB powered: true\n  Wireless powered: false\n"
      "  Max charging current: 500000\n  Max charging voltage: 5000000\n  Charge counter: 3456789\n"
      "  status: 2\n  health: 2\n  present: true\n  level: 85\n  scale: 100\n  voltage: 4321\n"
      "  temperature: 280\n  technology: Li-ion\n";
  // level gives the percent and the label, voltage gives the caption, and every other field is
  // ignored.
  EXPECT_EQ(BatteryGauge(battery), (Gauge{85, "电池：4321mV", "85%"}));
  EXPECT_EQ(BatteryGauge(Crlf(battery)), (Gauge{85, "电池：4321mV", "85%"}));
  // Without level or voltage, the fixed text stays with nothing inside it, and the percent is 0.
  EXPECT_EQ(BatteryGauge("Can't find service: battery\n"), (Gauge{0, "电池：", "%"}));
}

TEST(DeviceInfoParse, WatchModeOnlyOnTheFirstLineInCapitals) {
  struct Case {
    std::string output;
    bool watch;
  };
  // The first line must end with a line end, \r\r\n included, and be in capitals like "GLL-AL00".
  // A capital word on a later line does not count.
  const std::vector<Case> cases = {
      {"GLL-AL00\n", true},  {"ARC-AL00\r\n", true},    {"MDS-B19\n", true},
      {"gll-al00\n", false}, {"sunfish\nGLL\n", false}, {"GLL-AL00", false},  // no line end: no first line
      {"sunfish\n", false},  {"MDS-B19\r\r\n", true},   {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectWatchMode(c.output), c.watch) << c.output;
}

TEST(DeviceInfoParse, SectionsSplitAtSeparatorLinesEvenWithoutALineEndBefore) {
  const std::string sep = kSectionSeparator;
  // A separator line ends a section whether \n or \r\n follows it. Each section keeps the line end
  // after its own text.
  EXPECT_EQ(SplitSections("11\n" + sep + "\nGoogle\n" + sep + "\r\nlast\n", sep),
            (std::vector<std::string>{"11\n", "Google\n", "last\n"}));
  // A separator right after text, with no line end before it, still splits. A trailing separator
  // leaves an empty last section.
  EXPECT_EQ(SplitSections("no end" + sep + "\n\n" + sep + "\n", sep),
            (std::vector<std::string>{"no end", "\n", ""}));
  // Output with no separator, such as an adb error, is returned as a single section.
  EXPECT_EQ(SplitSections("error: device 'X1' not found\n", sep),
            (std::vector<std::string>{"error: device 'X1' not found\n"}));
}

// Answers the two scripts of a load by their first command; records every run.
class ScriptRunner : public core::CommandRunner {
 public:
  std::string info_output;
  std::string status_output;
  core::RunEnd end = core::RunEnd::kExited;
  std::vector<core::Command> ran;

  // Records the command first. It then reports could-not-start when told to or when no program is
  // given; otherwise the script, the last argument, picks the answer.
  core::CommandResult Run(const core::Command& command) override {
    ran.push_back(command);
    core::CommandResult result;
    result.end = end;
    result.exit_status = 0;
    if (end == core::RunEnd::kCouldNotStart || command.program.empty()) {
      result.end = core::RunEnd::kCouldNotStart;
      return result;
    }
    const std::string& script = command.args.back();
    // Only the info script starts with the release getprop, so every other script gets the status
    // output.
    result.output = script.starts_with("getprop ro.build.version.release") ? info_output : status_output;
    return result;
  }
  // The chunk observer is ignored, and a streamed run returns the same whole output.
  core::CommandResult RunStreaming(const core::Command& command, const core::ChunkObserver&) override {
    return Run(command);
  }
};

// Rebuilds device-side output, with a separator and a line end between sections and nothing after
// the last.
std::string Joined(const std::vector<std::string>& sections) {
  std::string out;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) out += std::string(kSectionSeparator) + "\n";
    out += sections[i];
  }
  return out;
}

// The ten info sections in the order the loader reads them. The last is the SoC line, used when
// cpuinfo names no CPU.
const std::vector<std::string> kPixelInfo = {
    "13\n",
    "google\n",
    "sunfish\n",
    "arm64-v8a,armeabi-v7a,armeabi\n",
    kCpuinfoNoName,
    "MemTotal:        5767536 kB\nMemFree: 1 kB\n",
    "Linux version 4.14.302-g92a4d4a (build-user@build-host) (clang) #1 SMP PREEMPT\n",
    "Physical size: 1080x2340\nOverride size: 720x1560\n",
    "Physical density: 440\n",
    "SM7150\n"};
// The five status sections: CPU load, ABI, meminfo summary, df of /data, and battery.
const std::vector<std::string> kPixelStatus = {
    std::string(kCpuLoadHead) + "23% TOTAL: 12% user + 9.5% kernel\n", "arm64-v8a\n", kMeminfoAndroid13Tail,
    "Filesystem        Size Used Avail Use% Mounted on\n/dev/block/dm-46  110G  20G  90G  19% /data\n",
    "Current Battery Service state:\n  level: 85\n  voltage: 4321\n"};

TEST(LoadDeviceInfo, TwoRunsGiveTheNineLinesTheScreenAndTheGauges) {
  ScriptRunner runner;
  // The info output uses CRLF and the status output LF, so both line-end styles go through one
  // load.
  runner.info_output = Crlf(Joined(kPixelInfo));
  runner.status_output = Joined(kPixelStatus);
  std::string early_text;
  // The callback gets a partial result whose text already equals the final text, so the nine lines
  // are ready before the status run.
  const DeviceInfo info = LoadDeviceInfo(runner, "/t/ADB/", "A1", {},
                                         [&](const DeviceInfo& partial) { early_text = partial.text; });
  EXPECT_EQ(info.problem, InfoProblem::kNone);
  // Nine lines, each followed by a blank line. 5767536 kB shows as 6GB, the resolution is the
  // override 720x1560, and the CPU line falls back to the last section because this cpuinfo names
  // no CPU.
  EXPECT_EQ(info.text,
            "Android版本：13\n\n品牌：google\n\n代号：sunfish\n\n支持架构：arm64-v8a,armeabi-v7a,armeabi\n\n"
            "CPU型号：SM7150\n\n内存容量：6GB\n\n内核版本：4.14.302-g92a4d4a (build-user@build-host)\n\n"
            "屏幕分辨率：720x1560\n\n屏幕密度：440\n\n");
  EXPECT_EQ(early_text, info.text);
  EXPECT_EQ(info.memory_size, "6");
  EXPECT_FALSE(info.watch_mode);
  ASSERT_TRUE(info.screen);
  EXPECT_EQ(info.screen->resolution, "720x1560");
  EXPECT_EQ(info.screen->slider_position, 440);
  ASSERT_TRUE(info.status.read);
  ASSERT_TRUE(info.status.cpu);
  EXPECT_EQ(*info.status.cpu, (Gauge{23, "CPU：64位", "23%"}));
  // The RAM caption reuses the 6 read from the info run, and 53% comes from the newer meminfo
  // summary.
  EXPECT_EQ(info.status.ram, (Gauge{53, "RAM：6GB", "53%"}));
  EXPECT_EQ(info.status.storage, (Gauge{19, "存储：110GB", "19%"}));
  EXPECT_EQ(info.status.battery, (Gauge{85, "电池：4321mV", "85%"}));
  // One run per script, each through adb -s serial shell.
  EXPECT_EQ(info.tool_runs, 2);
  ASSERT_EQ(runner.ran.size(), 2u);
  for (const core::Command& command : runner.ran) {
    ASSERT_GE(command.args.size(), 4u);
    EXPECT_EQ(command.args[0], "-s");
    EXPECT_EQ(command.args[1], "A1");
    EXPECT_EQ(command.args[2], "shell");
  }
}

TEST(LoadDeviceInfo, AdbsOwnAnswersAreClassified) {
  struct Case {
    std::string answer;
    core::RunEnd end;
    InfoProblem problem;
    std::string text;
  };
  const std::string not_connected = "设备可能没有正确连接，请检查是否连接了一个可用的设备！";
  // A missing device, no devices, and an adb without shell all read as not connected, and so do a
  // timeout and empty output. A tool that cannot start reads as broken, and a cancel leaves the
  // text empty.
  const std::vector<Case> cases = {
      {"error: device 'A1' not found\n", core::RunEnd::kExited, InfoProblem::kNotConnected, not_connected},
      {"adb: no devices/emulators found\n", core::RunEnd::kExited, InfoProblem::kNotConnected, not_connected},
      {"adb: unknown command shell\n", core::RunEnd::kExited, InfoProblem::kNotConnected, not_connected},
      {"error: device offline\n", core::RunEnd::kExited, InfoProblem::kOffline,
       "设备异常离线，请检查数据线是否松动/设备是否关机！"},
      {"", core::RunEnd::kCouldNotStart, InfoProblem::kToolBroken,
       "ADB内核可能异常，请重新下载ADB内核，或者检查运行目录中是否含有空格！"},
      {"", core::RunEnd::kTimedOut, InfoProblem::kNotConnected, not_connected},
      {"", core::RunEnd::kExited, InfoProblem::kNotConnected, not_connected},
      {"", core::RunEnd::kCancelled, InfoProblem::kCancelled, ""},
      // Neither: adb's own words are shown.
      {"error: device unauthorized.\n", core::RunEnd::kExited, InfoProblem::kNone,
       "error: device unauthorized.\n"},
  };
  // After a failed info run no status run follows, so only one command is recorded.
  for (const Case& c : cases) {
    ScriptRunner runner;
    runner.info_output = c.answer;
    runner.end = c.end;
    const DeviceInfo info = LoadDeviceInfo(runner, "/t/ADB/", "A1", {});
    EXPECT_EQ(info.problem, c.problem) << c.answer;
    EXPECT_EQ(info.text, c.text) << c.answer;
    EXPECT_FALSE(info.status.read) << "no gauges after " << c.answer;
    EXPECT_EQ(runner.ran.size(), 1u) << c.answer;
  }
  // A device-side "not found" inside a section is information, not a lost device.
  ScriptRunner runner;
  std::vector<std::string> info = kPixelInfo;
  // Section 7 is the size output. A device-side error there leaves the resolution blank, and the
  // load still goes on.
  info[7] = "/system/bin/sh: wm: not found\n";
  runner.info_output = Joined(info);
  runner.status_output = Joined(kPixelStatus);
  const DeviceInfo loaded = LoadDeviceInfo(runner, "/t/ADB/", "A1", {});
  EXPECT_EQ(loaded.problem, InfoProblem::kNone);
  EXPECT_NE(loaded.text.find("屏幕分辨率：\n"), std::string::npos) << loaded.text;
}

TEST(LoadDeviceInfo, NoSerialRunsNothing) {
  ScriptRunner runner;
  // An empty serial gives not connected before any command is built.
  const DeviceInfo info = LoadDeviceInfo(runner, "/t/ADB/", "", {});
  EXPECT_EQ(info.problem, InfoProblem::kNotConnected);
  EXPECT_TRUE(runner.ran.empty());
  EXPECT_EQ(info.tool_runs, 0);
}

TEST(LoadDeviceInfo, CpuModelFallsBackToSocAndWatchIsDetected) {
  ScriptRunner runner;
  std::vector<std::string> info = kPixelInfo;
  // A codename in capitals turns on watch mode, and a cpuinfo with a Hardware line is used instead
  // of the fallback section.
  info[2] = "GLL-AL00\n";
  info[4] = kCpuinfoSdm845;
  runner.info_output = Joined(info);
  runner.status_output = Joined(kPixelStatus);
  const DeviceInfo loaded = LoadDeviceInfo(runner, "/t/ADB/", "A1", {});
  EXPECT_TRUE(loaded.watch_mode);
  EXPECT_NE(loaded.text.find("CPU型号：Qualcomm Technologies, Inc SDM845\n"), std::string::npos);
}

TEST(DeviceInfoClipboard, BeginsWithTheSerialAndEndsWithPoweredBy) {
  // The clipboard text puts the serial header before the lines and a fixed footer line after them.
  // MemorySizeOfText reads the number back from the 内存容量 line, without its GB.
  EXPECT_EQ(DeviceInfoClipboardText("A1", "Android版本：13\n\n"),
            "A1 的设备信息：\n\nAndroid版本：13\n\n----------Powered by Bridgewick----------");
  EXPECT_EQ(MemorySizeOfText("品牌：x\n\n内存容量：0.75GB\n\n"), "0.75");
}

}  // namespace
}  // namespace bw::device
