#include "core/run_control.h"

#include "platform/process.h"

namespace bw::core {
namespace {

// Never destroyed: threads that outlive main may still look at it while the process exits.
platform::WakeEvent& TheShutdownEvent() {
  static auto* event = new platform::WakeEvent;
  return *event;
}

}  // namespace

CancelToken::CancelToken() : event_(std::make_shared<platform::WakeEvent>()) {}

void CancelToken::Cancel() const { event_->Raise(); }

bool CancelToken::cancelled() const { return event_->raised(); }

void ShutdownAllRuns(std::chrono::milliseconds grace) {
  // Raised first, so threads pausing between runs are already on their way out while the children end.
  TheShutdownEvent().Raise();
  platform::EndAllChildren(grace);
}

bool RunsShutDown() { return platform::ChildrenRefused(); }

const platform::WakeEvent& ShutdownEvent() { return TheShutdownEvent(); }

void ResetRunsForTesting() {
  platform::AllowChildrenAgainForTesting();
  TheShutdownEvent().Lower();
}

}  // namespace bw::core
