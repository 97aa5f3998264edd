// Runs tool commands and captures what they print. Standard output and standard error arrive together, as
// bytes (a zero byte does not cut the text). No call busy-waits; no call ever throws.
#pragma once

#include <functional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/run_control.h"

namespace bw::core {

// How a run ended.
enum class RunEnd {
  kCouldNotStart,  // the program was not found or could not be executed; see CommandResult::error
  kExited,         // the program ended by itself; exit_status holds its code
  kKilled,         // the program was ended by a signal it did not send itself
  kStopped,        // the observer asked to stop; the runner ended the child
  kCancelled,      // the cancel token was raised or the program is closing; the child was ended (if started)
  kTimedOut,       // the deadline passed; the runner ended the child
};

struct CommandResult {
  RunEnd end = RunEnd::kCouldNotStart;
  int exit_status = -1;   // valid for kExited
  int signal_number = 0;  // valid for kKilled; for kCancelled and kTimedOut the signal that ended the child
  std::string output;     // all bytes the child wrote to stdout and stderr, in arrival order
  // In plain words, why the program could not start (kCouldNotStart) or why the run was cut short
  // ("cancelled", "timed out after 300 ms", "cut short: the program is closing", …).
  std::string error;

  bool started() const { return end != RunEnd::kCouldNotStart; }
};

// Called with each chunk of output as it arrives; return true to stop reading (the child is then ended).
using ChunkObserver = std::function<bool(std::string_view chunk)>;

// Hears of a run a runner has ended, on the thread that ran it, so the program can notice what a tool's
// answer says about a device. It must neither block nor run tools.
using RunEndObserver = std::function<void(const Command& command, const CommandResult& result)>;

// The process runner interface, passed to whoever runs tools, so tests can substitute a recorder.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Blocks until the child ends. On the UI thread it keeps the UI responsive through the UI-event hook.
  // A background process the child left holding its output is not waited for: only what is already
  // written when the child ends is kept.
  virtual CommandResult Run(const Command& command) = 0;
  // Like Run, but hands every chunk to the observer while the child runs (the device watcher).
  virtual CommandResult RunStreaming(const Command& command, const ChunkObserver& observer) = 0;

  // The same under a cancel token and a deadline. A run cut short ends its child (SIGTERM, a short grace,
  // SIGKILL), reaps it and returns kCancelled or kTimedOut with the output captured until then.
  CommandResult Run(const Command& command, const RunControl& control) {
    return RunControlled(command, nullptr, control);
  }
  CommandResult RunStreaming(const Command& command, const ChunkObserver& observer,
                             const RunControl& control) {
    return RunControlled(command, &observer, control);
  }

  // What the two forms above call (observer may be null). The default serves runners that answer at once
  // without a child (test doubles): a cancelled token, a passed deadline or the program's close gives
  // kCancelled or kTimedOut without a call; otherwise it calls Run or RunStreaming.
  virtual CommandResult RunControlled(const Command& command, const ChunkObserver* observer,
                                      const RunControl& control);

  // Adds an observer of every run this runner ends; the id removes it. Once RemoveRunEndObserver returns,
  // that observer is not called any more (a call in progress has returned).
  int AddRunEndObserver(RunEndObserver observer);
  void RemoveRunEndObserver(int id);

 protected:
  // Runners that start children call this once each run has ended.
  void TellRunEnded(const Command& command, const CommandResult& result) const;

 private:
  mutable std::shared_mutex observers_mutex_;
  std::vector<std::pair<int, RunEndObserver>> observers_;
  int next_observer_id_ = 1;
};

// Runs real child processes. Every child gets LC_ALL=C.UTF-8 (and no LANGUAGE) so tool messages and the
// markers parsed from them do not change with the user's language.
class ProcessCommandRunner final : public CommandRunner {
 public:
  using CommandRunner::Run;
  using CommandRunner::RunStreaming;
  CommandResult Run(const Command& command) override;
  CommandResult RunStreaming(const Command& command, const ChunkObserver& observer) override;
  CommandResult RunControlled(const Command& command, const ChunkObserver* observer,
                              const RunControl& control) override;
};

// The UI-event hook: installed by the UI on its own thread; while a runner call on that thread waits for a
// child, it calls the hook at short intervals so windows stay painted and responsive. Calls on other threads
// never call it. Passing an empty function removes the hook.
void SetUiEventHook(std::function<void()> hook);

// True when the calling thread installed the UI-event hook. Other waits (network transfers) use these two to
// keep the UI responsive the same way.
bool OnUiEventHookThread();
// Calls the hook when the calling thread installed it (a throwing hook is ignored); does nothing elsewhere.
void CallUiEventHook();

// The process runner every feature uses unless given another one.
CommandRunner& DefaultRunner();

// Shorthands on DefaultRunner(), named as the rest of the program knows them.
CommandResult RunCommand(const Command& command);
CommandResult RunCommand(const Command& command, const RunControl& control);
CommandResult RunCommandStreaming(const Command& command, const ChunkObserver& observer);
CommandResult RunCommandStreaming(const Command& command, const ChunkObserver& observer,
                                  const RunControl& control);

}  // namespace bw::core
