/*
 * Computes eased values for 33 numbered curves and runs one animation per Easing object from timer
 * ticks. Start stores the endpoints, curve, duration and routines and starts the timer. Each Tick
 * advances the progress t_ by a fixed 10 ms share of the duration and passes EaseValue's result to
 * the step routine. The tick that reaches t = 1 stops the timer first, lands exactly on the end
 * value, then calls step and done. Running means only that interval_ is non-zero, so
 * SetInterval(0) is the one way to stop.
 */
#include "core/easing.h"

#include <cmath>
#include <utility>

namespace bw::core {
namespace {

// The constants the curves were tuned with; kept to these digits so values match to the last place.
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kBackS = 1.70158;
constexpr double kBackS1 = 2.70158;
constexpr double kBackInOutS = 2.5949095;
constexpr double kBackInOutS1 = 3.5949095;
constexpr double kElasticPeriod = 0.3;
constexpr double kElasticShift = 0.075;

// Below is true only when a is more than the tolerance under b. A progress a hair short of 1 after
// summing many steps therefore still counts as finished.
bool Below(double a, double b) { return a - b < -kEasingTolerance; }
bool Near(double a, double b) { return std::fabs(a - b) < kEasingTolerance; }

// asin by way of atan, 0 outside -1..1.
double SafeAsin(double x) {
  if (x < -1.0 || x > 1.0) return 0.0;
  // The endpoints are returned directly because the atan form would divide by zero there.
  if (x == 1.0 || x == -1.0) return x * kPi / 2;
  return std::atan(x / std::sqrt(1.0 - x * x));
}

double Elastic(double x) { return std::sin((x - kElasticShift) * kTwoPi / kElasticPeriod); }

}  // namespace

double BounceOut(double x) {
  constexpr double k = 7.5625;
  // Four parabola pieces share one coefficient; any x past the last boundary, including x above 1,
  // falls into the final piece.
  if (Below(x, 0.36363636363636365)) return k * x * x;
  if (Below(x, 0.7272727272727273)) {
    const double y = x - 0.5454545454545454;
    return k * y * y + 0.75;
  }
  if (Below(x, 0.9090909090909091)) {
    const double y = x - 0.8181818181818182;
    return k * y * y + 0.9375;
  }
  const double y = x - 0.9545454545454546;
  return k * y * y + 0.984375;
}

double EaseValue(int curve, double t, double from, double to) {
  if (Below(t, 0.0)) t = 0.0;
  if (t - 1.0 > kEasingTolerance) t = 1.0;
  const double b = from;
  const double c = to;
  const double d = c - b;
  // A t within the tolerance of 0.5 counts as the second half. The in-out curves use u, which is t
  // scaled to 0..2, and each half covers half the distance.
  const bool first_half = Below(2 * t - 1, 0.0);
  const double u = 2 * t;
  switch (curve) {
    case 1:
      return b + d * t * t;
    case 2:
      return b - d * t * (t - 2);
    case 3: {
      if (first_half) return b + d / 2 * u * u;
      const double w = u - 1;
      return b - d / 2 * (w * (w - 2) - 1);
    }
    case 4:
      return b + d * t * t * t;
    case 5:
      return b + d * (std::pow(t - 1, 3) + 1);
    case 6: {
      if (first_half) return b + d / 2 * u * u * u;
      const double w = u - 2;
      return b + d / 2 * (w * w * w + 2);
    }
    case 7:
      return b + d * std::pow(t, 4);
    case 8:
      return b - d * (std::pow(t - 1, 4) - 1);
    case 9: {
      if (first_half) return b + d / 2 * std::pow(u, 4);
      const double w = u - 2;
      return b - d / 2 * (std::pow(w, 4) - 2);
    }
    case 10:
      return b + d * std::pow(t, 5);
    case 11:
      return b + d * (std::pow(t - 1, 5) + 1);
    case 12: {
      if (first_half) return b + d / 2 * std::pow(u, 5);
      const double w = u - 2;
      return b + d / 2 * (std::pow(w, 5) + 2);
    }
    case 13:
      return b + d - d * std::cos(t * kPi / 2);
    case 14:
      return b + d * std::sin(t * kPi / 2);
    case 15:
      return b - d / 2 * (std::cos(kPi * t) - 1);
    case 16:
      return b + d * std::pow(2.0, 10 * (t - 1));
    case 17:
      return b + d * (1 - std::pow(2.0, -10 * t));
    case 18:
      if (first_half) return b + d / 2 * std::pow(2.0, 10 * (u - 1));
      return b + d / 2 * (2 - std::pow(2.0, -10 * (u - 1)));
    case 19:
      return b - d * (std::sqrt(1 - t * t) - 1);
    case 20:
      return b + d * std::sqrt(1 - (t - 1) * (t - 1));
    case 21: {
      if (first_half) return b - d / 2 * (std::sqrt(1 - u * u) - 1);
      const double w = u - 2;
      return b + d / 2 * (std::sqrt(1 - w * w) + 1);
    }
    case 22:
      return b + d - BounceOut(1 - t) * d;
    case 23:
      return b + d * BounceOut(t);
    case 24:
      if (first_half) return b + 0.5 * d * (1 - BounceOut(1 - u));
      return b + 0.5 * d * BounceOut(u - 1) + 0.5 * d;
    case 25:
      return b + d * t * t * (kBackS1 * t - kBackS);
    case 26: {
      const double w = t - 1;
      return b + d * (w * w * (kBackS1 * w + kBackS) + 1);
    }
    case 27: {
      if (first_half) return b + d / 2 * u * u * (kBackInOutS1 * u - kBackInOutS);
      const double w = u - 2;
      return b + d / 2 * (w * w * (kBackInOutS1 * w + kBackInOutS) + 2);
    }
    case 28:
      if (Near(t, 0)) return b;
      if (Near(t, 1)) return c;
      return b - d * std::pow(2.0, 10 * (t - 1)) * Elastic(t - 1);
    case 29:
      if (Near(t, 0)) return b;
      if (Near(t, 1)) return c;
      return c + d * std::pow(2.0, -10 * t) * Elastic(t);
    case 30: {
      if (Near(t, 0)) return b;
      if (Near(t, 1)) return c;
      const double w = u - 1;
      if (first_half) return b - 0.5 * d * std::pow(2.0, 10 * w) * Elastic(w);
      return c + 0.5 * d * std::pow(2.0, -10 * w) * Elastic(w);
    }
    case 31:
      // Curve 31 turns an angle the short way round. From 350 to 10, d is -340, so the value runs
      // 350 + 20t and ends at 370; from 10 to 350 it runs 10 - 20t and ends at -10. The result is
      // not wrapped back into 0..360.
      if (d < -180) return b + t * (c + 360 - b);
      if (d > 180) return b - t * (b + 360 - c);
      return b + t * d;
    case 32:
      return b + d * (std::sin(t * kPi * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) *
                     (1 + 1.2 * (1 - t));
    case 33: {
      if (Near(t, 0) || Near(t, 1)) return 0;
      const double s = 0.04774648292893329 * SafeAsin(0);
      return c * std::pow(2.0, -10 * t) * std::sin((t - s) * kTwoPi / kElasticPeriod);
    }
    default:
      return 0;
  }
}

Easing::Easing(const EasingTimerFactory& timer_factory) {
  if (timer_factory) timer_ = timer_factory([this] { Tick(); });
}

// A running animator stops its timer here, before timer_ and the routines it would call are
// destroyed.
Easing::~Easing() { SetInterval(0); }

bool Easing::Start(int from, int to, int curve, StepRoutine step, DoneRoutine done, int interval_ms,
                   int duration_ms) {
  // The checks come before any field changes, so a refused call leaves a running animation
  // untouched.
  if (interval_ms <= 0 || duration_ms < 0 || IsRunning()) return false;
  t_ = 0;
  value_ = 0;
  from_ = from;
  to_ = to;
  curve_ = curve;
  duration_ = duration_ms;
  step_ = std::move(step);
  done_ = std::move(done);
  SetInterval(interval_ms);
  return true;
}

void Easing::Tick() {
  if (!IsRunning()) return;  // a tick already queued when the animator stopped
  // With a duration of 400 each tick adds 0.025, so the 40th tick finishes. A duration of 0 makes
  // the step infinite, and the first tick finishes.
  t_ += static_cast<double>(kTickMs) / duration_;
  if (!Below(t_ - 1, 0.0)) {
    // Stopping before the routines run makes IsRunning false, which is what lets the done routine
    // call Start.
    SetInterval(0);
    value_ = to_;
    // Copies, because the done routine may start this animator again and replace both.
    const StepRoutine step = step_;
    const DoneRoutine done = done_;
    if (step) step(value_, t_ * 100);
    if (done) done();
    return;
  }
  value_ = EaseValue(curve_, t_, from_, to_);
  if (step_) {
    // The copy keeps the routine alive while it runs, even if it stops and restarts this animator.
    const StepRoutine step = step_;
    step(value_, t_ * 100);
  }
}

void Easing::SetInterval(int interval_ms) {
  if (interval_ms == interval_) return;
  if (timer_) timer_->Stop();
  if (interval_ms != 0 && timer_) timer_->Start(interval_ms);
  // interval_ changes even without a timer, so an animator ticked by hand still counts as running.
  interval_ = interval_ms;
}

int Easing::GetTimerId() const { return timer_ ? timer_->Id() : 0; }

}  // namespace bw::core
