// The user-app list of 300 apps with labels against a fake adb that adds 30 ms to every call: how many tool
// runs a load makes and how long it takes. The per-app design it replaces made 3 + 300 runs (push, chmod,
// the list, then one aapt run per app): at least 303 × 30 ms of waiting alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "apps/app_lists.h"
#include "core/command_runner.h"
#include "core/files.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

constexpr int kApps = 300;
constexpr int kCallMs = 30;
constexpr int kOldRuns = 3 + kApps;

std::string Record(int i) {
  const std::string n = std::to_string(i);
  return "/data/app/~~k==/com.example.app" + n + "-Yz==/base.apk=com.example.app" + n;
}

// device_aapt_runs: the device already has a working aapt from an earlier load (no push).
void Prepare(testing::FakeToolFolder& tools, bool device_aapt_runs) {
  std::string listing, labels;
  for (int i = 0; i < kApps; ++i) {
    listing += "package:" + Record(i) + "\n";
    labels += "@@BW-APK@@" + Record(i) + "\napplication-label:'App " + std::to_string(i) + "'\n";
  }
  tools.On("adb", {"-s", "X1", "shell", UserListScript(false)})
      .Sleeps(kCallMs)
      .Prints("arm64-v8a\narm64-v8a\n@@BW-SECTION@@\n" + listing + "@@BW-SECTION@@\n" +
              (device_aapt_runs ? "@@BW-AAPT-RUNS@@\n" : "") + "@@BW-SECTION@@\n");
  tools.On("adb", {"-s", "X1", "push"}).Sleeps(kCallMs).Prints("1 file pushed, 0 skipped.\n");
  tools.On("adb", {"-s", "X1", "shell", LabelScript({}, true, false)}).Sleeps(kCallMs).Prints(labels);
  core::CreateDirectoryTree(tools.ToolDir() + "device/arm64-v8a");
  testing::WriteTextFile(tools.ToolDir() + "device/arm64-v8a/aapt", "ELF");
}

void Report(benchmark::State& state, const testing::FakeToolFolder& tools, int iterations, double seconds,
            size_t apps, int labelled) {
  state.counters["tool_runs"] = static_cast<double>(tools.CallsOf("adb").size()) / iterations;
  state.counters["old_tool_runs"] = kOldRuns;
  state.counters["wall_s"] = seconds / iterations;
  state.counters["old_wait_s_at_least"] = kOldRuns * kCallMs / 1000.0;
  state.counters["apps"] = static_cast<double>(apps);
  state.counters["labels_from_device_or_cache"] = labelled;
}

void Run(benchmark::State& state, bool device_aapt_runs, bool cached) {
  testing::FakeToolFolder tools;
  Prepare(tools, device_aapt_runs);
  testing::TempDir cache_dir;
  const std::string cache = cache_dir.File("labels.tsv");
  if (cached) LoadUserApps(core::DefaultRunner(), tools.ToolDir(), "X1", {}, {cache, false});
  tools.ClearCalls();
  double seconds = 0;
  int iterations = 0;
  AppListResult result;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    result = LoadUserApps(core::DefaultRunner(), tools.ToolDir(), "X1", {}, {cached ? cache : "", false});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++iterations;
  }
  int labelled = 0;
  for (const AppEntry& app : result.apps) labelled += app.source != LabelSource::kName;
  Report(state, tools, iterations, seconds, result.apps.size(), labelled);
}

// First load on a device: the aapt for its ABI is pushed, then one loop reads every label.
void BM_UserList300_FirstLoad(benchmark::State& state) { Run(state, false, false); }
// The device already runs the pushed aapt: the listing, then the label loop.
void BM_UserList300_AaptOnDevice(benchmark::State& state) { Run(state, true, false); }
// Every label is in the cache: the listing alone.
void BM_UserList300_Cached(benchmark::State& state) { Run(state, true, true); }

BENCHMARK(BM_UserList300_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserList300_AaptOnDevice)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UserList300_Cached)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace bw::apps

BENCHMARK_MAIN();
