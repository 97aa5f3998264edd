// bridgewick-cli as a process: what it ends when it is asked to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::cli {
namespace {

using testing::FakeToolFolder;
using testing::ReadyPipe;

// Starts program with argv (argv[0] first) and one more environment variable; -1 when it cannot start.
pid_t Spawn(const std::string& program, std::vector<std::string> argv, const std::string& extra_env) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> env_text = {extra_env};
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), env.data()) == 0 ? pid : -1;
}

bool Running(pid_t pid) { return ::kill(pid, 0) == 0; }

// Waits for the child to end up to limit; its wait status, or nothing when it is still running.
std::optional<int> WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

// A termination request while "adb devices" hangs (ignoring SIGTERM): the CLI ends that call, reports a
// failure and exits; a process named adb that another program started keeps running.
TEST(CliProcess, ATerminationRequestEndsItsOwnToolsOnly) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  ReadyPipe ready(tools.RunDir() + "/devices-ready");
  ASSERT_TRUE(ready.ok());
  tools.On("adb", {"devices"}).IgnoresTerm().WritesFile(ready.path(), "{pid}").Holds();
  testing::TempDir other(false);
  ASSERT_EQ(::symlink("/bin/sleep", other.File("adb").c_str()), 0);
  const pid_t foreign = Spawn(other.File("adb"), {"adb", "600"}, "BW_TEST=1");
  ASSERT_GT(foreign, 0);

  const pid_t cli =
      Spawn(BW_CLI_PROGRAM, {"bridgewick-cli", "devices"}, "BRIDGEWICK_RUN_DIR=" + tools.RunDir());
  ASSERT_GT(cli, 0);
  const long hung = std::stol("0" + ready.Wait());
  ASSERT_GT(hung, 0);
  ASSERT_EQ(::kill(cli, SIGTERM), 0);
  const std::optional<int> status = WaitFor(cli, std::chrono::seconds(60));
  const bool hung_left = Running(static_cast<pid_t>(hung));
  tools.Release();  // a CLI that left its call behind must not leave it running after the test
  if (!status) {
    ::kill(cli, SIGKILL);
    ::waitpid(cli, nullptr, 0);
  }
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), kExitFailed);
  EXPECT_FALSE(hung_left);
  EXPECT_EQ(::waitpid(foreign, nullptr, WNOHANG), 0);
  ::kill(foreign, SIGKILL);
  ::waitpid(foreign, nullptr, 0);
}

}  // namespace
}  // namespace bw::cli
