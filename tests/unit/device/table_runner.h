// A command runner for the device tests: answers each command from a table keyed by "tool arg arg…" (the
// tool by its file name) and records what ran. A command with no answer could not start. Safe to call from
// several threads (the device list asks its devices side by side); set the table before.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/command_runner.h"

namespace bw::device::testing {

struct Answer {
  std::string output;
  int exit_status = 0;
};

class TableRunner : public core::CommandRunner {
 public:
  std::map<std::string, Answer> answers;
  std::set<std::string> time_out;  // commands that end at their deadline, having printed nothing
  std::vector<std::string> ran;

  core::CommandResult Run(const core::Command& command) override {
    std::string key = command.program.substr(command.program.rfind('/') + 1);
    for (const auto& arg : command.args) key += " " + arg;
    {
      std::lock_guard lock(mutex_);
      ran.push_back(key);
    }
    core::CommandResult result;
    if (time_out.contains(key)) {
      result.end = core::RunEnd::kTimedOut;
      return result;
    }
    auto it = answers.find(key);
    if (it == answers.end() || command.program.empty()) return result;
    result.end = core::RunEnd::kExited;
    result.exit_status = it->second.exit_status;
    result.output = it->second.output;
    return result;
  }
  core::CommandResult RunStreaming(const core::Command& command, const core::ChunkObserver&) override {
    return Run(command);
  }

 private:
  std::mutex mutex_;
};

}  // namespace bw::device::testing
