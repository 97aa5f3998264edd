// Drives easing animators from the Qt event loop of the thread that starts them.
#pragma once

#include <memory>

#include "appearance/easing.h"
#include "appearance/page_animators.h"

namespace bw::appearance::ui {

// A factory of timers that tick on the thread that calls EasingTimer::Start (the UI thread for page slides).
EasingTimerFactory QtEasingTimerFactory();

// The program's seven page animators, driven by Qt timers.
std::unique_ptr<PageAnimators> MakePageAnimators();

}  // namespace bw::appearance::ui
