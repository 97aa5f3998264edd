#include "core/command_runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/adb_server_start.h"
#include "platform/process.h"

namespace bw::core {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 64 * 1024;
// Bounds one burst of reads, so a child that never stops writing still lets us call the UI hook and notice
// its end.
constexpr int kReadsPerWake = 16;
constexpr milliseconds kUiHookInterval{15};

struct UiHookState {
  std::mutex mutex;
  std::shared_ptr<const std::function<void()>> hook;
  std::thread::id thread;
};

// Never destroyed: threads that outlive main may still run commands while the process exits.
UiHookState& HookState() {
  static auto* state = new UiHookState;
  return *state;
}

std::shared_ptr<const std::function<void()>> HookForThisThread() {
  UiHookState& state = HookState();
  std::lock_guard lock(state.mutex);
  if (!state.hook || state.thread != std::this_thread::get_id()) return nullptr;
  return state.hook;
}

platform::ProcessRequest RequestFor(const Command& command, const RunControl& control) {
  // Untranslated tool messages: the markers we parse are the English ones.
  return platform::ProcessRequest{command.program,
                                  command.args,
                                  command.working_dir,
                                  {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}},
                                  control.during_close};
}

void RecordExit(const platform::ProcessExit& exit, CommandResult* result) {
  if (exit.signalled) {
    result->end = RunEnd::kKilled;
    result->signal_number = exit.code;
  } else {
    result->end = RunEnd::kExited;
    result->exit_status = exit.code;
  }
}

// Hands the bytes appended since `from` to the observer; true when it asks to stop.
bool Observe(const ChunkObserver* observer, const std::string& output, std::size_t from) {
  return observer != nullptr && *observer && from < output.size() &&
         (*observer)(std::string_view(output).substr(from));
}

// Takes only what the pipe already holds: after the child has ended a background process it left behind
// may keep the pipe open for a long time and must not hold the caller.
void DrainPending(platform::ChildProcess& child, const ChunkObserver* observer, CommandResult* result) {
  std::size_t pending = child.PendingBytes();
  while (pending > 0) {
    const std::size_t before = result->output.size();
    if (child.Read(&result->output, std::min(pending, kReadChunk)) != platform::ReadStatus::kData) return;
    pending -= std::min(pending, result->output.size() - before);
    if (Observe(observer, result->output, before)) return;
  }
}

std::string Milliseconds(milliseconds ms) { return std::to_string(ms.count()) + " ms"; }

CommandResult CutShort(RunEnd end, std::string why) {
  CommandResult result;
  result.end = end;
  result.error = std::move(why);
  return result;
}

// The result for a run that must not start under `control`, if it must not.
std::optional<CommandResult> RefusedBeforeStart(const RunControl& control) {
  if (control.cancel && control.cancel->cancelled()) return CutShort(RunEnd::kCancelled, "启动前已取消");
  if (control.deadline && control.deadline->count() <= 0) {
    return CutShort(RunEnd::kTimedOut, "启动前已超过时限（" + Milliseconds(*control.deadline) + "）");
  }
  if (RunsShutDown() && !control.during_close) {
    return CutShort(RunEnd::kCancelled, "程序正在关闭，未启动");
  }
  return std::nullopt;
}

// Ends a child the caller gave up on, keeping what it wrote until it ended.
void EndChild(platform::ChildProcess& child, const ChunkObserver* observer, RunEnd end, std::string why,
              CommandResult* result) {
  DrainPending(child, observer, result);
  const platform::ProcessExit exit = child.Terminate(kChildStopGrace);
  DrainPending(child, observer, result);
  result->end = end;
  result->signal_number = exit.signalled ? exit.code : 0;
  result->error = std::move(why);
}

// How long the next wait may last: until the deadline, and on the UI thread until the next hook call.
milliseconds NextWait(const std::optional<steady_clock::time_point>& deadline,
                      steady_clock::time_point next_hook_call, bool on_ui_thread) {
  std::optional<steady_clock::time_point> until = deadline;
  if (on_ui_thread && (!until || next_hook_call < *until)) until = next_hook_call;
  if (!until) return milliseconds(-1);
  return std::max(std::chrono::ceil<milliseconds>(*until - steady_clock::now()), milliseconds(0));
}

CommandResult RunChild(const Command& command, const ChunkObserver* observer, const RunControl& control,
                       AdbServerStartWatch& server_start) {
  if (auto refused = RefusedBeforeStart(control)) return *refused;
  const auto start = steady_clock::now();
  std::optional<steady_clock::time_point> deadline;
  if (control.deadline) deadline = start + *control.deadline;
  const platform::WakeEvent* cancel = control.cancel ? &control.cancel->event() : nullptr;

  CommandResult result;
  bool started = false;
  try {
    platform::ChildProcess child;
    if (!child.Start(RequestFor(command, control), &result.error)) {
      if (RunsShutDown()) result = CutShort(RunEnd::kCancelled, "程序正在关闭，未启动");
      return result;
    }
    started = true;
    auto next_hook_call = start + kUiHookInterval;
    for (;;) {
      bool stop = false;
      for (int i = 0; i < kReadsPerWake && !stop; ++i) {
        const std::size_t before = result.output.size();
        if (child.Read(&result.output, kReadChunk) != platform::ReadStatus::kData) break;
        server_start.Look(result.output);
        stop = Observe(observer, result.output, before);
      }
      if (auto exit = child.PollExit()) {
        if (!stop) DrainPending(child, observer, &result);
        RecordExit(*exit, &result);
        if (exit->ended_by_close) {
          result.end = RunEnd::kCancelled;
          result.error = "程序正在关闭，已中断";
        }
        return result;
      }
      if (stop) {
        child.Terminate(kChildStopGrace);
        result.end = RunEnd::kStopped;
        return result;
      }
      if (cancel != nullptr && cancel->raised()) {
        EndChild(child, observer, RunEnd::kCancelled, "已取消", &result);
        return result;
      }
      if (deadline && steady_clock::now() >= *deadline) {
        EndChild(child, observer, RunEnd::kTimedOut,
                 "超过时限（" + Milliseconds(*control.deadline) + "），已停止", &result);
        return result;
      }
      const bool on_ui_thread = OnUiEventHookThread();
      if (on_ui_thread && steady_clock::now() >= next_hook_call) {
        CallUiEventHook();
        next_hook_call = steady_clock::now() + kUiHookInterval;
      }
      child.WaitForEvent(NextWait(deadline, next_hook_call, on_ui_thread), cancel);
    }
  } catch (const std::exception& e) {
    // From the observer or a full memory; the child's destructor has ended and reaped it.
    result.end = started ? RunEnd::kStopped : RunEnd::kCouldNotStart;
    result.error = std::string("运行中断：") + e.what();
  } catch (...) {
    result.end = started ? RunEnd::kStopped : RunEnd::kCouldNotStart;
    result.error = "运行因未知错误中断";
  }
  return result;
}

CommandResult Execute(const Command& command, const ChunkObserver* observer, const RunControl& control) {
  // Also looked at while the run goes on: a held call (the watcher) may have started the server.
  AdbServerStartWatch server_start(command);
  CommandResult result = RunChild(command, observer, control, server_start);
  server_start.Look(result.output);
  return result;
}

}  // namespace

CommandResult CommandRunner::RunControlled(const Command& command, const ChunkObserver* observer,
                                           const RunControl& control) {
  if (auto refused = RefusedBeforeStart(control)) return *refused;
  return observer != nullptr ? RunStreaming(command, *observer) : Run(command);
}

int CommandRunner::AddRunEndObserver(RunEndObserver observer) {
  std::unique_lock lock(observers_mutex_);
  const int id = next_observer_id_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void CommandRunner::RemoveRunEndObserver(int id) {
  std::unique_lock lock(observers_mutex_);
  std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void CommandRunner::TellRunEnded(const Command& command, const CommandResult& result) const {
  // Held while the observers run, so one being removed is never called after its removal returned.
  std::shared_lock lock(observers_mutex_);
  for (const auto& [id, observer] : observers_) {
    try {
      observer(command, result);
    } catch (...) {
      // An observer's fault must not unwind through the run it heard of.
    }
  }
}

CommandResult ProcessCommandRunner::Run(const Command& command) {
  return RunControlled(command, nullptr, {});
}

CommandResult ProcessCommandRunner::RunStreaming(const Command& command, const ChunkObserver& observer) {
  return RunControlled(command, &observer, {});
}

CommandResult ProcessCommandRunner::RunControlled(const Command& command, const ChunkObserver* observer,
                                                  const RunControl& control) {
  CommandResult result = Execute(command, observer, control);
  TellRunEnded(command, result);
  return result;
}

void SetUiEventHook(std::function<void()> hook) {
  UiHookState& state = HookState();
  std::lock_guard lock(state.mutex);
  if (hook) {
    state.hook = std::make_shared<const std::function<void()>>(std::move(hook));
    state.thread = std::this_thread::get_id();
  } else {
    state.hook.reset();
    state.thread = std::thread::id();
  }
}

bool OnUiEventHookThread() { return HookForThisThread() != nullptr; }

void CallUiEventHook() {
  if (auto hook = HookForThisThread()) {
    try {
      (*hook)();
    } catch (...) {
      // A throwing hook must not unwind through a waiting call.
    }
  }
}

CommandRunner& DefaultRunner() {
  static auto* runner = new ProcessCommandRunner;
  return *runner;
}

CommandResult RunCommand(const Command& command) { return DefaultRunner().Run(command); }

CommandResult RunCommand(const Command& command, const RunControl& control) {
  return DefaultRunner().Run(command, control);
}

CommandResult RunCommandStreaming(const Command& command, const ChunkObserver& observer) {
  return DefaultRunner().RunStreaming(command, observer);
}

CommandResult RunCommandStreaming(const Command& command, const ChunkObserver& observer,
                                  const RunControl& control) {
  return DefaultRunner().RunStreaming(command, observer, control);
}

}  // namespace bw::core
