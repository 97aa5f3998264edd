#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/termination.h"

namespace bw::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_wake_pipe[2] = {-1, -1};

// Only async-signal-safe work here: note the request and let the watcher thread do the rest.
void OnSignal(int signal_number) {
  const int saved_errno = errno;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

bool OnTerminationRequest(std::function<void()> callback) {
  if (g_wake_pipe[0] >= 0) return false;
  if (pipe2(g_wake_pipe, O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kSignals) sigaction(signal_number, &action, nullptr);

  std::thread([callback = std::move(callback)] {
    char byte;
    ssize_t got;
    do {
      got = read(g_wake_pipe[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return;
    // A second request is not waited on: it ends the process at once.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal_number : kSignals) sigaction(signal_number, &fallback, nullptr);
    callback();
  }).detach();
  return true;
}

}  // namespace bw::platform
