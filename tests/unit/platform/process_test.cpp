#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bw::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Only a broken child or a broken wait takes this long; every test ends far sooner.
constexpr auto kBrokenLimit = 30s;

ProcessRequest Sh(const std::string& script) { return ProcessRequest{"/bin/sh", {"-c", script}, {}, {}}; }

// Reads the child's output until it holds `marker`, so the test knows the script got that far.
std::string ReadUntil(ChildProcess& child, const std::string& marker) {
  std::string output;
  const auto limit = std::chrono::steady_clock::now() + kBrokenLimit;
  while (output.find(marker) == std::string::npos && std::chrono::steady_clock::now() < limit) {
    child.WaitForEvent(1s);
    if (child.Read(&output, 4096) == ReadStatus::kClosed) break;
  }
  return output;
}

// Waits for the child's end and reaps it.
std::optional<ProcessExit> WaitForExit(ChildProcess& child) {
  const auto limit = std::chrono::steady_clock::now() + kBrokenLimit;
  std::string ignored;
  while (std::chrono::steady_clock::now() < limit) {
    if (auto exit = child.PollExit()) return exit;
    child.WaitForEvent(1s);
    child.Read(&ignored, 4096);
  }
  return std::nullopt;
}

TEST(WakeEvent, RaiseWakesAWaiterOnAnotherThreadAndStaysUntilLowered) {
  WakeEvent quiet;
  WakeEvent raised;
  EXPECT_FALSE(WakeEvent::WaitForAny({&quiet, &raised}, 0ms));
  EXPECT_FALSE(WakeEvent::WaitForAny({&quiet, &raised}, 20ms));

  std::thread raiser([&] { raised.Raise(); });
  EXPECT_TRUE(WakeEvent::WaitForAny({&quiet, &raised}, kBrokenLimit));
  raiser.join();
  EXPECT_TRUE(raised.raised());
  EXPECT_TRUE(WakeEvent::WaitForAny({&raised}, 0ms));  // still up

  raised.Raise();  // a second raise needs no second lower
  raised.Lower();
  EXPECT_FALSE(raised.raised());
  EXPECT_FALSE(WakeEvent::WaitForAny({&quiet, &raised}, 0ms));
}

TEST(ChildProcess, WaitForEventWakesForTheEventWhileTheChildIsSilent) {
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(Sh("exec sleep 30"), &error)) << error;
  WakeEvent cancel;
  std::thread canceller([&] { cancel.Raise(); });
  const auto start = std::chrono::steady_clock::now();
  child.WaitForEvent(-1ms, &cancel);  // without the event only the child's end (in 30 s) could wake it
  EXPECT_LT(std::chrono::steady_clock::now() - start, 25s);
  canceller.join();
  child.WaitForEvent(-1ms, &cancel);  // already raised: returns at once
  EXPECT_FALSE(child.PollExit().has_value());
  const ProcessExit exit = child.Terminate(300ms);
  EXPECT_TRUE(exit.signalled);
  EXPECT_EQ(exit.code, SIGTERM);
  EXPECT_FALSE(exit.ended_by_close);
}

// A child is listed while it runs; one that has ended is not, even before its owner reaps it.
TEST(RunningChildren, ListsAChildOnlyWhileItRuns) {
  ChildProcess running, ended;
  std::string error;
  ASSERT_TRUE(running.Start(Sh("echo up; exec sleep 30"), &error)) << error;
  ASSERT_TRUE(ended.Start(Sh("echo done"), &error)) << error;
  ASSERT_THAT(ReadUntil(running, "up"), HasSubstr("up"));
  ReadUntil(ended, "never");         // returns once the pipe is closed
  ended.WaitForEvent(kBrokenLimit);  // then only the child's end wakes it; it stays unreaped
  EXPECT_THAT(RunningChildren(), ::testing::Contains(running.pid()));
  EXPECT_THAT(RunningChildren(), ::testing::Not(::testing::Contains(ended.pid())));
  const long pid = running.pid();
  running.Terminate(300ms);
  EXPECT_THAT(RunningChildren(), ::testing::Not(::testing::Contains(pid)));
  EXPECT_TRUE(WaitForExit(ended).has_value());
}

class EndAllChildrenTest : public ::testing::Test {
 protected:
  void TearDown() override { AllowChildrenAgainForTesting(); }
};

TEST_F(EndAllChildrenTest, EndsEveryRunningChildAndRefusesNewOnes) {
  const struct {
    const char* name;
    const char* script;
    bool signalled;
    int code;
    bool ended_by_close;
  } cases[] = {
      {"ends on SIGTERM", "printf ready; exec sleep 30", true, SIGTERM, true},
      {"ignores SIGTERM", "trap '' TERM; printf ready; exec sleep 30", true, SIGKILL, true},
      {"ended by itself before", "printf ready; exit 3", false, 3, false},
  };
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    children.push_back(std::make_unique<ChildProcess>());
    std::string error;
    ASSERT_TRUE(children.back()->Start(Sh(c.script), &error)) << error;
    ASSERT_THAT(ReadUntil(*children.back(), "ready"), HasSubstr("ready"));
  }
  // The last one has ended but is not reaped yet: the close must leave it alone.
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(children.back()->pid()), &info, WEXITED | WNOWAIT), 0);

  const auto start = std::chrono::steady_clock::now();
  EndAllChildren(300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);  // about the grace, far below this
  EXPECT_TRUE(ChildrenRefused());

  for (size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::optional<ProcessExit> exit = WaitForExit(*children[i]);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->signalled, cases[i].signalled);
    EXPECT_EQ(exit->code, cases[i].code);
    EXPECT_EQ(exit->ended_by_close, cases[i].ended_by_close);
  }

  ChildProcess refused;
  std::string error;
  EXPECT_FALSE(refused.Start(Sh("true"), &error));
  EXPECT_THAT(error, HasSubstr("closing"));
  EXPECT_EQ(refused.pid(), -1);

  AllowChildrenAgainForTesting();
  EXPECT_FALSE(ChildrenRefused());
  ChildProcess again;
  ASSERT_TRUE(again.Start(Sh("exit 4"), &error)) << error;
  const std::optional<ProcessExit> exit = WaitForExit(again);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->code, 4);
  EXPECT_FALSE(exit->ended_by_close);
}

}  // namespace
}  // namespace bw::platform
