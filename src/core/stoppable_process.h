// A long-running tool (the device watcher, the foreground adb server) run on a thread of its own, which any
// other thread can stop: the program ends what it started when it closes.
#pragma once

#include <chrono>

#include "core/command.h"
#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::platform {
class ChildProcess;
}

namespace bw::core {

class AdbServerStartWatch;

class StoppableProcess {
 public:
  // Runs the command on the calling thread until the child ends or Stop is called, handing each chunk of
  // output to the observer (which may be empty; returning true ends the child). Blocks without polling.
  // Returns at once (kStopped) when Stop came first, and kCancelled once the program's runs are shut down
  // (ShutdownAllRuns). Output is not kept beyond the observer.
  CommandResult Run(const Command& command, const ChunkObserver& observer);

  // From any thread: makes the running child end (SIGTERM, a short grace, SIGKILL) and every later Run
  // return at once. Does not wait for the child.
  void Stop();

  // True after Stop, or once the program's runs are shut down.
  bool stopped() const;

  // Waits up to `timeout` for Stop or the program's close; true when one came. Lets a thread pause between
  // runs without outliving the program's close.
  bool WaitForStop(std::chrono::milliseconds timeout);

 private:
  // Reads the started child until it ends, Stop comes or the observer asks to stop.
  CommandResult Follow(platform::ChildProcess& child, const ChunkObserver& observer,
                       AdbServerStartWatch& server_start);

  CancelToken stop_;
};

}  // namespace bw::core
