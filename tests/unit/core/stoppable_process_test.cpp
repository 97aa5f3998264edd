/*
 * Tests StoppableProcess against a fake adb whose behaviour each test scripts: a stop from another
 * thread, a program-wide shutdown through ShutdownAllRuns, refusing to start after either, an end
 * requested by the observer, and plain exit reporting. Held children signal readiness through a
 * ReadyPipe, so stop requests arrive only after the child has set up its SIGTERM handling.
 * Shutdown state is global, so every test that triggers it calls ResetRunsForTesting before the
 * next case or test.
 */
#include "core/stoppable_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "core/run_control.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

using namespace std::chrono_literals;
using testing::FakeToolFolder;
using testing::ReadyPipe;

class StoppableProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tools_.ok()); }
  // Clears any shutdown left behind; otherwise every later Run would return at once as cancelled.
  void TearDown() override { ResetRunsForTesting(); }

  Command TrackDevices() const { return Command{tools_.ToolDir() + "adb", {"track-devices"}, {}}; }

  // track-devices prints its first frame, says it is ready (its SIGTERM handling in force), then stays.
  void HoldTracking(const ReadyPipe& ready, bool ignores_term) {
    testing::ToolRule rule = tools_.On("adb", {"track-devices"});
    if (ignores_term) rule.IgnoresTerm();
    // The ready file is written after the first frame is printed, so once Wait returns the frame
    // has been sent and the signal handling is in place.
    rule.Prints("0000").WritesFile(ready.path(), "ready").Holds();
  }

  // Runs the process on a thread of its own, collecting what the observer saw.
  std::future<CommandResult> RunInBackground(StoppableProcess& process, std::string* seen) {
    // The future from std::async blocks in its destructor until the run ends, and callers declare
    // it after the process it references, so it is joined before the process is destroyed.
    return std::async(std::launch::async, [this, &process, seen] {
      return process.Run(TrackDevices(), [seen](std::string_view chunk) {
        *seen += chunk;
        // Returning false keeps the child running; a true return asks for it to be ended, as the
        // observer test shows.
        return false;
      });
    });
  }

  // Waits for a background run up to the limit; when it is late (the test has failed) ends the fakes so the
  // run can still return.
  bool ReturnsBy(std::future<CommandResult>& run, std::chrono::steady_clock::time_point limit) {
    // Past the limit, releasing the fakes and shutting all runs down lets the run return, so the
    // future's blocking destructor cannot hang the test.
    if (run.wait_until(limit) == std::future_status::ready) return true;
    tools_.Release();
    ShutdownAllRuns(100ms);
    return false;
  }

  FakeToolFolder tools_;
};

struct HeldCase {
  const char* name;
  bool ignores_term;
  int ending_signal;
};
// A child that honours SIGTERM is expected to end by it; one that ignores it must be ended by
// SIGKILL.
constexpr HeldCase kHeldCases[] = {{"ends on SIGTERM", false, SIGTERM}, {"ignores SIGTERM", true, SIGKILL}};

TEST_F(StoppableProcessTest, StopFromAnotherThreadEndsTheRunningChild) {
  for (const HeldCase& c : kHeldCases) {
    SCOPED_TRACE(c.name);
    ReadyPipe ready(tools_.RunDir() + "/ready");
    ASSERT_TRUE(ready.ok());
    HoldTracking(ready, c.ignores_term);
    StoppableProcess process;
    std::string seen;
    auto run = RunInBackground(process, &seen);
    // Stop is called only after the child reports ready, so the ignoring case really tests the
    // escalation to SIGKILL.
    ASSERT_EQ(ready.Wait(), "ready");
    process.Stop();
    ASSERT_TRUE(ReturnsBy(run, std::chrono::steady_clock::now() + 3s));
    const CommandResult result = run.get();
    EXPECT_EQ(result.end, RunEnd::kStopped);
    EXPECT_EQ(result.signal_number, c.ending_signal);
    EXPECT_EQ(seen, "0000");
    EXPECT_TRUE(process.stopped());
  }
}

TEST_F(StoppableProcessTest, ShutdownEndsTheChildAndWakesAPause) {
  for (const HeldCase& c : kHeldCases) {
    SCOPED_TRACE(c.name);
    ReadyPipe ready(tools_.RunDir() + "/ready");
    ASSERT_TRUE(ready.ok());
    HoldTracking(ready, c.ignores_term);
    StoppableProcess process;
    StoppableProcess pausing;
    std::string seen;
    auto run = RunInBackground(process, &seen);
    // A second, idle process waiting for a stop must also be woken by the shutdown.
    auto pause = std::async(std::launch::async, [&pausing] { return pausing.WaitForStop(10min); });
    ASSERT_EQ(ready.Wait(), "ready");

    // Taken before the call so that the three-second limits count from the shutdown itself.
    const auto shutdown_called = std::chrono::steady_clock::now();
    ShutdownAllRuns(400ms);
    ASSERT_TRUE(ReturnsBy(run, shutdown_called + 3s));
    const CommandResult result = run.get();
    EXPECT_EQ(result.end, RunEnd::kCancelled);
    EXPECT_EQ(result.error, "cut short: the program is closing");
    EXPECT_EQ(result.signal_number, c.ending_signal);
    ASSERT_EQ(pause.wait_until(shutdown_called + 3s), std::future_status::ready);
    EXPECT_TRUE(pause.get());
    EXPECT_TRUE(process.stopped());
    // Ends the global shutdown so the next case can start its child.
    ResetRunsForTesting();
  }
}

TEST_F(StoppableProcessTest, NothingStartsAfterStopOrShutdown) {
  const struct {
    const char* name;
    bool stop;
    RunEnd end;
  } cases[] = {{"after Stop", true, RunEnd::kStopped}, {"after the close", false, RunEnd::kCancelled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppableProcess process;
    EXPECT_FALSE(process.stopped());
    c.stop ? process.Stop() : ShutdownAllRuns();
    bool called = false;
    // The assignment yields true, so the observer would also ask to end the child if it were ever
    // called.
    const CommandResult result = process.Run(TrackDevices(), [&](std::string_view) { return called = true; });
    EXPECT_EQ(result.end, c.end);
    EXPECT_FALSE(called);
    EXPECT_TRUE(process.stopped());
    EXPECT_TRUE(process.WaitForStop(0ms));
    // No call reached the fake adb, so nothing was launched.
    EXPECT_TRUE(tools_.Calls().empty());
    ResetRunsForTesting();
  }
}

TEST_F(StoppableProcessTest, ObserverCanEndTheChildAndAnEndedChildReportsItsStatus) {
  tools_.On("adb", {"track-devices"}).Prints("0000").Holds();
  tools_.On("adb", {"version"}).Prints("x").Exits(3);
  StoppableProcess process;
  EXPECT_EQ(process.Run(TrackDevices(), [](std::string_view) { return true; }).end, RunEnd::kStopped);

  // The same object runs again after the observer ended the previous child, so an end asked by the
  // observer does not leave it stopped.
  const CommandResult exited = process.Run(Command{tools_.ToolDir() + "adb", {"version"}, {}}, {});
  EXPECT_EQ(exited.end, RunEnd::kExited);
  EXPECT_EQ(exited.exit_status, 3);

  tools_.RemoveTool("adb");
  const CommandResult missing = process.Run(TrackDevices(), {});
  // Once the tool file is gone, the result is kCouldNotStart with a non-empty error.
  EXPECT_EQ(missing.end, RunEnd::kCouldNotStart);
  EXPECT_FALSE(missing.error.empty());
}

TEST_F(StoppableProcessTest, WaitForStopEndsEarlyOnlyWhenStopped) {
  StoppableProcess process;
  // With no Stop, the wait lasts its full limit and returns false.
  EXPECT_FALSE(process.WaitForStop(20ms));
  std::thread stopper([&] { process.Stop(); });
  EXPECT_TRUE(process.WaitForStop(10min));  // returns long before the limit
  stopper.join();
}

}  // namespace
}  // namespace bw::core
