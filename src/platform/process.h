// One child process with its output pipe, the same on every OS: standard output and standard error share
// one pipe, standard input is the null device, and the child inherits no other handle of ours. Each OS has
// its own implementation file, chosen by the build.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bw::platform {

// A change to the environment the child inherits from us: set name to value, or remove name (no value).
struct EnvChange {
  std::string name;
  std::optional<std::string> value;
};

struct ProcessRequest {
  std::string program;            // a path; a bare name (no separator) is looked up on PATH
  std::vector<std::string> args;  // handed over one by one, never through a shell
  std::string working_dir;        // empty = ours; a relative program path is taken from here
  std::vector<EnvChange> env_changes;
  // Started by the close sequence itself: allowed after EndAllChildren (and still known to it).
  bool during_close = false;
};

// How a reaped child ended.
struct ProcessExit {
  bool signalled = false;       // ended by a signal (or forcibly terminated) rather than by itself
  int code = -1;                // its exit status, or the signal number when signalled
  bool ended_by_close = false;  // EndAllChildren had asked it to end before it was reaped
};

// A flag one thread raises and others wait on, also next to a child's pipe (a cancel request, the close).
// Raise is safe from any thread and wakes every waiter at once; the flag stays up until Lower.
class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  void Raise();
  void Lower();
  bool raised() const;

  // Blocks until one of the events is raised or timeout passes (negative = no limit); true when one is up.
  static bool WaitForAny(const std::vector<const WakeEvent*>& events, std::chrono::milliseconds timeout);

 private:
  friend class ChildProcess;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

enum class ReadStatus {
  kData,        // bytes were appended
  kNothingNow,  // the pipe is open but holds nothing at the moment
  kClosed,      // every writer has closed the pipe and it is empty
};

// A started child. One owner, one thread at a time. Destroying an unreaped child ends it and reaps it, so no
// path leaves a zombie or an open pipe behind.
class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program. Returns false with a readable reason in *error when it cannot be started (not found,
  // not executable, bad working directory, out of resources, or EndAllChildren has run and the request is
  // not during_close); the exec failure
  // itself is reported here.
  bool Start(const ProcessRequest& request, std::string* error);

  // The OS process id while started and not yet reaped, else -1.
  long pid() const;

  // Blocks until output is readable, the child ends, `wake` (if given) is raised, or timeout passes
  // (negative = no limit). Once the pipe is closed only the child's end, the event or the timeout wakes it,
  // so callers never spin on a closed pipe.
  void WaitForEvent(std::chrono::milliseconds timeout, const WakeEvent* wake = nullptr);

  // Appends at most max_bytes of what the pipe holds now to *out; never blocks.
  ReadStatus Read(std::string* out, std::size_t max_bytes);

  // How many bytes the pipe holds at this moment.
  std::size_t PendingBytes() const;

  // The child's end once it has ended (reaping it), otherwise nothing. Never blocks.
  std::optional<ProcessExit> PollExit();

  // Ends the child: asks it to end, forces it after grace, and reaps it. Returns how it ended.
  ProcessExit Terminate(std::chrono::milliseconds grace);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Starts a program that lives on its own: in a session of its own, not our child (so never our zombie), not
// ended by EndAllChildren; standard input is the null device, standard output and error are ours, no other
// handle is inherited. request.during_close is not looked at. Returns false
// with a readable reason in *error when it could not be started (not found, not executable, bad working
// directory, out of resources); the exec failure itself is reported here.
bool StartDetached(const ProcessRequest& request, std::string* error);

// Every started child is known process-wide until it is reaped, so the close sequence can end them all.
// From the first call on, Start refuses every new child; each running child is asked to end, and those
// still alive after grace are forced. Their owners still reap them. Returns after about grace at most.
void EndAllChildren(std::chrono::milliseconds grace);

// True once EndAllChildren has run (until AllowChildrenAgainForTesting).
bool ChildrenRefused();

// Lets Start work again after EndAllChildren, for test programs that run many cases in one process.
void AllowChildrenAgainForTesting();

// The ids of the started children that are still running, so a test can tell a run that outlived its owner.
std::vector<long> RunningChildren();

}  // namespace bw::platform
