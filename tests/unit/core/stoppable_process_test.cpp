#include "core/stoppable_process.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

namespace bw::core {
namespace {

const Command kTalksThenWaits{"/bin/sh", {"-c", "printf first; exec sleep 30"}, {}};

TEST(StoppableProcess, StopFromAnotherThreadEndsTheRunningChild) {
  StoppableProcess process;
  std::promise<std::string> first_chunk;
  CommandResult result;
  std::thread runner([&] {
    bool told = false;
    result = process.Run(kTalksThenWaits, [&](std::string_view chunk) {
      if (!told) first_chunk.set_value(std::string(chunk));
      told = true;
      return false;
    });
  });
  auto chunk = first_chunk.get_future();
  ASSERT_EQ(chunk.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(chunk.get(), "first");
  process.Stop();
  runner.join();  // would hang for 30 s if Stop did not reach the child
  EXPECT_EQ(result.end, RunEnd::kStopped);
  EXPECT_TRUE(process.stopped());
}

TEST(StoppableProcess, StopBeforeRunStartsNothing) {
  StoppableProcess process;
  process.Stop();
  bool called = false;
  const CommandResult result = process.Run(kTalksThenWaits, [&](std::string_view) { return called = true; });
  EXPECT_EQ(result.end, RunEnd::kStopped);
  EXPECT_FALSE(called);
}

TEST(StoppableProcess, ObserverCanEndTheChildAndAnEndedChildReportsItsStatus) {
  StoppableProcess process;
  EXPECT_EQ(process.Run(kTalksThenWaits, [](std::string_view) { return true; }).end, RunEnd::kStopped);

  const CommandResult exited = process.Run(Command{"/bin/sh", {"-c", "printf x; exit 3"}, {}}, {});
  EXPECT_EQ(exited.end, RunEnd::kExited);
  EXPECT_EQ(exited.exit_status, 3);

  const CommandResult missing = process.Run(Command{"/nonexistent/adb", {"track-devices"}, {}}, {});
  EXPECT_EQ(missing.end, RunEnd::kCouldNotStart);
  EXPECT_FALSE(missing.error.empty());
}

TEST(StoppableProcess, WaitForStopEndsEarlyOnlyWhenStopped) {
  StoppableProcess process;
  EXPECT_FALSE(process.WaitForStop(std::chrono::milliseconds(20)));
  std::thread stopper([&] { process.Stop(); });
  EXPECT_TRUE(process.WaitForStop(std::chrono::seconds(30)));  // returns long before the limit
  stopper.join();
}

}  // namespace
}  // namespace bw::core
