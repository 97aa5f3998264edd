// Runs the few programs the updater needs, with argument vectors (never a shell line).
#pragma once

#include <string>
#include <vector>

namespace bw::updater {

struct ToolResult {
  bool started = false;
  int exit_code = -1;  // -1 when the tool was killed by a signal
  std::string output;  // standard output and standard error together
};

// Runs program with args under the C.UTF-8 locale, reads its output until it ends, and waits for it.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args);

// Starts program on its own (not our child, in its own session) with working folder `dir` and does not
// wait; false when it could not start.
bool StartDetached(const std::string& program, const std::string& dir);

}  // namespace bw::updater
