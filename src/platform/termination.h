// Turns the system's polite requests to end the program (SIGTERM, SIGINT, SIGHUP on POSIX) into a call the
// program can answer with its ordinary close sequence, so the children it started are ended too.
#pragma once

#include <functional>

namespace bw::platform {

// Installs the watcher once per process. The callback runs on a thread of its own, once, at the first
// request; a second request ends the process the default way. Returns false when it could not be installed.
bool OnTerminationRequest(std::function<void()> callback);

}  // namespace bw::platform
