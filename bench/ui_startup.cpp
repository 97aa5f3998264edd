// Start-up to the first painted frame of the main window: making the window with every page, running its
// creation handler (settings, start-up notice, the version probe, watcher and refresh threads against a tool
// folder of fake tools), showing it, and the event loop until the window has painted once.
// Run under a display (xvfb-run) or with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "fixtures/gui/window_harness.h"
#include "shell/main_window.h"

namespace {

// Leaves the loop at the first paint of the watched widget.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QEventLoop* loop) : loop_(loop) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, loop_, &QEventLoop::quit);  // after the paint has been done
    }
    return false;
  }

 private:
  QEventLoop* loop_;
  bool seen_ = false;
};

void StartToFirstPaint(benchmark::State& state, bool threads) {
  for (auto _ : state) {
    bw::testing::WindowHarness h;
    QEventLoop loop;
    FirstPaint watcher(&loop);

    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<bw::shell::MainWindow>(h.Services());
    window->Create(threads);
    window->Control<QWidget>("主窗口")->installEventFilter(&watcher);
    window->show();
    loop.exec();
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);

    window.reset();  // ends the fake server and watcher it started
  }
}

void BM_StartToFirstPaint(benchmark::State& state) { StartToFirstPaint(state, true); }
void BM_WindowOnlyToFirstPaint(benchmark::State& state) { StartToFirstPaint(state, false); }

BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WindowOnlyToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
