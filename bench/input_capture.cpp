// Screenshot-to-preview time: the one-run capture (adb exec-out screencap, the PNG straight into memory and
// an atomic write of the preview file) against the two-run road (screencap into a file on the device, then
// pull, then the preview file), with a fake adb that serves a 1080 × 2400 screen's PNG and takes 30 ms per
// call, as a device over USB roughly does. The ratio of the two times is the point.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/adb_commands.h"
#include "core/command_runner.h"
#include "core/files.h"
#include "fixtures/tool_folder.h"
#include "input/input_commands.h"
#include "input/screenshot.h"

namespace bw::input {
namespace {

constexpr int kCallMs = 30;
constexpr size_t kPixelBytes = 2'000'000;  // about what a busy 1080 × 2400 screen compresses to

// PNG's CRC-32, bit by bit: a check of the table-driven one the product uses.
uint32_t SlowCrc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char byte : bytes) {
    c ^= static_cast<unsigned char>(byte);
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string out;
  const auto n = static_cast<uint32_t>(data.size());
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((n >> shift) & 0xFF);
  const uint32_t crc = SlowCrc(type + data);
  out += type + data;
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((crc >> shift) & 0xFF);
  return out;
}

std::string ScreenPng() {
  std::mt19937 random(7);
  std::string pixels(kPixelBytes, '\0');
  for (char& c : pixels) c = static_cast<char>(random());
  const std::string header("\x00\x00\x04\x38\x00\x00\x09\x60\x08\x06\x00\x00\x00", 13);  // 1080 × 2400 RGBA
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", pixels) +
         Chunk("IEND", "");
}

struct Setup {
  testing::FakeToolFolder tools;
  core::ProcessCommandRunner runner;
  Setup() {
    const std::string png = ScreenPng();
    tools.On("adb", {"-s", "B1", "exec-out", "screencap", "-p"}).Sleeps(kCallMs).Prints(png);
    tools.On("adb", {"-s", "B1", "shell", "screencap"}).Sleeps(kCallMs);
    tools.On("adb", {"-s", "B1", "pull"})
        .Sleeps(kCallMs)
        .WritesFile("{arg:4}", png)
        .Prints("1 file pulled.\n");
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_OneRunCapture(benchmark::State& state) {
  Setup& s = Shared();
  for (auto _ : state) {
    const CaptureResult result = CaptureScreen(s.runner, s.tools.ToolDir(), "B1", s.tools.RunDir());
    if (!result.ok || result.road != CaptureRoad::kExecOut) state.SkipWithError(result.error.c_str());
  }
}
BENCHMARK(BM_OneRunCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The two-run road as the product first described it: two tool runs and a file in between.
void BM_TwoRunCapture(benchmark::State& state) {
  Setup& s = Shared();
  const std::string dir = ScreenshotDir(s.tools.RunDir());
  core::CreateDirectoryTree(dir);
  for (auto _ : state) {
    s.runner.Run(core::AdbScreencap(s.tools.ToolDir(), "B1", "/data/local/tmp/bench.png"));
    s.runner.Run(core::AdbPull(s.tools.ToolDir(), "B1", "/data/local/tmp/bench.png", dir + "pulled.png"));
    std::string bytes;
    core::ReadFileBytes(dir + "pulled.png", &bytes);
    const std::optional<std::string> png = PngFromCapture(bytes);
    if (!png || !core::WriteFileAtomic(ScreenshotPath(s.tools.RunDir()), *png))
      state.SkipWithError("no picture");
  }
}
BENCHMARK(BM_TwoRunCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
}  // namespace bw::input

BENCHMARK_MAIN();
