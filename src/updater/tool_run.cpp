/*
 * Runs tools through the platform process wrapper and starts the main program detached through the
 * platform's own call. RunTool gathers the whole output before it waits for the exit.
 */
#include "updater/tool_run.h"

#include "platform/process.h"

namespace bw::updater {

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args) {
  ToolResult result;
  platform::ProcessRequest request;
  request.program = program;
  request.args = args;
  // A translated 7-Zip would not print the words the updater reads.
  request.env_changes = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", std::nullopt}};
  platform::ChildProcess child;
  std::string error;
  if (!child.Start(request, &error)) {
    result.output = error;
    return result;
  }
  result.started = true;
  constexpr std::size_t kReadSize = 64 * 1024;
  for (;;) {
    const platform::ReadStatus status = child.Read(&result.output, kReadSize);
    if (status == platform::ReadStatus::kClosed) break;
    // With nothing to read yet, it blocks for the child's next event instead of spinning.
    if (status == platform::ReadStatus::kNothingNow) child.WaitForEvent(std::chrono::milliseconds(-1));
  }
  std::optional<platform::ProcessExit> exit;
  while (!(exit = child.PollExit())) child.WaitForEvent(std::chrono::milliseconds(-1));
  result.exit_code = exit->signalled ? -1 : exit->code;
  return result;
}

bool StartDetached(const std::string& program, const std::string& dir) {
  platform::ProcessRequest request;
  request.program = program;
  request.working_dir = dir;
  std::string error;
  return platform::StartDetached(request, &error);
}

}  // namespace bw::updater
