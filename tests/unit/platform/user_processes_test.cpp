#include "platform/user_processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bw::platform {
namespace {

TEST(SelectProcesses, OnlyTheUsersToolsAndNeverOurselves) {
  const std::vector<ProcessInfo> all = {
      {10, 1000, "adb", "/opt/tools/ADB/adb"},
      {11, 1000, "adb", "adb"},        // started by name from PATH
      {12, 0, "adb", "/usr/bin/adb"},  // another user's
      {13, 1000, "fastboot", "/usr/lib/android-sdk/platform-tools/fastboot"},
      {14, 1000, "adbd-helper", "/usr/bin/adbd-helper"},  // a longer name is another program
      {15, 1000, "bridgewick", "/opt/bw/bridgewick"},
      {16, 1000, "adb", ""},  // a zombie has no command line: its recorded name counts
      {17, 1000, "bash", "C:\\tools\\adb"},
      {20, 1000, "adb", "/opt/tools/ADB/adb"},  // ourselves
  };
  EXPECT_EQ(SelectProcesses(all, 1000, 20, {"adb", "fastboot"}), (std::vector<long>{10, 11, 13, 16, 17}));
  EXPECT_TRUE(SelectProcesses(all, 1000, 20, {}).empty());
}

TEST(CurrentUserProcessesNamed, FindsAChildWeStartedAndEndsItById) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The child execs asynchronously; look until its command line reads "sleep".
  std::vector<long> found;
  for (int i = 0; i < 200 && found.empty(); ++i) {
    for (long pid : CurrentUserProcessesNamed({"sleep"})) {
      if (pid == child) found.push_back(pid);
    }
    if (found.empty()) ::usleep(5000);
  }
  ASSERT_EQ(found, std::vector<long>{child});
  EXPECT_TRUE(EndProcess(child));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(EndProcess(0));
}

}  // namespace
}  // namespace bw::platform
