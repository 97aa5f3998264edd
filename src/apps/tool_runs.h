// How the app page runs its tools: every run under a cancel token and a deadline, with the output read as
// text and the ways a run can fall short kept apart from what the tool printed.
#pragma once

#include <chrono>
#include <string>

#include "core/command.h"
#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

// Deadlines: package-manager and activity-manager calls and dumps answer within seconds on a live device;
// a pull moves a whole APK.
inline constexpr std::chrono::milliseconds kDeviceCallLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kPullLimit = std::chrono::minutes(15);
inline constexpr std::chrono::milliseconds kLocalDumpLimit = std::chrono::seconds(60);

struct ToolRun {
  bool completed = false;  // the tool started and ended by itself: not refused, cut short or killed
  int exit_status = -1;    // valid when completed
  std::string text;        // standard output and error together, line ends normalised to \n
  std::string error;       // why the run did not complete, in plain words; empty when it did

  // What a failure box quotes: the text, then why the run did not complete when it did not.
  std::string Log() const;
};

// Runs command under control. A Command with no program (a device call without a serial) runs nothing and
// gives a run that did not complete. Never throws.
ToolRun RunUnder(core::CommandRunner& runner, const core::Command& command, const core::RunControl& control);

// control with its deadline replaced by limit (the cancel token is kept).
core::RunControl WithLimit(core::RunControl control, std::chrono::milliseconds limit);

}  // namespace bw::apps
