// What running a tool costs: spawn-and-capture overhead against a bare posix_spawn, capture throughput, and
// the caller's own CPU time while it waits for a sleeping child, with and without the UI-event hook.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/command_runner.h"

extern char** environ;

namespace bw::core {
namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The least a caller can do: spawn, read the pipe to its end (keeping nothing), reap. Returns the bytes read.
std::size_t BareSpawnAndCapture(const char* program, const char* arg1 = nullptr, const char* arg2 = nullptr,
                                const char* arg3 = nullptr) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  const char* argv[] = {program, arg1, arg2, arg3, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::size_t total = 0;
  char buffer[65536];
  for (ssize_t got; rc == 0 && (got = read(fds[0], buffer, sizeof buffer)) > 0;)
    total += static_cast<std::size_t>(got);
  close(fds[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  return total;
}

// Both runs alternate inside one loop, so they share the machine's state; the ratio is runner / bare.
void BM_SpawnOverheadAgainstBareSpawn(benchmark::State& state) {
  const Command command{"/bin/true", {}, ""};
  std::chrono::steady_clock::duration runner{}, bare{};
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(RunCommand(command));
    runner += std::chrono::steady_clock::now() - start;
    start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BareSpawnAndCapture("/bin/true"));
    bare += std::chrono::steady_clock::now() - start;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["runner_us"] = Seconds(runner) / n * 1e6;
  state.counters["bare_us"] = Seconds(bare) / n * 1e6;
  state.counters["ratio"] = Seconds(runner) / Seconds(bare);
}
BENCHMARK(BM_SpawnOverheadAgainstBareSpawn)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_CaptureThroughput64MiB(benchmark::State& state) {
  constexpr std::size_t kBytes = 64u << 20;
  const Command command{"/usr/bin/head", {"-c", std::to_string(kBytes), "/dev/zero"}, ""};
  for (auto _ : state) {
    const CommandResult result = RunCommand(command);
    if (result.output.size() != kBytes) state.SkipWithError("short capture");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  state.counters["MiB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * (kBytes >> 20)),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureThroughput64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same child read by the bare blocking loop, which keeps nothing: a reference for the runner's figure.
void BM_BareReadThroughput64MiB(benchmark::State& state) {
  constexpr std::size_t kBytes = 64u << 20;
  const std::string count = std::to_string(kBytes);
  for (auto _ : state) {
    if (BareSpawnAndCapture("/usr/bin/head", "-c", count.c_str(), "/dev/zero") != kBytes) {
      state.SkipWithError("short read");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  state.counters["MiB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * (kBytes >> 20)),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareReadThroughput64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Arg 0: plain wait. Arg 1: the UI-event hook installed on this thread (an empty pump).
void BM_CallerCpuWhileChildSleeps2s(benchmark::State& state) {
  long hook_calls = 0;
  if (state.range(0) == 1) SetUiEventHook([&hook_calls] { ++hook_calls; });
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu_start = ThreadCpuSeconds();
    const auto wall_start = std::chrono::steady_clock::now();
    RunCommand(Command{"/bin/sleep", {"2"}, ""});
    wall += Seconds(std::chrono::steady_clock::now() - wall_start);
    cpu += ThreadCpuSeconds() - cpu_start;
  }
  SetUiEventHook({});
  state.counters["caller_cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["cpu_percent_of_core"] = cpu / wall * 100.0;
  state.counters["hook_calls_per_s"] = static_cast<double>(hook_calls) / wall;
}
BENCHMARK(BM_CallerCpuWhileChildSleeps2s)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace bw::core

BENCHMARK_MAIN();
