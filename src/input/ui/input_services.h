// What the input area's pages are given: the program's globals (tool folder, run folder, current device),
// the user-interaction service, the runner and the device guard.
#pragma once

#include <chrono>
#include <functional>

#include "core/command_runner.h"
#include "core/globals.h"
#include "core/user_interaction.h"

namespace bw::input::ui {

// No input, screen or capture call waits longer for a device that stopped answering.
inline constexpr std::chrono::milliseconds kInputRunDeadline{60'000};

struct InputServices {
  core::Globals* globals = nullptr;
  core::UserInteraction* ui = nullptr;
  // Used from worker threads; must outlive the pages.
  core::CommandRunner* runner = nullptr;
  // True when a device is current; otherwise tells the user and shows the devices page.
  std::function<bool()> require_device;
};

}  // namespace bw::input::ui
