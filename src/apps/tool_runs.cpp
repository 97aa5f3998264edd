/*
 * Wraps each tool run as a ToolRun, with output line ends normalised to \n and a plain-word reason
 * whenever the tool did not exit by itself. Deadlines are set per call by copying a RunControl.
 */
#include "apps/tool_runs.h"

#include "core/tool_output.h"

namespace bw::apps {

std::string ToolRun::Log() const {
  if (error.empty()) return text;
  // A break goes in only when the text lacks a final one: "ok" and "timed out" give "ok\ntimed
  // out".
  if (text.empty() || text.back() == '\n') return text + error;
  return text + "\n" + error;
}

ToolRun RunUnder(core::CommandRunner& runner, const core::Command& command, const core::RunControl& control) {
  ToolRun run;
  if (command.program.empty()) {
    run.error = "no device named: nothing was run";
    return run;
  }
  const core::CommandResult result = runner.Run(command, control);
  run.text = core::NormaliseLineEnds(result.output);
  run.completed = result.end == core::RunEnd::kExited;
  if (run.completed) {
    run.exit_status = result.exit_status;
  } else {
    run.error = result.error.empty() ? "the tool did not finish" : result.error;
  }
  return run;
}

core::RunControl WithLimit(core::RunControl control, std::chrono::milliseconds limit) {
  control.deadline = limit;
  return control;
}

}  // namespace bw::apps
