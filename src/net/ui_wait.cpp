#include "net/ui_wait.h"

#include <memory>
#include <mutex>
#include <thread>

namespace bw::net {

namespace {

struct HookState {
  std::mutex mutex;
  std::shared_ptr<const std::function<void()>> hook;
  std::thread::id thread;
};

// Never destroyed: worker threads may still finish requests while the process exits.
HookState& State() {
  static auto* state = new HookState;
  return *state;
}

std::shared_ptr<const std::function<void()>> HookForThisThread() {
  HookState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.hook || state.thread != std::this_thread::get_id()) return nullptr;
  return state.hook;
}

}  // namespace

void SetNetUiEventHook(std::function<void()> hook) {
  HookState& state = State();
  std::lock_guard lock(state.mutex);
  if (hook) {
    state.hook = std::make_shared<const std::function<void()>>(std::move(hook));
    state.thread = std::this_thread::get_id();
  } else {
    state.hook.reset();
    state.thread = std::thread::id();
  }
}

bool OnNetUiEventHookThread() { return HookForThisThread() != nullptr; }

void CallNetUiEventHook() {
  if (auto hook = HookForThisThread()) {
    try {
      (*hook)();
    } catch (...) {
      // A throwing hook must not unwind through a network call.
    }
  }
}

}  // namespace bw::net
