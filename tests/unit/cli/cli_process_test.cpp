// bridgewick-cli as a process: what it ends when it is asked to end.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::cli {
namespace {

using testing::FakeToolFolder;
using testing::ReadyPipe;

// Starts program with argv (argv[0] first) and more environment variables, which come first; -1 when it
// cannot start.
pid_t Spawn(const std::string& program, std::vector<std::string> argv, std::vector<std::string> extra_env) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<std::string> env_text = std::move(extra_env);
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
  const pid_t foreign = Spawn(other.File("adb"), {"adb", "600"}, {"BW_TEST=1"});
  ASSERT_GT(foreign, 0);

  const pid_t cli =
      Spawn(BW_CLI_PROGRAM, {"bridgewick-cli", "devices"}, {"BRIDGEWICK_RUN_DIR=" + tools.RunDir()});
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

namespace bw::cli {
namespace {

// Names of what a folder holds, recursively; empty for an empty folder.
std::vector<std::string> Contents(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    names.push_back(entry.path().string());
  }
  return names;
}

// Asking for help or the version makes no folder, no settings file and no tool links anywhere.
TEST(CliProcess, HelpAndVersionCreateNoFiles) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {"help", "devices"}, {"install", "--help"}}) {
    SCOPED_TRACE(args.front());
    testing::TempDir run_dir(false);
    testing::TempDir home(false);
    std::vector<std::string> argv = {"bridgewick-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t cli =
        Spawn(BW_CLI_PROGRAM, argv,
              {"BRIDGEWICK_RUN_DIR=" + run_dir.path(), "HOME=" + home.path(),
               "XDG_DATA_HOME=" + home.path() + "/data", "XDG_CONFIG_HOME=" + home.path() + "/config",
               "XDG_CACHE_HOME=" + home.path() + "/cache", "TMPDIR=" + home.path()});
    ASSERT_GT(cli, 0);
    const std::optional<int> status = WaitFor(cli, std::chrono::seconds(60));
    if (!status) {
      ::kill(cli, SIGKILL);
      ::waitpid(cli, nullptr, 0);
    }
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), kExitOk);
    EXPECT_EQ(Contents(run_dir.path()), std::vector<std::string>{});
    EXPECT_EQ(Contents(home.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace bw::cli
