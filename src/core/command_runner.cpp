#include "core/command_runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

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
constexpr milliseconds kStopGrace{500};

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

platform::ProcessRequest RequestFor(const Command& command) {
  // Untranslated tool messages: the markers we parse are the English ones.
  return platform::ProcessRequest{command.program,
                               command.args,
                               command.working_dir,
                               {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}}};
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

// After the child has ended, takes only what the pipe already holds: a background process the child left
// behind may keep the pipe open for a long time and must not hold the caller.
void DrainAfterExit(platform::ChildProcess& child, const ChunkObserver* observer, CommandResult* result) {
  std::size_t pending = child.PendingBytes();
  while (pending > 0) {
    const std::size_t before = result->output.size();
    if (child.Read(&result->output, std::min(pending, kReadChunk)) != platform::ReadStatus::kData) return;
    pending -= std::min(pending, result->output.size() - before);
    if (Observe(observer, result->output, before)) return;
  }
}

CommandResult Execute(const Command& command, const ChunkObserver* observer) {
  CommandResult result;
  bool started = false;
  try {
    platform::ChildProcess child;
    if (!child.Start(RequestFor(command), &result.error)) return result;
    started = true;
    auto next_hook_call = steady_clock::now() + kUiHookInterval;
    for (;;) {
      bool stop = false;
      for (int i = 0; i < kReadsPerWake && !stop; ++i) {
        const std::size_t before = result.output.size();
        if (child.Read(&result.output, kReadChunk) != platform::ReadStatus::kData) break;
        stop = Observe(observer, result.output, before);
      }
      if (auto exit = child.PollExit()) {
        if (!stop) DrainAfterExit(child, observer, &result);
        RecordExit(*exit, &result);
        return result;
      }
      if (stop) {
        child.Terminate(kStopGrace);
        result.end = RunEnd::kStopped;
        return result;
      }
      if (OnUiEventHookThread()) {
        if (steady_clock::now() >= next_hook_call) {
          CallUiEventHook();
          next_hook_call = steady_clock::now() + kUiHookInterval;
        }
        const auto wait = std::chrono::ceil<milliseconds>(next_hook_call - steady_clock::now());
        child.WaitForEvent(std::max(wait, milliseconds(0)));
      } else {
        child.WaitForEvent(milliseconds(-1));
      }
    }
  } catch (const std::exception& e) {
    // From the observer or a full memory; the child's destructor has ended and reaped it.
    result.end = started ? RunEnd::kStopped : RunEnd::kCouldNotStart;
    result.error = std::string("run cut short: ") + e.what();
  } catch (...) {
    result.end = started ? RunEnd::kStopped : RunEnd::kCouldNotStart;
    result.error = "run cut short by an unknown error";
  }
  return result;
}

}  // namespace

CommandResult ProcessCommandRunner::Run(const Command& command) { return Execute(command, nullptr); }

CommandResult ProcessCommandRunner::RunStreaming(const Command& command, const ChunkObserver& observer) {
  return Execute(command, &observer);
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

CommandResult RunCommandStreaming(const Command& command, const ChunkObserver& observer) {
  return DefaultRunner().RunStreaming(command, observer);
}

}  // namespace bw::core
