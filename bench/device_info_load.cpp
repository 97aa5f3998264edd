// Round trips of the device information and of the device list, against a fake adb whose every call takes
// 30 ms before the device-side shell runs (about what a phone over USB takes):
//   (a) the information load with its four gauges: the two scripts the page runs, beside the fifteen
//       separate runs (nine lines, the CPU fallback, four gauges plus the ABI query) they replace;
//   (c) a refresh of 8 devices: "adb devices", one probe per device side by side, "fastboot devices",
//       beside "adb devices" and two queries per device in series.
// Each benchmark reports its tool runs per iteration ("runs") and the count it is compared with ("old").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/adb_commands.h"
#include "core/command_runner.h"
#include "device/device_info.h"
#include "device/device_list.h"
#include "fixtures/fake_device_shell.h"
#include "fixtures/tool_folder.h"

namespace bw::device {
namespace {

constexpr int kCallMs = 30;
constexpr int kDevices = 8;

void FillPhone(testing::FakeDeviceShell& device, const std::string& model) {
  device.Prop("ro.build.version.release", "13");
  device.Prop("ro.product.brand", "google");
  device.Prop("ro.product.name", "sunfish");
  device.Prop("ro.product.model", model);
  device.Prop("ro.product.cpu.abilist", "arm64-v8a,armeabi-v7a,armeabi");
  device.Prop("ro.product.cpu.abi", "arm64-v8a");
  device.Prop("ro.soc.model", "SM7150");
  device.Answer("cat /proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 38.40\nCPU part\t: 0xd05\n");
  device.Answer("cat /proc/meminfo", "MemTotal:        5767536 kB\nMemFree:          123456 kB\n");
  device.Answer("cat /proc/version",
                "Linux version 4.14.302-g92a4d4a (build-user@build-host) (clang) #1 SMP\n");
  device.Answer("wm size", "Physical size: 1080x2340\n");
  device.Answer("wm density", "Physical density: 440\n");
  device.Answer(
      "dumpsys cpuinfo",
      "Load: 4.17 / 4.31 / 4.45\nCPU usage from 32719ms to 2704ms ago:\n  12% 1234/system_server\n"
      "  5.1% 567/com.android.systemui\n  2.3% 89/surfaceflinger\n23% TOTAL: 12% user + 11% kernel\n");
  device.Answer("dumpsys meminfo",
                "Total RAM: 7,645,996K (status normal)\n Free RAM: 3,456,789K\n Used RAM: 4,123,456K (x)\n"
                " Lost RAM: 65,751K\n   Tuning: 256\n");
  device.Answer(
      "df -h /data",
      "Filesystem        Size Used Avail Use% Mounted on\n/dev/block/dm-46  110G  20G  90G  19% /data\n");
  device.Answer("dumpsys battery", "Current Battery Service state:\n  level: 85\n  voltage: 4321\n");
}

struct Setup {
  testing::FakeToolFolder tools;
  core::ProcessCommandRunner runner;
  std::vector<std::unique_ptr<testing::FakeDeviceShell>> devices;
  std::vector<std::string> serials;
  Setup() {
    std::string listing = "List of devices attached\n";
    for (int i = 0; i < kDevices; ++i) {
      const std::string serial = "D" + std::to_string(i);
      serials.push_back(serial);
      listing += serial + "\tdevice\n";
      auto device = std::make_unique<testing::FakeDeviceShell>(tools, serial, kCallMs);
      FillPhone(*device, "Phone " + serial);
      devices.push_back(std::move(device));
    }
    tools.On("adb", {"devices"}).Sleeps(kCallMs).Prints(listing + "\n");
    tools.On("fastboot", {"devices"}).Sleeps(kCallMs);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void Report(benchmark::State& state, size_t calls, int old_runs) {
  state.counters["runs"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.counters["old"] = old_runs;
}

// The unit of the figures below: one adb run that asks the device one thing.
void BM_OneRoundTrip(benchmark::State& state) {
  Setup& s = Shared();
  s.tools.ClearCalls();
  for (auto _ : state)
    benchmark::DoNotOptimize(s.runner.Run(core::AdbGetprop(s.tools.ToolDir(), "D0", "ro.product.model")));
  Report(state, s.tools.CallsOf("adb").size(), 1);
}
BENCHMARK(BM_OneRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// (a) The page's load: two device-side scripts.
void BM_InfoLoadWithGauges(benchmark::State& state) {
  Setup& s = Shared();
  s.tools.ClearCalls();
  for (auto _ : state) {
    const DeviceInfo info = LoadDeviceInfo(s.runner, s.tools.ToolDir(), "D0", {});
    if (info.problem != InfoProblem::kNone || !info.status.read || !info.status.cpu)
      state.SkipWithError("the load did not read everything");
  }
  Report(state, s.tools.CallsOf("adb").size(), 11 + 4);
}
BENCHMARK(BM_InfoLoadWithGauges)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// (a) The same facts asked one command per run, as the load first did.
void BM_InfoLoadOneCommandPerRun(benchmark::State& state) {
  Setup& s = Shared();
  const std::string dir = s.tools.ToolDir();
  std::vector<core::Command> commands;
  for (const char* property :
       {"ro.build.version.release", "ro.product.brand", "ro.product.name", "ro.product.cpu.abilist"})
    commands.push_back(core::AdbGetprop(dir, "D0", property));
  for (const char* path : {"/proc/cpuinfo", "/proc/meminfo", "/proc/version"})
    commands.push_back(core::AdbShell(dir, "D0", {"cat", path}));
  commands.push_back(core::AdbWmSize(dir, "D0"));
  commands.push_back(core::AdbWmDensity(dir, "D0"));
  commands.push_back(core::AdbGetprop(dir, "D0", "ro.soc.model"));  // the CPU fallback
  commands.push_back(core::AdbDumpsys(dir, "D0", "cpuinfo"));
  commands.push_back(core::AdbGetprop(dir, "D0", "ro.product.cpu.abi"));
  commands.push_back(core::AdbDumpsys(dir, "D0", "meminfo"));
  commands.push_back(core::AdbShell(dir, "D0", {"df", "-h", "/data"}));
  commands.push_back(core::AdbDumpsys(dir, "D0", "battery"));
  s.tools.ClearCalls();
  for (auto _ : state) {
    for (const core::Command& command : commands) benchmark::DoNotOptimize(s.runner.Run(command));
  }
  Report(state, s.tools.CallsOf("adb").size(), 11 + 4);
}
BENCHMARK(BM_InfoLoadOneCommandPerRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// (c) One device's probe alone: the unit of the refresh's second, side-by-side stage. The fake device runs
// each device-side command as host processes, so eight probes at once also share these 2 cores, which a
// phone's own commands would not.
void BM_OneProbe(benchmark::State& state) {
  Setup& s = Shared();
  s.tools.ClearCalls();
  for (auto _ : state) {
    if (ProbeDevice({s.tools.ToolDir(), &s.runner}, "D0", true).model.empty())
      state.SkipWithError("the probe read no model");
  }
  Report(state, s.tools.Calls().size(), 2);
}
BENCHMARK(BM_OneProbe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// (c) The device list's refresh of 8 devices.
void BM_RefreshEightDevices(benchmark::State& state) {
  Setup& s = Shared();
  s.tools.ClearCalls();
  for (auto _ : state) {
    const DeviceList list = BuildDeviceList({s.tools.ToolDir(), &s.runner}, true);
    if (list.entries.size() != kDevices || list.entries[0].model.empty())
      state.SkipWithError("the refresh did not list every device");
  }
  Report(state, s.tools.Calls().size(), 1 + 2 * kDevices);
}
BENCHMARK(BM_RefreshEightDevices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// (c) The refresh as it was: "adb devices", then model and size of each device, one run after another.
void BM_RefreshEightDevicesInSeries(benchmark::State& state) {
  Setup& s = Shared();
  const std::string dir = s.tools.ToolDir();
  s.tools.ClearCalls();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.runner.Run(core::AdbDevices(dir)));
    for (const std::string& serial : s.serials) {
      benchmark::DoNotOptimize(s.runner.Run(core::AdbGetprop(dir, serial, "ro.product.model")));
      benchmark::DoNotOptimize(s.runner.Run(core::AdbWmSize(dir, serial)));
    }
  }
  Report(state, s.tools.CallsOf("adb").size(), 1 + 2 * kDevices);
}
BENCHMARK(BM_RefreshEightDevicesInSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace bw::device

BENCHMARK_MAIN();
