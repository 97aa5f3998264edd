#include "shell/easing_timer.h"

#include <QTimer>
#include <functional>
#include <utility>

namespace bw::shell {
namespace {

class QtEasingTimer final : public core::EasingTimer {
 public:
  explicit QtEasingTimer(std::function<void()> on_tick) : on_tick_(std::move(on_tick)) {}

  void Start(int period_ms) override {
    // Made on first use so it belongs to the thread that runs the animation.
    if (!timer_) {
      timer_ = std::make_unique<QTimer>();
      // Coarse timers may stretch a 1 ms period to several; slides must keep their pace.
      timer_->setTimerType(Qt::PreciseTimer);
      QObject::connect(timer_.get(), &QTimer::timeout, [this] { on_tick_(); });
    }
    timer_->start(period_ms);
  }

  void Stop() override {
    if (timer_) timer_->stop();
  }

  int Id() const override { return timer_ && timer_->isActive() ? timer_->timerId() : 0; }

 private:
  std::function<void()> on_tick_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace

core::EasingTimerFactory QtEasingTimerFactory() {
  return [](std::function<void()> on_tick) -> std::unique_ptr<core::EasingTimer> {
    return std::make_unique<QtEasingTimer>(std::move(on_tick));
  };
}

std::unique_ptr<core::PageAnimators> MakePageAnimators() {
  return std::make_unique<core::PageAnimators>(QtEasingTimerFactory());
}

}  // namespace bw::shell
