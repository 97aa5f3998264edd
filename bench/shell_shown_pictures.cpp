// A 4096 × 4096 store icon (a PNG of a few dozen KB): decoded whole, as a list used to keep it, against
// decoded at the 48 × 48 it is shown at. "kept_bytes" is what one icon holds afterwards.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <string>

#include "fixtures/gui/png_bytes.h"
#include "shell/shown_picture.h"

namespace {

const std::string& HugeIcon() {
  static const std::string png = bw::testing::PngBytes(4096, 4096, QColor(30, 90, 200));
  return png;
}

void BM_DecodeWhole(benchmark::State& state) {
  const std::string& png = HugeIcon();
  qint64 kept = 0;
  for (auto _ : state) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
    kept = image.sizeInBytes();
    benchmark::DoNotOptimize(image);
  }
  state.counters["kept_bytes"] = static_cast<double>(kept);
  state.counters["file_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_DecodeWhole)->Unit(benchmark::kMillisecond);

void BM_DecodeToFit(benchmark::State& state) {
  const std::string& png = HugeIcon();
  qint64 kept = 0;
  for (auto _ : state) {
    const QImage image = bw::shell::DecodeToFit(png, QSize(48, 48));
    kept = image.sizeInBytes();
    benchmark::DoNotOptimize(image);
  }
  state.counters["kept_bytes"] = static_cast<double>(kept);
}
BENCHMARK(BM_DecodeToFit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
