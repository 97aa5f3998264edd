// The property animator behind page slides: moves a value from one integer to another along one of 33
// easing curves, one step per timer tick. The mathematics and the tick bookkeeping live here; the timer that
// calls Tick is supplied by whoever owns the event loop (see shell/easing_timer.h).
#pragma once

#include <functional>
#include <memory>

namespace bw::core {

// Tolerance used in every comparison of the progress t.
inline constexpr double kEasingTolerance = 1e-7;
inline constexpr int kDefaultCurve = 1;
inline constexpr int kDefaultDurationMs = 400;
inline constexpr int kDefaultIntervalMs = 10;
// Each tick advances the progress by this many milliseconds of the duration, whatever the real period.
inline constexpr int kTickMs = 10;

// The value of curve `curve` (1..33) at progress t between from and to. t is clamped to 0..1 first. Curve 33
// (punch) ignores from; any other curve number gives 0.
double EaseValue(int curve, double t, double from, double to);

// The bounce shape used by curves 22-24, for x in 0..1.
double BounceOut(double x);

// A periodic timer that calls back the animator that made it. Ticks must arrive on the thread that started
// the timer; Start replaces any period already running.
class EasingTimer {
 public:
  virtual ~EasingTimer() = default;
  virtual void Start(int period_ms) = 0;
  virtual void Stop() = 0;
  // An identifier of the running timer, 0 when stopped.
  virtual int Id() const = 0;
};

// Makes the timer for one animator; on_tick must be called on every expiry.
using EasingTimerFactory = std::function<std::unique_ptr<EasingTimer>(std::function<void()> on_tick)>;

class Easing {
 public:
  using StepRoutine = std::function<void(double value, double percent)>;
  using DoneRoutine = std::function<void()>;

  // Without a factory the animator has no timer: Tick must be called by hand (tests, or a caller's own loop).
  explicit Easing(const EasingTimerFactory& timer_factory = {});
  ~Easing();
  Easing(const Easing&) = delete;
  Easing& operator=(const Easing&) = delete;

  // Starts an animation; the first step comes one tick later, at t = 10 / duration. Refused (false, nothing
  // changed) while running, or when interval_ms is not positive, or when duration_ms is negative.
  bool Start(int from, int to, int curve, StepRoutine step, DoneRoutine done = {},
             int interval_ms = kDefaultIntervalMs, int duration_ms = kDefaultDurationMs);

  // One timer tick. The final tick stops the timer, lands exactly on `to`, calls the step routine, then the
  // done routine (which may start this animator again).
  void Tick();

  // Changes the timer period; 0 stops the animator. The same period again does nothing.
  void SetInterval(int interval_ms);
  // Non-zero exactly while running.
  int GetInterval() const { return interval_; }
  int GetTimerId() const;
  const StepRoutine& GetStepRoutine() const { return step_; }
  double GetValue() const { return value_; }
  bool IsRunning() const { return interval_ != 0; }

 private:
  std::unique_ptr<EasingTimer> timer_;
  int interval_ = 0;
  int from_ = 0;
  int to_ = 0;
  double t_ = 0;
  int curve_ = kDefaultCurve;
  int duration_ = kDefaultDurationMs;
  StepRoutine step_;
  DoneRoutine done_;
  double value_ = 0;
};

}  // namespace bw::core
