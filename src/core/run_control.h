// What may cut a tool run short: a cancel token, a deadline, and the program's close, which ends every child
// at once so the threads waiting on them can be joined.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace bw::platform {
class WakeEvent;
}

namespace bw::core {

// How long a child asked to end may take before it is forced: SIGTERM, this grace, then SIGKILL.
inline constexpr std::chrono::milliseconds kChildStopGrace{400};

// A cancel request. Copies share one state: the thread that may cancel keeps a copy, the run gets another.
// Cancel is safe from any thread, wakes a waiting run at once and cannot be undone.
class CancelToken {
 public:
  CancelToken();

  void Cancel() const;
  bool cancelled() const;

  // Raised once cancelled; what a wait watches next to its child.
  const platform::WakeEvent& event() const { return *event_; }

 private:
  std::shared_ptr<platform::WakeEvent> event_;
};

// The limits one run works under. The default has none: only the program's close cuts the run short.
struct RunControl {
  std::optional<CancelToken> cancel;
  std::optional<std::chrono::milliseconds>
      deadline;  // from the start of the call; zero or less starts nothing
  // A run the close sequence makes itself, after ShutdownAllRuns (ending the adb server it started): it
  // starts all the same. Give it a deadline.
  bool during_close = false;
};

// The close sequence, callable from any thread (a second call only repeats the sweep): from now on no run
// starts a child (it returns kCancelled at once); every running child gets SIGTERM and those still alive
// after grace get SIGKILL, so the runs waiting on them return. Returns after about grace at most.
void ShutdownAllRuns(std::chrono::milliseconds grace = kChildStopGrace);

// True once ShutdownAllRuns has run.
bool RunsShutDown();

// Raised by ShutdownAllRuns: lets a thread that pauses between runs wake for the close.
const platform::WakeEvent& ShutdownEvent();

// Undoes ShutdownAllRuns, for test programs that run many cases in one process.
void ResetRunsForTesting();

}  // namespace bw::core
