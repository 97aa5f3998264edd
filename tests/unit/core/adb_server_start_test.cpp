/*
 * Tests how adb servers started by the program's own adb runs are noted and later ended.
 * ParseAdbServerStart reads adb's start messages into a port. Runs through ProcessCommandRunner or
 * StoppableProcess record an (adb path, port) note, listed by AdbServersStartedHere. After
 * ShutdownAllRuns, EndAdbServersStartedHere sends "-P port kill-server" for the notes of the given
 * tool folder and for those another copy handed over through a shared file, each through the adb
 * that started it. The fixture forgets all notes before and after each test, so notes do not carry
 * between tests.
 */
#include "core/adb_server_start.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/command_runner.h"
#include "core/files.h"
#include "core/run_control.h"
#include "core/stoppable_process.h"
#include "fixtures/loopback_port.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

using namespace std::chrono_literals;
using testing::Args;
using testing::FakeToolFolder;

// Pairs a label for failure messages with captured adb output and the port expected from it, or
// nullopt.
struct StartCase {
  const char* name;
  std::string output;
  std::optional<int> port;
};

TEST(ParseAdbServerStart, ReportsThePortOfASuccessfulStartOnly) {
  const std::string now = "* daemon not running; starting now at tcp:5037\n";
  const std::string ok = "* daemon started successfully\n";
  // A port comes back only when a start line and the success line both appear, whatever the line
  // ends ("\r\r\n" included). A host before the port is allowed ("localhost:5038" gives 5038). A
  // port of 70000, a start line without a TCP port, a success line alone, an already-running
  // server and empty output all give nullopt.
  const std::vector<StartCase> cases = {
      {"adb 29", now + ok + "List of devices attached\n\n", 5037},
      {"Windows line ends",
       "* daemon not running; starting now at tcp:5037\r\n* daemon started successfully\r\n", 5037},
      {"old shell line ends",
       "* daemon not running; starting now at tcp:5037\r\r\n* daemon started successfully", 5037},
      {"another port", "* daemon not running; starting now at tcp:15037\n" + ok, 15037},
      {"socket address with a host", "* daemon not running; starting now at tcp:localhost:5038\n" + ok, 5038},
      {"older wording",
       "* daemon not running. starting it now on port 5037 *\n* daemon started successfully *\n", 5037},
      {"start failed",
       now + "ADB server didn't ACK\nFull server startup log: /tmp/adb.1000.log\n* failed to start daemon\n"
             "error: cannot connect to daemon\n",
       std::nullopt},
      {"success without a start line", ok, std::nullopt},
      {"server already running", "List of devices attached\nX1\tdevice\n\n", std::nullopt},
      {"port out of range", "* daemon not running; starting now at tcp:70000\n" + ok, std::nullopt},
      {"no port", "* daemon not running; starting now at localfilesystem:/tmp/adb\n" + ok, std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const StartCase& c : cases) EXPECT_EQ(ParseAdbServerStart(c.output), c.port) << c.name;
}

class AdbServerStartTest : public ::testing::Test {
 protected:
  // Forgets the notes so servers noted by an earlier test are not counted here.
  void SetUp() override {
    ASSERT_TRUE(tools_.ok());
    ForgetAdbServersStartedForTesting();
  }
  // Resets the run shutdown state so later tests can start commands again, then clears the notes
  // this test made.
  void TearDown() override {
    ResetRunsForTesting();
    ForgetAdbServersStartedForTesting();
  }

  // Matches on the last argument only, so both "kill-server" and "-P 15037 kill-server" are
  // caught.
  std::vector<Args> KillServerCalls(const FakeToolFolder& tools) const {
    std::vector<Args> calls;
    for (const Args& call : tools.CallsOf("adb")) {
      if (!call.empty() && call.back() == "kill-server") calls.push_back(call);
    }
    return calls;
  }

  ProcessCommandRunner runner_;
  FakeToolFolder tools_;
};

TEST_F(AdbServerStartTest, ARunOfAdbThatStartedTheServerIsNotedOnce) {
  // The adb fake answers devices with a simulated daemon start. The fastboot fake prints the same
  // kind of start text on stderr.
  tools_.On("adb", {"devices"}).Prints("List of devices attached\n\n").WithDaemonStart();
  tools_.On("fastboot", {"devices"})
      .PrintsToStderr(
          "* daemon not running; starting now at tcp:6000\n"
          "* daemon started successfully\n");
  // "version" has no start rule, and fastboot's output holds start text but does not come from
  // adb. Neither leaves a note.
  runner_.Run(Command{tools_.ToolDir() + "adb", {"version"}, {}});
  EXPECT_TRUE(AdbServersStartedHere().empty());
  runner_.Run(Command{tools_.ToolDir() + "fastboot", {"devices"}, {}});
  EXPECT_TRUE(AdbServersStartedHere().empty());
  runner_.Run(Command{tools_.ToolDir() + "adb", {"devices"}, {}});
  runner_.Run(Command{tools_.ToolDir() + "adb", {"devices"}, {}});
  // Two devices runs still give a single note for port 5037.
  EXPECT_EQ(AdbServersStartedHere(), (std::vector<StartedAdbServer>{{tools_.ToolDir() + "adb", 5037}}));
}

// The watcher's run never ends by itself: the start is noted while it runs.
TEST_F(AdbServerStartTest, AHeldWatcherNotesTheStartWhileItRuns) {
  tools_.On("adb", {"track-devices"}).WithDaemonStart().Prints("0000").Holds();
  StoppableProcess watcher;
  std::promise<void> framed;
  // The watcher runs on its own thread, because Run blocks until Stop.
  auto run = std::async(std::launch::async, [&] {
    std::string seen;
    return watcher.Run(Command{tools_.ToolDir() + "adb", {"track-devices"}, {}}, [&](std::string_view chunk) {
      // Chunks are gathered only until "0000" is seen, and the promise is then set once. A second
      // set_value would throw std::future_error.
      if (seen.find("0000") == std::string::npos) {
        seen += chunk;
        if (seen.find("0000") != std::string::npos) framed.set_value();
      }
      // Returning false keeps the process running.
      return false;
    });
  });
  // Waiting for the framed output means the note is checked while the watcher is still running,
  // before Stop.
  ASSERT_EQ(framed.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_EQ(AdbServersStartedHere(), (std::vector<StartedAdbServer>{{tools_.ToolDir() + "adb", 5037}}));
  watcher.Stop();
  EXPECT_EQ(run.get().end, RunEnd::kStopped);
}

// After the program's runs are shut down, only our own tool folder's adb is asked, on the port it started.
TEST_F(AdbServerStartTest, TheCloseEndsOnlyTheServersOurAdbStarted) {
  FakeToolFolder other(false);
  ASSERT_TRUE(other.ok());
  tools_.On("adb", {"devices"})
      .PrintsToStderr(
          "* daemon not running; starting now at tcp:15037\n"
          "* daemon started successfully\n");
  other.On("adb", {"devices"}).WithDaemonStart();
  runner_.Run(Command{tools_.ToolDir() + "adb", {"devices"}, {}});
  runner_.Run(Command{other.ToolDir() + "adb", {"devices"}, {}});
  // Both servers are noted, though only one came from this test's own tool folder.
  ASSERT_EQ(AdbServersStartedHere().size(), size_t{2});

  ShutdownAllRuns(100ms);
  // The return value counts the servers asked to end: here 1, through tools_ only.
  EXPECT_EQ(EndAdbServersStartedHere(runner_, tools_.ToolDir(), 5s), 1);
  EXPECT_EQ(KillServerCalls(tools_), (std::vector<Args>{{"-P", "15037", "kill-server"}}));
  EXPECT_TRUE(KillServerCalls(other).empty());
  // Every note is used up: a second close asks nobody.
  EXPECT_TRUE(AdbServersStartedHere().empty());
  // The notes were used up by the first close, so a second close returns 0 and adds no call.
  EXPECT_EQ(EndAdbServersStartedHere(runner_, tools_.ToolDir(), 5s), 0);
  EXPECT_EQ(KillServerCalls(tools_).size(), size_t{1});
}

// Two copies of the program share the servers: the copy that closes first while the other runs ends none,
// and the last one ends its own and the first one's.
TEST_F(AdbServerStartTest, ACopyClosingWhileAnotherRunsHandsItsServersToTheLast) {
  testing::TempDir runtime(false);
  const std::string hand_over = runtime.File("adb-servers");
  bool others_running = true;
  // The callback tells whether other copies are running. The test flips others_running to play
  // first one copy and then the other.
  ShareAdbServersStartedHere({hand_over, [&others_running] { return others_running; }});
  tools_.On("adb", {"devices"})
      .PrintsToStderr("* daemon not running; starting now at tcp:15037\n* daemon started successfully\n");
  runner_.Run(Command{tools_.ToolDir() + "adb", {"devices"}, {}});
  ShutdownAllRuns(100ms);
  // While another copy runs, nothing is ended, and the note for port 15037 is written to the
  // hand-over file instead.
  EXPECT_EQ(EndAdbServersStartedHere(runner_, tools_.ToolDir(), 5s), 0);
  EXPECT_TRUE(KillServerCalls(tools_).empty());
  std::string handed;
  ASSERT_TRUE(ReadFileBytes(hand_over, &handed));
  EXPECT_EQ(ParseHandedOverAdbServers(handed),
            (std::vector<StartedAdbServer>{{tools_.ToolDir() + "adb", 15037}}))
      << handed;
  // Clears the shutdown so this same process can act as the second copy.
  ResetRunsForTesting();

  // The other copy, from another tool folder, started a server of its own and is the last to close.
  FakeToolFolder last(false);
  ASSERT_TRUE(last.ok());
  last.On("adb", {"devices"})
      .PrintsToStderr("* daemon not running; starting now at tcp:15038\n* daemon started successfully\n");
  runner_.Run(Command{last.ToolDir() + "adb", {"devices"}, {}});
  // With no other copy left, the close ends its own server (15038) and the handed one (15037). The
  // count is 2, and the file is removed afterwards.
  others_running = false;
  ShutdownAllRuns(100ms);
  EXPECT_EQ(EndAdbServersStartedHere(runner_, last.ToolDir(), 5s), 2);
  EXPECT_EQ(KillServerCalls(last), (std::vector<Args>{{"-P", "15038", "kill-server"}}));
  EXPECT_EQ(KillServerCalls(tools_), (std::vector<Args>{{"-P", "15037", "kill-server"}}));
  EXPECT_FALSE(std::filesystem::exists(hand_over));
}

TEST(ParseHandedOverAdbServers, KeepsOnlyAPortAndAnAbsoluteAdb) {
  // Only "port TAB absolute path" lines ending in adb are kept. CRLF is accepted and the exact
  // duplicate is dropped. Ports 70000 and 0, the relative path, /usr/bin/rm, a space instead of a
  // tab and a non-numeric port are all skipped. The last line counts without a newline.
  EXPECT_EQ(ParseHandedOverAdbServers("5037\t/opt/bw/ADB/adb\r\n"
                                      "5037\t/opt/bw/ADB/adb\n"  // once
                                      "70000\t/opt/bw/ADB/adb\n"
                                      "0\t/opt/bw/ADB/adb\n"
                                      "5038\tADB/adb\n"
                                      "5039\t/usr/bin/rm\n"
                                      "5040 /usr/bin/adb\n"
                                      "x\t/usr/bin/adb\n"
                                      "5041\t/usr/bin/adb"),
            (std::vector<StartedAdbServer>{{"/opt/bw/ADB/adb", 5037}, {"/usr/bin/adb", 5041}}));
}

TEST_F(AdbServerStartTest, NoStartNoKillServer) {
  // No start message is seen on this run, so the close has nothing to end.
  runner_.Run(Command{tools_.ToolDir() + "adb", {"devices"}, {}});
  ShutdownAllRuns(100ms);
  EXPECT_EQ(EndAdbServersStartedHere(runner_, tools_.ToolDir(), 5s), 0);
  EXPECT_TRUE(KillServerCalls(tools_).empty());
}

// A server that hangs on kill-server does not hold the close: its call is ended at the deadline.
TEST_F(AdbServerStartTest, AHungKillServerIsCutShort) {
  tools_.On("adb", {"devices"}).WithDaemonStart();
  // This kill-server call ignores SIGTERM and never returns by itself, so it must be cut off at
  // the 200 ms deadline.
  tools_.On("adb", {"-P", "5037", "kill-server"}).IgnoresTerm().Holds();
  runner_.Run(Command{tools_.ToolDir() + "adb", {"devices"}, {}});
  ShutdownAllRuns(100ms);
  auto close = std::async(std::launch::async,
                          [&] { return EndAdbServersStartedHere(runner_, tools_.ToolDir(), 200ms); });
  const bool returned = close.wait_for(60s) == std::future_status::ready;
  if (!returned) tools_.Release();
  ASSERT_TRUE(returned);
  // The server still counts as ended even though its call was cut short.
  EXPECT_EQ(close.get(), 1);
  EXPECT_EQ(KillServerCalls(tools_).size(), size_t{1});
}

// Runs the real adb outside every runner of ours, as another program would, and waits for it.
void RunAdbElsewhere(std::vector<std::string> args) {
  // posix_spawn is called directly, bypassing every runner of ours, so nothing is noted. If
  // spawning fails, nothing is waited for.
  args.insert(args.begin(), "adb");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/usr/bin/adb", nullptr, nullptr, argv.data(), environ) == 0)
    waitpid(pid, nullptr, 0);
}

// The real adb, each server on a private loopback port: one started by our call, one started before by
// another program. The close ends ours only.
TEST_F(AdbServerStartTest, RealAdbOnlyOurServerIsEnded) {
  if (!std::filesystem::exists("/usr/bin/adb")) GTEST_SKIP() << "adb is not installed";
  struct TheirServer {
    // The port is chosen when the struct is built. The constructor starts the server and the
    // destructor kills it, even when an assertion ends the test early.
    int port = testing::FreeLoopbackPort();
    TheirServer() { RunAdbElsewhere({"-P", std::to_string(port), "start-server"}); }
    ~TheirServer() { RunAdbElsewhere({"-P", std::to_string(port), "kill-server"}); }
  } their_server;
  const int theirs = their_server.port;
  ASSERT_TRUE(testing::LoopbackPortListening(theirs));
  // Chosen only after their server listens, so the two ports differ.
  const int ours = testing::FreeLoopbackPort();  // theirs is taken by now

  // Our calls: one that finds their server running, one that has to start a server.
  runner_.Run(Command{"/usr/bin/adb", {"-P", std::to_string(theirs), "devices"}, {}});
  const CommandResult started =
      runner_.Run(Command{"/usr/bin/adb", {"-P", std::to_string(ours), "devices"}, {}});
  EXPECT_EQ(AdbServersStartedHere(), (std::vector<StartedAdbServer>{{"/usr/bin/adb", ours}}))
      << started.output;
  EXPECT_TRUE(testing::LoopbackPortListening(ours));

  ShutdownAllRuns(100ms);
  EXPECT_EQ(EndAdbServersStartedHere(runner_, "/usr/bin/", 5s), 1);
  // Polls up to 1500 × 20 ms, which is 30 s, for our port to close. The kill can return before the
  // server releases the port.
  for (int i = 0; i < 1500 && testing::LoopbackPortListening(ours); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(testing::LoopbackPortListening(ours));
  EXPECT_TRUE(testing::LoopbackPortListening(theirs));
}

}  // namespace
}  // namespace bw::core
