/*
 * Runs one child per call on the caller's thread. Run refuses when already stopped, then starts
 * the child. Follow feeds the child's output to the observer and the adb server watch until the
 * child exits or is ended. The CancelToken is both the flag Run checks and the event Follow's wait
 * wakes on, so a Stop from another thread interrupts a blocked wait.
 */
#include "core/stoppable_process.h"

#include <string>

#include "core/adb_server_start.h"
#include "platform/process.h"

namespace bw::core {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

CommandResult Ended(RunEnd end, const platform::ProcessExit& exit, std::string why) {
  CommandResult result;
  result.end = end;
  // A signalled exit has no status: exit_status becomes -1 and the signal goes to signal_number; a
  // normal exit gives 0 for the signal.
  result.exit_status = exit.signalled ? -1 : exit.code;
  result.signal_number = exit.signalled ? exit.code : 0;
  result.error = std::move(why);
  return result;
}

}  // namespace

CommandResult StoppableProcess::Run(const Command& command, const ChunkObserver& observer) {
  CommandResult result;
  if (stop_.cancelled()) {
    result.end = RunEnd::kStopped;
    return result;
  }
  platform::ChildProcess child;
  const platform::ProcessRequest request{command.program,
                                         command.args,
                                         command.working_dir,
                                         {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}},
                                         false};
  if (!child.Start(request, &result.error)) {
    // A start refused after ShutdownAllRuns is reported as kCancelled; any other failure keeps the
    // default end with Start's error text.
    if (RunsShutDown()) {
      result.end = RunEnd::kCancelled;
      result.error = "程序正在关闭，未启动";
    }
    return result;
  }
  try {
    AdbServerStartWatch server_start(command);
    return Follow(child, observer, server_start);
  } catch (...) {
    return Ended(RunEnd::kStopped, child.Terminate(kChildStopGrace),
                 "run cut short by an error while reading its output");
  }
}

CommandResult StoppableProcess::Follow(platform::ChildProcess& child, const ChunkObserver& observer,
                                       AdbServerStartWatch& server_start) {
  std::string head;  // the start of the output, where adb reports a server it started
  for (;;) {
    child.WaitForEvent(std::chrono::milliseconds(-1), &stop_.event());
    std::string chunk;
    while (child.Read(&chunk, kReadChunk) == platform::ReadStatus::kData) {
    }
    // Only the first kLookBytes bytes of output are gathered for the watch; later chunks reach the
    // observer alone.
    if (!chunk.empty() && head.size() < AdbServerStartWatch::kLookBytes) {
      head.append(chunk, 0, AdbServerStartWatch::kLookBytes - head.size());
      server_start.Look(head);
    }
    if (!chunk.empty() && observer && observer(chunk)) {
      return Ended(RunEnd::kStopped, child.Terminate(kChildStopGrace), "");
    }
    if (auto exit = child.PollExit()) {
      if (exit->ended_by_close) return Ended(RunEnd::kCancelled, *exit, "cut short: the program is closing");
      // A signal after Stop is taken for the SIGTERM or SIGKILL that Stop caused, hence kStopped
      // rather than kKilled.
      if (stop_.cancelled() && exit->signalled) return Ended(RunEnd::kStopped, *exit, "");
      return Ended(exit->signalled ? RunEnd::kKilled : RunEnd::kExited, *exit, "");
    }
    // Stop came while the child is still running: the child is ended here and the run returns.
    if (stop_.cancelled()) return Ended(RunEnd::kStopped, child.Terminate(kChildStopGrace), "");
  }
}

void StoppableProcess::Stop() { stop_.Cancel(); }

bool StoppableProcess::WaitForStop(std::chrono::milliseconds timeout) {
  return platform::WakeEvent::WaitForAny({&stop_.event(), &ShutdownEvent()}, timeout);
}

bool StoppableProcess::stopped() const { return stop_.cancelled() || RunsShutDown(); }

}  // namespace bw::core
