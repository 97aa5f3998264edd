// Finding and ending processes by id: the program's own children when it closes, and the user's own
// platform-tool processes, which the close sequence ends on purpose.
#pragma once

#include <string>
#include <vector>

namespace bw::platform {

// Asks the process to end (SIGTERM where there are signals). False when there is no such process or it is
// not ours to end.
bool EndProcess(long pid);

// What the system says about one running process.
struct ProcessInfo {
  long pid = 0;
  long uid = -1;      // owner; -1 where the system has no such notion
  std::string name;   // the program's file name as the system records it (may be cut short)
  std::string argv0;  // the first word of its command line
};

// The processes among `all` that belong to `uid`, are not `self_pid`, and whose program file name (the base
// name of argv0, else the recorded name) is one of `names`, compared exactly.
std::vector<long> SelectProcesses(const std::vector<ProcessInfo>& all, long uid, long self_pid,
                                  const std::vector<std::string>& names);

// Every process of the current user named one of `names` (other than this one), by the rule above.
std::vector<long> CurrentUserProcessesNamed(const std::vector<std::string>& names);

// Ends every process of the current user named one of `names`; returns how many were asked to end.
int EndCurrentUserProcessesNamed(const std::vector<std::string>& names);

}  // namespace bw::platform
