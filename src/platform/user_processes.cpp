/*
 * Filters process lists by owner and program name, and asks each match to end.
 */
#include "platform/user_processes.h"

#include <algorithm>

namespace bw::platform {

std::vector<long> SelectProcesses(const std::vector<ProcessInfo>& all, long uid, long self_pid,
                                  const std::vector<std::string>& names) {
  std::vector<long> chosen;
  for (const ProcessInfo& info : all) {
    if (info.uid != uid || info.pid == self_pid || info.pid <= 0) continue;
    // With no separator, find_last_of returns npos and npos + 1 wraps to 0, so all of argv0 is
    // kept. "/usr/bin/adb" gives "adb".
    std::string name = info.argv0.substr(info.argv0.find_last_of("/\\") + 1);
    if (name.empty()) name = info.name;
    if (std::find(names.begin(), names.end(), name) != names.end()) chosen.push_back(info.pid);
  }
  return chosen;
}

int EndCurrentUserProcessesNamed(const std::vector<std::string>& names) {
  int ended = 0;
  for (long pid : CurrentUserProcessesNamed(names)) ended += EndProcess(pid) ? 1 : 0;
  return ended;
}

}  // namespace bw::platform
