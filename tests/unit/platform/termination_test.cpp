#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace bw::platform {
namespace {

TEST(OnTerminationRequest, SigtermCallsTheCallbackOnceInsteadOfEnding) {
  std::mutex mutex;
  std::condition_variable called;
  int calls = 0;
  ASSERT_TRUE(OnTerminationRequest([&] {
    std::lock_guard lock(mutex);
    ++calls;
    called.notify_all();
  }));
  EXPECT_FALSE(OnTerminationRequest([] {}));  // once per process

  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  std::unique_lock lock(mutex);
  ASSERT_TRUE(called.wait_for(lock, std::chrono::seconds(10), [&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);

  // After the first request the default disposition is back: a second request would end the process.
  struct sigaction current {};
  sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace bw::platform
