// The process-wide list of our unreaped children, shared by ChildProcess and EndAllChildren. A child is
// reaped only under the list's lock and signalled by others only under it too, so no signal ever reaches a
// process that merely reuses the id of a child we already reaped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>

#include "platform/process.h"

namespace bw::platform::posix {

// Starts a child through spawn (which returns 0 or an error number and sets the id) and adds it to the list
// under one lock, so the close sequence either knows the child or runs before it exists. False, with
// nothing started, once EndAllChildren has run (unless during_close); otherwise true with *spawn_error set
// to spawn's answer.
bool SpawnRegistered(const std::function<int(pid_t*)>& spawn, pid_t* pid, int* spawn_error,
                     bool during_close = false);

// Reaps the child when it has ended, without blocking, and forgets it; nothing while it still runs. A
// child someone else reaped (its status lost) reads as an exit with code -1.
std::optional<ProcessExit> ReapIfEnded(pid_t pid);

// Blocks until the child has ended, leaving it unreaped.
void WaitUntilEnded(pid_t pid);

// A pidfd for the child, or -1 where the system has none.
int OpenPidFd(pid_t pid);

}  // namespace bw::platform::posix
