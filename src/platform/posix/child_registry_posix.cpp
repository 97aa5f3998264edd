#include "platform/posix/child_registry_posix.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace bw::platform {
namespace posix {
namespace {

// Without pidfds the close sequence looks at its children at this pace during the grace.
constexpr std::chrono::milliseconds kFallbackTick{10};

struct Registry {
  std::mutex mutex;
  bool refusing = false;
  std::map<pid_t, bool> children;  // unreaped child -> EndAllChildren asked it to end
};

// Never destroyed: threads that outlive main may still end their children while the process exits.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

ProcessExit Decode(int status) {
  if (WIFEXITED(status)) return {false, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
  return {true, -1};
}

// True when the child has ended (or is not ours any more); leaves it unreaped. Call under the lock, so the
// answer stays true until the owner reaps it under the same lock.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (r < 0 && errno == EINTR);
  return r < 0 || info.si_pid == pid;
}

// Signals every listed child that is still registered and still running; the lock keeps the ids ours.
void SignalRunning(const std::vector<pid_t>& pids, int signal_number) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (pid_t pid : pids) {
    if (registry.children.count(pid) != 0 && !HasEnded(pid)) ::kill(pid, signal_number);
  }
}

bool AnyRunning(const std::vector<pid_t>& pids) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return std::any_of(pids.begin(), pids.end(),
                     [&](pid_t pid) { return registry.children.count(pid) != 0 && !HasEnded(pid); });
}

// Waits until every pidfd reports its child's end or the deadline passes. A pidfd stays readable once its
// child has ended, so each one is dropped from the wait as soon as it fires.
void WaitForPidFds(std::vector<pollfd>& fds, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const bool all_ended = std::all_of(fds.begin(), fds.end(), [](const pollfd& fd) { return fd.fd < 0; });
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (all_ended || left.count() <= 0) return;
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    for (pollfd& fd : fds) {
      if (fd.fd >= 0 && fd.revents != 0) {
        ::close(fd.fd);
        fd.fd = -1;
      }
    }
  }
}

}  // namespace

bool SpawnRegistered(const std::function<int(pid_t*)>& spawn, pid_t* pid, int* spawn_error,
                     bool during_close) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.refusing && !during_close) return false;
  *spawn_error = spawn(pid);
  if (*spawn_error == 0) registry.children[*pid] = false;
  return true;
}

std::optional<ProcessExit> ReapIfEnded(pid_t pid) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return std::nullopt;
  ProcessExit exit = r == pid ? Decode(status) : ProcessExit{false, -1};
  if (auto it = registry.children.find(pid); it != registry.children.end()) {
    exit.ended_by_close = it->second;
    registry.children.erase(it);
  }
  return exit;
}

void WaitUntilEnded(pid_t pid) {
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  } while (r < 0 && errno == EINTR);
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace posix

void EndAllChildren(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  std::vector<pid_t> asked;
  std::vector<pollfd> ends;
  bool every_end_watched = true;
  {
    posix::Registry& registry = posix::TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.refusing = true;
    for (auto& [pid, ended_by_close] : registry.children) {
      if (posix::HasEnded(pid)) continue;
      ::kill(pid, SIGTERM);
      ended_by_close = true;
      asked.push_back(pid);
      // Opened while the id is still surely this child's.
      const int fd = posix::OpenPidFd(pid);
      if (fd >= 0) {
        ends.push_back({fd, POLLIN, 0});
      } else {
        every_end_watched = false;
      }
    }
  }
  if (asked.empty()) return;
  if (every_end_watched) {
    posix::WaitForPidFds(ends, deadline);
  } else {
    while (std::chrono::steady_clock::now() < deadline && posix::AnyRunning(asked)) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      ::poll(nullptr, 0, static_cast<int>(std::min(left, posix::kFallbackTick).count()));
    }
  }
  for (const pollfd& fd : ends) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  posix::SignalRunning(asked, SIGKILL);
}

bool ChildrenRefused() {
  posix::Registry& registry = posix::TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.refusing;
}

void AllowChildrenAgainForTesting() {
  posix::Registry& registry = posix::TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.refusing = false;
}

std::vector<long> RunningChildren() {
  posix::Registry& registry = posix::TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<long> running;
  for (const auto& [pid, ended_by_close] : registry.children) {
    if (!posix::HasEnded(pid)) running.push_back(static_cast<long>(pid));
  }
  return running;
}

}  // namespace bw::platform
