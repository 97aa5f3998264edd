// A long-running tool (the device watcher, the foreground adb server) run on a thread of its own, which any
// other thread can end by its process id: the program ends what it started when it closes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/command.h"
#include "core/command_runner.h"

namespace bw::platform {
class ChildProcess;
}

namespace bw::core {

class StoppableProcess {
 public:
  // Runs the command on the calling thread until the child ends or Stop is called, handing each chunk of
  // output to the observer (which may be empty; returning true ends the child). Blocks without polling.
  // Returns at once (kStopped) when Stop came first. Output is not kept beyond the observer.
  CommandResult Run(const Command& command, const ChunkObserver& observer);

  // From any thread: ends the child now running, if any, and makes every later Run return at once.
  void Stop();

  bool stopped() const;

  // Waits up to `timeout` for Stop; true when it came. Lets a thread pause between runs without outliving
  // the program's close.
  bool WaitForStop(std::chrono::milliseconds timeout);

 private:
  // Reads the started child until it ends or the observer asks to stop.
  CommandResult Follow(platform::ChildProcess& child, const ChunkObserver& observer, CommandResult* out);

  mutable std::mutex mutex_;
  long pid_ = -1;  // the running child, -1 when none; reaped only under mutex_, so Stop never hits a stranger
  bool stop_ = false;
  std::condition_variable stop_changed_;
};

}  // namespace bw::core
