/*
 * Tests the process runner and its run control. Plain and streaming runs must capture stdout and
 * stderr as one stream and report how the child ended. They must also report why a start failed,
 * pass arguments with no shell, honour the working folder and environment rules, leak no
 * descriptors, and serve observers, the UI hook and parallel callers. The second half covers
 * cancel tokens, deadlines and ShutdownAllRuns, using fake adb tools that hold until ended. Every
 * test checks on teardown that no child is left unreaped.
 */
#include "core/command_runner.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/run_control.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

using testing::Args;
using testing::FakeToolFolder;
using ::testing::HasSubstr;
using testing::ReadyPipe;
using ::testing::StartsWith;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A child that runs `script` in /bin/sh; extra words become "$1", "$2", ...
Command Sh(const std::string& script, const std::vector<std::string>& extra = {}) {
  // "sh" fills $0, so the extra words become $1, $2 and so on. The empty string is the working
  // folder.
  Command command{"/bin/sh", {"-c", script, "sh"}, ""};
  command.args.insert(command.args.end(), extra.begin(), extra.end());
  return command;
}

std::vector<std::string> SplitAtZero(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Each piece ends at a NUL, and text after the last NUL is dropped. For example, "a\0b\0" gives
  // {"a", "b"}.
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    pieces.push_back(text.substr(start, end - start));
  }
  return pieces;
}

// Signal 0 only probes whether the process exists; ESRCH means it does not. A zombie not yet
// reaped still counts as present.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

class CommandRunnerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Clears the hook so one that captures a test's locals cannot run after the test.
    SetUiEventHook({});
    // Every child a run started has been reaped: there is nothing left to wait for.
    int status = 0;
    // With WNOHANG, -1 and ECHILD mean the process has no children at all, running or zombie.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    if (!temp_dir_.empty()) fs::remove_all(temp_dir_);
  }

  // A fresh folder whose name has a space and Chinese characters.
  const fs::path& TempDir() {
    // Created lazily, once per test. If mkdtemp fails, the path stays empty, which
    // RunsInTheGivenWorkingFolder asserts against.
    if (temp_dir_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "bw runner 工作目录 XXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) temp_dir_ = pattern;
    }
    return temp_dir_;
  }

 private:
  fs::path temp_dir_;
};

struct CaptureCase {
  const char* name;
  const char* script;
  RunEnd end;
  int exit_status;
  std::string output;
};

TEST_F(CommandRunnerTest, CapturesOutputAndHowTheChildEnded) {
  using namespace std::string_literals;
  // Inside sh -c, $$ is the shell's own pid, so "kill -KILL $$" kills the child itself.
  // exit_status is then -1 and signal_number is SIGKILL. "outerrout2" shows stderr merged into
  // stdout in write order.
  const CaptureCase cases[] = {
      {"no output", "true", RunEnd::kExited, 0, ""},
      {"both streams in order", "printf out; printf err >&2; printf 'out2\\n'", RunEnd::kExited, 0,
       "outerrout2\n"},
      {"zero bytes kept", "printf 'a\\000b\\000'", RunEnd::kExited, 0, "a\0b\0"s},
      {"exit status", "printf x; exit 7", RunEnd::kExited, 7, "x"},
      {"killed by a signal", "printf bye; kill -KILL $$", RunEnd::kKilled, -1, "bye"},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = RunCommand(Sh(c.script));
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.error, "");
    if (c.end == RunEnd::kKilled) {
      EXPECT_EQ(result.signal_number, SIGKILL);
    }
  }
}

TEST_F(CommandRunnerTest, ChildReadsNothingFromOurStandardInput) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Our stdin becomes a pipe holding "ours\n". An inheriting child's cat would echo it, so the
  // output "done\n" shows the child's standard input is not ours.
  ASSERT_EQ(::write(fds[1], "ours\n", 5), 5);
  ::close(fds[1]);
  const int saved_stdin = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  const CommandResult result = RunCommand(Sh("cat; echo done"));
  ::dup2(saved_stdin, STDIN_FILENO);
  ::close(saved_stdin);
  EXPECT_EQ(result.output, "done\n");
}

TEST_F(CommandRunnerTest, ReturnsLargeOutputWhole) {
  std::string expected;
  // Expected size: 5,888,896 digits, plus 1,000,000 newlines, plus 300,000 zero bytes, giving
  // 7,188,896 bytes.
  for (int i = 1; i <= 1000000; ++i) expected += std::to_string(i) + "\n";
  expected.append(300000, '\0');
  const CommandResult result = RunCommand(Sh("seq 1 1000000; head -c 300000 /dev/zero"));
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.output.size(), expected.size());
  // Compared with == so a failure does not print megabytes; the size check above gives the
  // readable message.
  EXPECT_TRUE(result.output == expected);
}

TEST_F(CommandRunnerTest, ReportsWhatCannotStart) {
  const fs::path not_executable = TempDir() / "tool";
  std::ofstream(not_executable) << "#!/bin/sh\necho ran\n";
  ::chmod(not_executable.c_str(), 0644);
  // The error must name the program and contain the reason text. For the missing working folder,
  // that text is the folder path itself.
  const struct {
    const char* name;
    Command command;
    std::string reason;
  } cases[] = {
      {"missing path", Command{"/nonexistent/bw-no-such-tool", {"--version"}, ""}, "文件或文件夹不存在"},
      {"missing on PATH", Command{"bw-no-such-tool-on-path", {}, ""}, "文件或文件夹不存在"},
      {"not executable", Command{not_executable.string(), {}, ""}, "没有权限"},
      {"missing working folder", Command{"/bin/true", {}, "/nonexistent/bw folder"},
       "/nonexistent/bw folder"},
      {"no program", Command{"", {}, ""}, "no program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult result = RunCommand(c.command);
    EXPECT_EQ(result.end, RunEnd::kCouldNotStart);
    EXPECT_FALSE(result.started());
    EXPECT_EQ(result.output, "");
    EXPECT_THAT(result.error, HasSubstr(c.command.program));
    EXPECT_THAT(result.error, HasSubstr(c.reason));
  }
}

TEST_F(CommandRunnerTest, PassesEveryArgumentLiterally) {
  // The list includes an empty string, "-n", a newline and glob or substitution characters. printf
  // reuses "%s\0" for each argument, so every argument comes back followed by a NUL.
  const std::vector<std::string> args = {"with space", "it's",        "\"double\"", "a;b",    "$(id)",
                                         "`id`",       "中文 参数",   "",           "*",      "-n",
                                         "two\nlines", "back\\slash", "$HOME",      "a|b&c>d"};
  // printf found on PATH, with no shell in between.
  Command command{"printf", {"%s\\0"}, ""};
  command.args.insert(command.args.end(), args.begin(), args.end());
  const CommandResult result = RunCommand(command);
  ASSERT_EQ(result.end, RunEnd::kExited) << result.error;
  EXPECT_EQ(SplitAtZero(result.output), args);
}

TEST_F(CommandRunnerTest, RunsInTheGivenWorkingFolder) {
  ASSERT_FALSE(TempDir().empty());
  Command command = Sh("pwd -P");
  command.working_dir = TempDir().string();
  const CommandResult result = RunCommand(command);
  // canonical() is used because pwd -P resolves symbolic links, which the temporary path may pass
  // through.
  EXPECT_EQ(result.output, fs::canonical(TempDir()).string() + "\n");
}

// The runner gives the child LC_ALL=C.UTF-8 and removes LANGUAGE, whatever ours hold, so tool
// messages come back untranslated. Other variables, such as the probe, pass through.
TEST_F(CommandRunnerTest, ChildSeesUntranslatedLocaleAndTheRestOfOurEnvironment) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::setenv("LANGUAGE", "de:en", 1);
  ::setenv("BW_RUNNER_PROBE", "kept", 1);
  const CommandResult result =
      RunCommand(Sh("printf '%s|%s|%s' \"$LC_ALL\" \"${LANGUAGE-unset}\" \"$BW_RUNNER_PROBE\""));
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  ::unsetenv("BW_RUNNER_PROBE");
  EXPECT_EQ(result.output, "C.UTF-8|unset|kept");
}

TEST_F(CommandRunnerTest, ChildInheritsNoOtherDescriptorOfOurs) {
  const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaky, 3);
  // The script tries to read from each descriptor number. Only 0, 1 and 2 may be open in the
  // child.
  const CommandResult result = RunCommand(
      Sh("for fd in \"$@\"; do if { true <&\"$fd\"; } 2>/dev/null; then echo \"$fd open\"; fi; done",
         {"0", "1", "2", std::to_string(leaky)}));
  ::close(leaky);
  EXPECT_EQ(result.output, "0 open\n1 open\n2 open\n");
}

// The background sleep keeps the pipe's write end open for 5 s. The run must return when sh itself
// exits, under 4 s, rather than wait for end of file.
TEST_F(CommandRunnerTest, ReturnsWhenTheChildEndsEvenIfItsBackgroundProcessKeepsThePipe) {
  const auto start = std::chrono::steady_clock::now();
  const CommandResult result = RunCommand(Sh("sleep 5 & echo $!"));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(result.end, RunEnd::kExited);
  const pid_t background = static_cast<pid_t>(std::stol(result.output));
  // The background process is still alive, so the return came from the child's exit and not from
  // the pipe closing. It is then terminated here.
  EXPECT_FALSE(ProcessGone(background));
  EXPECT_LT(elapsed, std::chrono::seconds(4));
  ::kill(background, SIGTERM);
}

TEST_F(CommandRunnerTest, StreamingHandsOverEveryChunk) {
  std::string seen;
  int calls = 0;
  const CommandResult result =
      RunCommandStreaming(Sh("for i in 1 2 3; do echo $i; sleep 0.05; done"), [&](std::string_view chunk) {
        seen += chunk;
        ++calls;
        return false;
      });
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.output, "1\n2\n3\n");
  EXPECT_EQ(seen, result.output);
  // Output may arrive merged into fewer chunks, so only at least one call is required. The chunks
  // together must equal the captured output.
  EXPECT_GE(calls, 1);
}

// Every road through the runner tells its observers of the run, with the command and how it ended; an
// observer removed hears nothing more, the others still do.
TEST_F(CommandRunnerTest, RunEndObserversHearEveryRunUntilRemoved) {
  ProcessCommandRunner runner;
  std::vector<std::pair<Command, CommandResult>> first;
  int second = 0;
  const int first_id = runner.AddRunEndObserver(
      [&first](const Command& command, const CommandResult& result) { first.emplace_back(command, result); });
  runner.AddRunEndObserver([&second](const Command&, const CommandResult&) { ++second; });
  const Command failing = Sh("echo gone; exit 3");
  runner.Run(failing);
  runner.RunStreaming(Sh("echo streamed"), [](std::string_view) { return false; });
  // A path that cannot start must still reach the observers, as kCouldNotStart.
  runner.Run(Command{TempDir().string() + "/no such tool", {}, {}});
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].first, failing);
  EXPECT_EQ(first[0].second.end, RunEnd::kExited);
  EXPECT_EQ(first[0].second.exit_status, 3);
  EXPECT_EQ(first[0].second.output, "gone\n");
  EXPECT_EQ(first[1].second.output, "streamed\n");
  EXPECT_EQ(first[2].second.end, RunEnd::kCouldNotStart);
  runner.RemoveRunEndObserver(first_id);
  runner.Run(Sh("true"));
  EXPECT_EQ(first.size(), 3u);
  // The second observer saw all four runs, 3 + 1; the removed first one stopped at 3.
  EXPECT_EQ(second, 4);
}

TEST_F(CommandRunnerTest, StoppingFromTheObserverEndsTheChild) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"ends on request", "echo $$; exec sleep 30"},
      {"ignores the request", "trap '' TERM; echo $$; exec sleep 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t child = -1;
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = RunCommandStreaming(Sh(c.script), [&](std::string_view chunk) {
      child = static_cast<pid_t>(std::stol(std::string(chunk)));
      // Returning true asks the runner to stop the child after the first chunk.
      return true;
    });
    // Far below the 30 s sleep, so the stop, not the child, ended the run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // long before sleep ends
    EXPECT_EQ(result.end, RunEnd::kStopped);
    ASSERT_GT(child, 0);
    EXPECT_EQ(result.output, std::to_string(child) + "\n");
    EXPECT_TRUE(ProcessGone(child));
  }
}

TEST_F(CommandRunnerTest, UiHookRunsOnlyOnTheInstallingThreadWhileWaiting) {
  const std::thread::id ui_thread = std::this_thread::get_id();
  std::atomic<int> calls{0};
  std::atomic<int> calls_elsewhere{0};
  std::string nested_output;
  // The hook runs while a command on the installing thread waits. Only the first call runs a
  // nested command, which keeps it from recursing without end.
  SetUiEventHook([&] {
    if (std::this_thread::get_id() != ui_thread) ++calls_elsewhere;
    // A handler run from the hook may itself run a command.
    if (calls++ == 0) nested_output = RunCommand(Sh("printf nested")).output;
  });

  EXPECT_EQ(RunCommand(Sh("sleep 0.3; printf done")).output, "done");
  // Over the 0.3 s wait, the hook ran more than once.
  EXPECT_GT(calls.load(), 1);
  EXPECT_EQ(nested_output, "nested");

  calls = 0;
  // A run on another thread must not call the hook at all.
  std::thread worker([] { RunCommand(Sh("sleep 0.3")); });
  worker.join();
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(calls_elsewhere.load(), 0);

  SetUiEventHook({});
  RunCommand(Sh("sleep 0.1"));
  EXPECT_EQ(calls.load(), 0);
}

TEST_F(CommandRunnerTest, ThrowingUiHookDoesNotCutTheRunShort) {
  int calls = 0;
  // An exception from the hook is contained: the run still exits normally with its full output.
  SetUiEventHook([&calls] {
    ++calls;
    throw std::runtime_error("window handler failed");
  });
  const CommandResult result = RunCommand(Sh("sleep 0.1; printf done"));
  EXPECT_GT(calls, 0);
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.output, "done");
}

TEST_F(CommandRunnerTest, ConcurrentCallsKeepTheirOwnOutput) {
  constexpr int kThreads = 4;
  constexpr int kRunsEach = 25;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Four threads each run 25 commands that print a unique word such as "2-17". Any mismatch
    // shows output crossing between runs.
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < kRunsEach; ++i) {
        std::string word = std::to_string(t);
        word += '-';
        word += std::to_string(i);
        if (RunCommand(Sh("printf '%s' \"$1\"", {word})).output != word) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// --- Runs cut short: cancel token, deadline, and the program's close. ---

Command Adb(const FakeToolFolder& tools, Args args) {
  // Points the command at the fake adb in the given tool folder.
  return Command{tools.ToolDir() + "adb", std::move(args), {}};
}

// A run on a thread of its own. Finishing waits up to a limit; a run still going then (the test has failed)
// is ended by releasing the fakes and shutting all runs down, so the thread can always be joined.
class Worker {
 public:
  Worker(FakeToolFolder& tools, std::function<CommandResult()> run) : tools_(tools) {
    std::promise<CommandResult> promise;
    result_ = promise.get_future();
    // The promise moves into the thread, and result_ keeps its future for FinishBy.
    thread_ = std::thread(
        [run = std::move(run), promise = std::move(promise)]() mutable { promise.set_value(run()); });
  }
  ~Worker() {
    // A limit of now means a thread still running is freed by release and shutdown, so join cannot
    // block forever.
    if (thread_.joinable()) FinishBy(std::chrono::steady_clock::now());
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // True when the run returned by `limit`.
  bool FinishBy(std::chrono::steady_clock::time_point limit) {
    // On a timeout, the fakes are released and all runs shut down before joining, so even a hung
    // run returns something to store in result.
    const bool in_time = result_.wait_until(limit) == std::future_status::ready;
    if (!in_time) {
      tools_.Release();
      ShutdownAllRuns(100ms);
    }
    thread_.join();
    result = result_.get();
    return in_time;
  }

  CommandResult result;

 private:
  FakeToolFolder& tools_;
  std::future<CommandResult> result_;
  std::thread thread_;
};

class RunControlTest : public CommandRunnerTest {
 protected:
  void TearDown() override {
    // Clears the shutdown state before the base class checks that all children were reaped, so
    // later tests can run commands.
    ResetRunsForTesting();
    CommandRunnerTest::TearDown();
  }
};

// A held child either ends on SIGTERM or ignores it and has to be killed.
struct HeldCase {
  const char* name;
  bool ignores_term;
  // The signal expected in signal_number: SIGTERM when the child obeys it, otherwise SIGKILL after
  // escalation.
  int ending_signal;
};
constexpr HeldCase kHeldCases[] = {{"ends on SIGTERM", false, SIGTERM}, {"ignores SIGTERM", true, SIGKILL}};

// The fake answers `args` with a line, then says it is ready (its SIGTERM handling already in force), then
// stays until it is ended.
void HoldAfterALine(FakeToolFolder& tools, const Args& args, const ReadyPipe& ready, bool ignores_term) {
  testing::ToolRule rule = tools.On("adb", args);
  if (ignores_term) rule.IgnoresTerm();
  // The ready file is written after the line and after IgnoresTerm takes effect. Once Wait
  // returns, the output exists and the signal handling is in place.
  rule.Prints("line 1\n").WritesFile(ready.path(), "ready").Holds();
}

TEST_F(RunControlTest, CancelFromAnotherThreadEndsTheChildAndKeepsTheOutputSoFar) {
  for (const HeldCase& c : kHeldCases) {
    for (const bool streaming : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (streaming ? ", streaming" : ", plain run"));
      FakeToolFolder tools;
      ASSERT_TRUE(tools.ok());
      ReadyPipe ready(tools.RunDir() + "/ready");
      ASSERT_TRUE(ready.ok());
      HoldAfterALine(tools, {"logcat"}, ready, c.ignores_term);
      CancelToken token;
      std::string seen;
      Worker worker(tools, [&] {
        const RunControl control{token, std::nullopt};
        if (!streaming) return RunCommand(Adb(tools, {"logcat"}), control);
        return RunCommandStreaming(
            Adb(tools, {"logcat"}),
            [&](std::string_view chunk) {
              seen += chunk;
              return false;
            },
            control);
      });
      ASSERT_EQ(ready.Wait(), "ready");
      CancelToken(token).Cancel();  // any copy cancels
      // Three seconds allows for the SIGKILL escalation in the ignoring case.
      ASSERT_TRUE(worker.FinishBy(std::chrono::steady_clock::now() + 3s));
      EXPECT_EQ(worker.result.end, RunEnd::kCancelled);
      EXPECT_EQ(worker.result.error, "已取消");
      EXPECT_EQ(worker.result.output, "line 1\n");
      EXPECT_EQ(worker.result.signal_number, c.ending_signal);
      if (streaming) {
        EXPECT_EQ(seen, "line 1\n");
      }
    }
  }
}

TEST_F(RunControlTest, DeadlineEndsAChildThatOutlivesIt) {
  const struct {
    const char* name;
    bool holds;
    std::chrono::milliseconds deadline;
    RunEnd end;
    std::string error;
  } cases[] = {
      {"held past the deadline", true, 300ms, RunEnd::kTimedOut, "超过时限（300 ms），已停止"},
      {"done before the deadline", false, 60s, RunEnd::kExited, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeToolFolder tools;
    ASSERT_TRUE(tools.ok());
    testing::ToolRule rule = tools.On("adb", {"logcat"}).Prints("line 1\n");
    // Only the held case outlives its 300 ms deadline; the other ends well within its 60 s.
    if (c.holds) rule.Holds();
    const CommandResult result = RunCommand(Adb(tools, {"logcat"}), RunControl{std::nullopt, c.deadline});
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.error, c.error);
    // The line may or may not have come before the deadline; what came is kept whole.
    EXPECT_THAT("line 1\n", StartsWith(result.output));
    if (!c.holds) {
      EXPECT_EQ(result.output, "line 1\n");
    }
  }
}

// Answers every call at once without a child, as test doubles do, and counts the calls.
class CountingRunner final : public CommandRunner {
 public:
  int calls = 0;
  // Counts each call that reaches the override. The test expects zero, because the control check
  // must refuse before dispatching.
  CommandResult Run(const Command&) override {
    ++calls;
    CommandResult result;
    result.end = RunEnd::kExited;
    result.exit_status = 0;
    return result;
  }
  CommandResult RunStreaming(const Command& command, const ChunkObserver&) override { return Run(command); }
};

TEST_F(RunControlTest, ARunThatMustNotStartStartsNothing) {
  CancelToken cancelled;
  cancelled.Cancel();
  const struct {
    const char* name;
    RunControl control;
    bool shut_down;
    RunEnd end;
    std::string error;
  } cases[] = {
      {"cancelled before the call", {cancelled, std::nullopt}, false, RunEnd::kCancelled, "启动前已取消"},
      {"no time given", {std::nullopt, 0ms}, false, RunEnd::kTimedOut, "启动前已超过时限（0 ms）"},
      {"after the close", {}, true, RunEnd::kCancelled, "程序正在关闭，未启动"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeToolFolder tools;
    ASSERT_TRUE(tools.ok());
    // Called with no grace argument; the shutdown lasts until ResetRunsForTesting at the end of
    // the case.
    if (c.shut_down) ShutdownAllRuns();
    bool observed = false;
    const CommandResult plain = RunCommand(Adb(tools, {"devices"}), c.control);
    const CommandResult streamed = RunCommandStreaming(
        Adb(tools, {"devices"}), [&](std::string_view) { return observed = true; }, c.control);
    CountingRunner double_runner;
    const CommandResult doubled =
        static_cast<CommandRunner&>(double_runner).Run(Adb(tools, {"devices"}), c.control);
    for (const CommandResult* result : {&plain, &streamed, &doubled}) {
      EXPECT_EQ(result->end, c.end);
      EXPECT_EQ(result->error, c.error);
      EXPECT_EQ(result->output, "");
    }
    EXPECT_FALSE(observed);
    EXPECT_EQ(double_runner.calls, 0);
    // No fake tool was called in any of the three paths.
    EXPECT_TRUE(tools.Calls().empty());
    ResetRunsForTesting();
  }
}

TEST_F(RunControlTest, ShutdownEndsEveryRunningChildAndRefusesNewRuns) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  std::vector<std::unique_ptr<ReadyPipe>> ready;
  std::vector<std::unique_ptr<Worker>> workers;
  for (const HeldCase& c : kHeldCases) {
    // Each held case has its own ready file and distinct arguments, so the two fakes can be told
    // apart.
    ready.push_back(std::make_unique<ReadyPipe>(tools.RunDir() + "/ready " + c.name));
    ASSERT_TRUE(ready.back()->ok());
    const Args args = {"shell", c.name};
    HoldAfterALine(tools, args, *ready.back(), c.ignores_term);
    workers.push_back(
        std::make_unique<Worker>(tools, [&tools, args] { return RunCommand(Adb(tools, args)); }));
    ASSERT_EQ(ready.back()->Wait(), "ready");
  }

  const auto shutdown_called = std::chrono::steady_clock::now();
  // Held children get 400 ms to end on SIGTERM before they are killed.
  ShutdownAllRuns(400ms);
  EXPECT_LT(std::chrono::steady_clock::now() - shutdown_called, 3s);  // about the grace, far below this
  for (size_t i = 0; i < workers.size(); ++i) {
    SCOPED_TRACE(kHeldCases[i].name);
    ASSERT_TRUE(workers[i]->FinishBy(shutdown_called + 3s));
    const CommandResult& result = workers[i]->result;
    EXPECT_EQ(result.end, RunEnd::kCancelled);
    EXPECT_EQ(result.error, "程序正在关闭，已中断");
    EXPECT_EQ(result.output, "line 1\n");
    EXPECT_EQ(result.signal_number, kHeldCases[i].ending_signal);
  }

  EXPECT_TRUE(RunsShutDown());
  // Once shut down, a new run is refused without starting. The call count stays at the two held
  // runs.
  EXPECT_EQ(RunCommand(Adb(tools, {"devices"})).end, RunEnd::kCancelled);
  EXPECT_EQ(tools.CallsOf("adb").size(), workers.size());  // the run after the close called nothing

  ResetRunsForTesting();
  EXPECT_FALSE(RunsShutDown());
  // After the reset, runs start again and the fake answers normally.
  EXPECT_EQ(RunCommand(Adb(tools, {"devices"})).end, RunEnd::kExited);
}

}  // namespace
}  // namespace bw::core
