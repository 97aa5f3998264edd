// Drives easing animators from the Qt event loop of the thread that starts them.
#pragma once

#include <memory>

#include "core/easing.h"
#include "core/page_animators.h"

namespace bw::shell {

// A factory of timers that tick on the thread that calls EasingTimer::Start (the UI thread for page slides).
core::EasingTimerFactory QtEasingTimerFactory();

// The program's seven page animators, driven by Qt timers.
std::unique_ptr<core::PageAnimators> MakePageAnimators();

}  // namespace bw::shell
