#include "core/stoppable_process.h"

#include <chrono>
#include <string>

#include "platform/process.h"
#include "platform/user_processes.h"

namespace bw::core {
namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::chrono::milliseconds kTerminateGrace{500};
}  // namespace

CommandResult StoppableProcess::Run(const Command& command, const ChunkObserver& observer) {
  CommandResult result;
  platform::ChildProcess child;
  {
    std::lock_guard lock(mutex_);
    if (stop_) {
      result.end = RunEnd::kStopped;
      return result;
    }
    const platform::ProcessRequest request{command.program, command.args, command.working_dir,
                                     {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}}};
    if (!child.Start(request, &result.error)) return result;
    pid_ = child.pid();
  }
  try {
    return Follow(child, observer, &result);
  } catch (...) {
    // A throwing observer: end and reap the child under the lock, so Stop never signals a reused pid.
    std::lock_guard lock(mutex_);
    child.Terminate(kTerminateGrace);
    pid_ = -1;
    result.end = RunEnd::kStopped;
    result.error = "run cut short by an error while reading its output";
    return result;
  }
}

CommandResult StoppableProcess::Follow(platform::ChildProcess& child, const ChunkObserver& observer,
                                       CommandResult* out) {
  CommandResult& result = *out;
  for (;;) {
    child.WaitForEvent(std::chrono::milliseconds(-1));
    std::string chunk;
    while (child.Read(&chunk, kReadChunk) == platform::ReadStatus::kData) {
    }
    if (!chunk.empty() && observer && observer(chunk)) {
      std::lock_guard lock(mutex_);
      const platform::ProcessExit exit = child.Terminate(kTerminateGrace);
      pid_ = -1;
      result.end = RunEnd::kStopped;
      result.signal_number = exit.signalled ? exit.code : 0;
      return result;
    }
    std::lock_guard lock(mutex_);
    if (auto exit = child.PollExit()) {
      pid_ = -1;
      result.end = exit->signalled ? (stop_ ? RunEnd::kStopped : RunEnd::kKilled) : RunEnd::kExited;
      result.exit_status = exit->signalled ? -1 : exit->code;
      result.signal_number = exit->signalled ? exit->code : 0;
      return result;
    }
  }
}

void StoppableProcess::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    if (pid_ > 0) platform::EndProcess(pid_);
  }
  stop_changed_.notify_all();
}

bool StoppableProcess::WaitForStop(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return stop_changed_.wait_for(lock, timeout, [this] { return stop_; });
}

bool StoppableProcess::stopped() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

}  // namespace bw::core
