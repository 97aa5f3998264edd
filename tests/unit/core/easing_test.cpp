/*
 * Tests the easing math and the timer-driven animator built on it. EaseValue, which maps a curve
 * number, progress and from/to values to a result, is checked against a reference table, its end
 * points and its clamping. Easing gets a fake timer factory. Start hands the factory a tick
 * callback, which is kept in FakeTimerState, and RunToEnd fires that callback until the animator
 * stops the timer, so each test controls exactly how many steps run.
 */
#include "core/easing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/page_animators.h"

namespace bw::core {
namespace {

// One reference row: curve number, progress t in 0..1, start and end values, and the value
// EaseValue must return.
struct CurveCase {
  int curve;
  double t;
  double from;
  double to;
  double expected;
};

// Expected values come from the textbook forms of each curve (normalised 0..1, scaled), not from the
// formulas the implementation uses, so a sign or bracket slip shows up.
const CurveCase kCurveCases[] = {
    {1, 0.25, 0, 100, 6.25},
    {1, 0.5, 0, 100, 25},
    {2, 0.25, 0, 100, 43.75},
    {2, 0.75, 0, 100, 93.75},
    {3, 0.25, 0, 100, 12.5},
    {3, 0.5, 0, 100, 50},
    {3, 0.75, 0, 100, 87.5},
    {4, 0.5, 0, 100, 12.5},
    {5, 0.25, 0, 100, 57.8125},
    {6, 0.25, 0, 100, 6.25},
    {6, 0.75, 0, 100, 93.75},
    {7, 0.75, 0, 100, 31.640625},
    {8, 0.25, 0, 100, 68.359375},
    {8, 0.5, -800, 48, -800 + 848 * 0.9375},
    {9, 0.25, 0, 100, 3.125},
    {9, 0.75, 0, 100, 96.875},
    {10, 0.75, 0, 100, 23.73046875},
    {11, 0.25, 0, 100, 76.26953125},
    {12, 0.25, 0, 100, 1.5625},
    {12, 0.75, 0, 100, 98.4375},
    {13, 0.5, 0, 100, 29.2893218813},
    {14, 0.25, 0, 100, 38.2683432365},
    {15, 0.25, 0, 100, 14.6446609407},
    {16, 0.75, 0, 100, 17.6776695297},
    {17, 0.25, 0, 100, 82.3223304703},
    {18, 0.25, 0, 100, 1.5625},
    {18, 0.5, 0, 100, 50},
    {18, 0.75, 0, 100, 98.4375},
    {19, 0.5, 0, 100, 13.3974596216},
    {20, 0.25, 0, 100, 66.1437827766},
    {21, 0.25, 0, 100, 6.6987298108},
    {21, 0.75, 0, 100, 93.3012701892},
    {22, 0.25, 0, 100, 2.734375},
    {22, 0.75, 0, 100, 52.734375},
    {23, 0.25, 0, 100, 47.265625},
    {23, 0.5, 0, 100, 76.5625},
    {23, 0.95, 0, 100, 100 * (7.5625 * (0.95 - 0.9545454545454546) * (0.95 - 0.9545454545454546) + 0.984375)},
    {24, 0.25, 0, 100, 11.71875},
    {24, 0.75, 0, 100, 88.28125},
    {25, 0.5, 0, 100, -8.76975},
    {26, 0.25, 0, 100, 81.74096875},
    {27, 0.25, 0, 100, -9.968184375},
    {27, 0.75, 0, 100, 109.968184375},
    {28, 0.5, 0, 100, -1.5625},
    {29, 0.25, 0, 100, 91.16116523516816},
    {30, 0.25, 0, 100, -0.78125},
    {30, 0.75, 0, 100, 100.78125},
    {32, 0.25, 0, 100, 66.333670901566},
    {32, 0.5, 0, 100, 105.10158018655052},
    // Angle: the shortest way round the circle.
    {31, 0.5, 0, 90, 45},
    {31, 0.5, 350, 10, 360},
    {31, 1.0, 350, 10, 370},
    {31, 0.5, 10, 350, 0},
    {31, 1.0, 10, 350, -10},
    // Punch ignores the start value and swings around 0.
    {33, 0.5, 0, 100, -2.706329386826371},
    {33, 0.5, 500, 100, -2.706329386826371},
    {33, 0.25, 7, 48, -7.3484692283495345},
    {33, 0.0, 500, 100, 0},
    {33, 1.0, 500, 100, 0},
    // Unknown curves give 0.
    {0, 0.5, 10, 100, 0},
    {34, 0.5, 10, 100, 0},
    {-1, 1.0, 10, 100, 0},
};

// Worked example: curve 1 at t = 0.25 over 0..100 gives 0.25 squared times 100, which is 6.25. The
// curve 8 row from -800 to 48 scales 1 - (1 - 0.5)^4 = 0.9375 over the 848 span.
TEST(EaseValue, MatchesReferenceValues) {
  for (const auto& c : kCurveCases) {
    EXPECT_NEAR(EaseValue(c.curve, c.t, c.from, c.to), c.expected, 1e-6)
        << "curve " << c.curve << " t " << c.t << " from " << c.from << " to " << c.to;
  }
}

TEST(EaseValue, EveryCurveStartsAtFromAndEndsAtTo) {
  // The exponential curves never quite touch their ends: 2^-10 of the distance is left over.
  const double residue = 100.0 / 1024;
  // Curves 1 to 32 are swept from 20 to 120. Over that 100-unit span the residue is 100/1024,
  // about 0.098, and curves 16, 17 and 18 may miss their ends by that much; curve 18 misses by
  // half of it at each end.
  for (int curve = 1; curve <= 32; ++curve) {
    double at_start = 20;
    double at_end = 120;
    if (curve == 16) at_start += residue;
    if (curve == 17) at_end -= residue;
    if (curve == 18) {
      at_start += residue / 2;
      at_end -= residue / 2;
    }
    // The curves' own pi has ten digits, so the sine ends miss by a few billionths.
    EXPECT_NEAR(EaseValue(curve, 0, 20, 120), at_start, 1e-7) << "curve " << curve;
    EXPECT_NEAR(EaseValue(curve, 1, 20, 120), at_end, 1e-7) << "curve " << curve;
  }
}

TEST(EaseValue, ClampsProgressOutsideZeroToOne) {
  // A progress of -0.5 must give exactly the value at 0, and 1.5 exactly the value at 1.
  for (int curve : {1, 8, 23, 26, 29, 31, 32}) {
    EXPECT_DOUBLE_EQ(EaseValue(curve, -0.5, -800, 48), EaseValue(curve, 0, -800, 48)) << curve;
    EXPECT_DOUBLE_EQ(EaseValue(curve, 1.5, -800, 48), EaseValue(curve, 1, -800, 48)) << curve;
  }
  // Within the tolerance of an end counts as that end for the elastic and punch curves.
  EXPECT_EQ(EaseValue(29, 1 - 5e-8, 0, 100), 100);
  // For punch the start counts as t = 0 as well, so a progress of 5e-8 returns exactly 0 rather
  // than a near miss.
  EXPECT_EQ(EaseValue(33, 5e-8, 0, 100), 0);
}

TEST(BounceOut, PiecesJoinAndEndAtOne) {
  EXPECT_NEAR(BounceOut(0), 0, 1e-12);
  EXPECT_NEAR(BounceOut(1), 1, 1e-12);
  // These three edges are where one bounce piece hands over to the next. Values a millionth to
  // either side must agree to within 1e-4.
  for (double edge : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
    EXPECT_NEAR(BounceOut(edge - 1e-6), BounceOut(edge + 1e-6), 1e-4) << edge;
  }
}

// A timer that records what the animator asks of it and ticks only when the test says so.
struct FakeTimerState {
  // Every period passed to Start, in order, so a test can see how often the animator restarted the
  // timer.
  std::vector<int> starts;
  int stops = 0;
  // Current period, and 0 while stopped; RunToEnd loops on this.
  int period = 0;
  // The tick callback handed to the factory; the test calls it to simulate the timer firing.
  std::function<void()> on_tick;
};

class FakeTimer : public EasingTimer {
 public:
  explicit FakeTimer(FakeTimerState* state) : state_(state) {}
  void Start(int period_ms) override {
    state_->starts.push_back(period_ms);
    state_->period = period_ms;
  }
  void Stop() override {
    ++state_->stops;
    state_->period = 0;
  }
  // Reports 7 while running and 0 while stopped, so GetTimerId can be checked in both states.
  int Id() const override { return state_->period != 0 ? 7 : 0; }

 private:
  FakeTimerState* state_;
};

// Each call stores the new tick callback in the shared state and returns a FakeTimer on that same
// state.
EasingTimerFactory FakeFactory(FakeTimerState* state) {
  return [state](std::function<void()> on_tick) {
    state->on_tick = std::move(on_tick);
    return std::make_unique<FakeTimer>(state);
  };
}

// Ticks the fake timer until it stops, at most `limit` times; returns the number of ticks.
int RunToEnd(FakeTimerState& state, int limit = 1000) {
  int ticks = 0;
  while (state.period != 0 && ticks < limit) {
    state.on_tick();
    ++ticks;
  }
  return ticks;
}

// Collects each step's value and percent, plus an event log in which done follows the steps, so
// tests can check both order and count.
struct Recorder {
  std::vector<double> values;
  std::vector<double> percents;
  std::vector<std::string> events;
  Easing::StepRoutine Step() {
    return [this](double value, double percent) {
      values.push_back(value);
      percents.push_back(percent);
      events.push_back("step");
    };
  }
  Easing::DoneRoutine Done() {
    return [this] { events.push_back("done"); };
  }
};

TEST(Easing, QuarticSlideTakesEighteenStepsAndLandsExactly) {
  FakeTimerState timer;
  Easing easing(FakeFactory(&timer));
  Recorder rec;
  // From -800 to 48 on curve 8, with a 10 ms period and a 180 ms duration; 180 / 10 gives the 18
  // steps expected below.
  ASSERT_TRUE(easing.Start(-800, 48, 8, rec.Step(), rec.Done(), 10, 180));
  EXPECT_EQ(easing.GetInterval(), 10);
  EXPECT_EQ(easing.GetTimerId(), 7);
  EXPECT_EQ(timer.starts, std::vector<int>{10});
  EXPECT_TRUE(rec.values.empty()) << "the first step comes one tick after Start";

  EXPECT_EQ(RunToEnd(timer), 18);
  ASSERT_EQ(rec.values.size(), 18u);
  EXPECT_EQ(rec.values.back(), 48.0);
  EXPECT_EQ(easing.GetValue(), 48.0);
  EXPECT_NEAR(rec.values.front(), EaseValue(8, 10.0 / 180, -800, 48), 1e-9);
  EXPECT_NEAR(rec.percents.front(), 100.0 * 10 / 180, 1e-9);
  EXPECT_NEAR(rec.percents.back(), 100.0, 1e-6);
  for (size_t i = 1; i < rec.values.size(); ++i) EXPECT_GT(rec.values[i], rec.values[i - 1]) << i;
  ASSERT_EQ(rec.events.size(), 19u);
  EXPECT_EQ(rec.events.back(), "done");
  EXPECT_EQ(easing.GetInterval(), 0);
  EXPECT_EQ(easing.GetTimerId(), 0);
}

TEST(Easing, TicksCountTenMillisecondsWhateverThePeriod) {
  struct Case {
    int interval;
    int duration;
    int ticks;
  };
  // Periods of 1 ms and 25 ms still give duration / 10 steps: 180 ms gives 18 and 400 ms gives 40,
  // so the step count does not follow the period.
  for (const Case& c : {Case{10, 180, 18}, Case{1, 180, 18}, Case{10, 200, 20}, Case{25, 400, 40}}) {
    FakeTimerState timer;
    Easing easing(FakeFactory(&timer));
    Recorder rec;
    ASSERT_TRUE(easing.Start(0, 100, 8, rec.Step(), {}, c.interval, c.duration));
    EXPECT_EQ(easing.GetInterval(), c.interval);
    EXPECT_EQ(RunToEnd(timer), c.ticks) << c.interval << "/" << c.duration;
  }
}

TEST(Easing, DefaultsAreCurveOneFourHundredMillisecondsTenMillisecondTicks) {
  FakeTimerState timer;
  Easing easing(FakeFactory(&timer));
  Recorder rec;
  ASSERT_TRUE(easing.Start(0, 100, kDefaultCurve, rec.Step()));
  EXPECT_EQ(easing.GetInterval(), 10);
  EXPECT_EQ(RunToEnd(timer), 40);
  // values[19] is the 20th step, 200 of 400 ms, so t = 0.5, and 0.5 squared times 100 gives 25.
  EXPECT_NEAR(rec.values[19], 25.0, 1e-9);  // t = 0.5 on the quadratic
}

TEST(Easing, RefusesAStartWhileRunningOrWithAZeroInterval) {
  FakeTimerState timer;
  Easing easing(FakeFactory(&timer));
  Recorder first;
  Recorder second;

  EXPECT_FALSE(easing.Start(0, 100, 1, first.Step(), {}, 0, 180));
  EXPECT_EQ(easing.GetInterval(), 0);
  EXPECT_TRUE(timer.starts.empty());

  ASSERT_TRUE(easing.Start(0, 100, 1, first.Step(), first.Done(), 10, 180));
  timer.on_tick();
  // Refused while the first run is active, and the first run keeps its 10 ms period and its
  // callbacks.
  EXPECT_FALSE(easing.Start(500, 900, 8, second.Step(), second.Done(), 1, 400));
  EXPECT_EQ(easing.GetInterval(), 10);
  EXPECT_EQ(RunToEnd(timer), 17);
  EXPECT_EQ(first.values.back(), 100.0);
  EXPECT_EQ(first.events.back(), "done");
  EXPECT_TRUE(second.events.empty());
}

TEST(Easing, UnknownCurveStepsAtZeroAndStillEndsOnTarget) {
  for (int curve : {0, 34}) {
    FakeTimerState timer;
    Easing easing(FakeFactory(&timer));
    Recorder rec;
    ASSERT_TRUE(easing.Start(200, 640, curve, rec.Step(), {}, 10, 100));
    RunToEnd(timer);
    // 100 ms at 10 ms per step gives 10 steps. All but the last report 0 from the unknown curve,
    // and the last still lands on the target, 640.
    ASSERT_EQ(rec.values.size(), 10u);
    for (size_t i = 0; i + 1 < rec.values.size(); ++i) EXPECT_EQ(rec.values[i], 0.0) << curve;
    EXPECT_EQ(rec.values.back(), 640.0);
  }
}

TEST(Easing, DoneRoutineMayChainTheSameAnimator) {
  FakeTimerState timer;
  Easing easing(FakeFactory(&timer));
  Recorder rec;
  bool chained = false;
  ASSERT_TRUE(easing.Start(
      0, 10, 8, rec.Step(), [&] { chained = easing.Start(10, 30, 8, rec.Step(), rec.Done(), 10, 50); }, 10,
      50));
  // Each run lasts 50 ms, or 5 ticks. The done routine restarts the animator before the loop
  // checks the period again, so RunToEnd sees one stretch of 10 ticks.
  EXPECT_EQ(RunToEnd(timer), 10);
  EXPECT_TRUE(chained);
  EXPECT_EQ(rec.values.back(), 30.0);
  EXPECT_EQ(rec.events.back(), "done");
  EXPECT_EQ(easing.GetInterval(), 0);
}

TEST(Easing, StartResetsValueAndSetIntervalOnlyActsOnChange) {
  FakeTimerState timer;
  Easing easing(FakeFactory(&timer));
  ASSERT_TRUE(easing.Start(0, 50, 1, {}, {}, 10, 20));
  RunToEnd(timer);
  EXPECT_EQ(easing.GetValue(), 50.0);
  ASSERT_TRUE(easing.Start(0, 80, 1, {}, {}, 10, 20));
  EXPECT_EQ(easing.GetValue(), 0.0);
  const size_t starts = timer.starts.size();
  // The interval is unchanged, so the timer is not restarted and starts gains no entry.
  easing.SetInterval(10);
  EXPECT_EQ(timer.starts.size(), starts);
  easing.SetInterval(0);
  EXPECT_EQ(easing.GetInterval(), 0);
  EXPECT_EQ(timer.period, 0);
}

TEST(PageAnimators, SevenIndependentAnimatorsByRole) {
  PageAnimators animators;
  Recorder rec;
  ASSERT_TRUE(animators.At(PageAnimators::kTileA1).Start(64, -400, 8, rec.Step(), {}, 10, 200));
  EXPECT_TRUE(animators.At(PageAnimators::kTileA1).IsRunning());
  // Roles are numbered 1 to kCount; starting kTileA1 must leave every other role idle.
  for (int i = 1; i <= PageAnimators::kCount; ++i) {
    if (i != PageAnimators::kTileA1) {
      EXPECT_FALSE(animators.At(i).IsRunning()) << i;
    }
  }
  // Role names may share an animator: these two must resolve to one object, so starting one role's
  // animation also occupies the other.
  EXPECT_EQ(&animators.At(PageAnimators::kSlideSecondStage), &animators.At(PageAnimators::kTileA3));
  EXPECT_NE(&animators.At(PageAnimators::kSlideFirstStage), &animators.At(PageAnimators::kAppStore));
}

}  // namespace
}  // namespace bw::core
