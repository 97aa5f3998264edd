// POSIX child processes: posix_spawn with an argument vector (never a shell), one close-on-exec pipe for
// standard output and standard error, and on Linux a pidfd so the end of the child can be waited for with
// poll() next to the pipe and next to a wake event (an eventfd on Linux, a pipe elsewhere).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/error_text.h"
#include "platform/posix/child_registry_posix.h"
#include "platform/process.h"
#include "platform/system.h"

#ifdef __linux__
#include <sys/eventfd.h>
#endif

extern char** environ;

namespace bw::platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Without a pidfd the end of the child is noticed by polling waitpid at this pace.
constexpr int kFallbackTickMs = 50;
constexpr auto kDestructorGrace = std::chrono::milliseconds(200);

std::string ErrorText(int error_number) {
  return platform::ErrorText(std::error_code(error_number, std::generic_category()));
}

void CloseFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Keeps our pipe ends off 0, 1 and 2 (possible when the parent closed its standard streams), where the
// child's own dup2 would collide with them.
bool MoveAboveStandardFds(int& fd) {
  if (fd > 2) return true;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return false;
  ::close(fd);
  fd = moved;
  return true;
}

// Past this size a capture's buffer is advised to use huge pages: filling tens of MiB of fresh 4 KiB pages
// costs far more in page faults than the copying itself.
constexpr std::size_t kHugePagesFrom = 4u << 20;

void AdviseHugePages(char* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

// Grows *out geometrically so that `extra` more bytes fit. A large new buffer gets its hint before the old
// text is copied in, so every page of it is touched after the advice.
void MakeRoom(std::string* out, std::size_t extra) {
  if (out->capacity() - out->size() >= extra) return;
  const std::size_t capacity = std::max(out->capacity() * 2, out->size() + extra);
  if (capacity < kHugePagesFrom) {
    out->reserve(capacity);
    return;
  }
  std::string bigger;
  bigger.reserve(capacity);
  AdviseHugePages(bigger.data(), bigger.capacity());
  bigger.append(*out);
  out->swap(bigger);
}

// The parent's environment with the requested names replaced or removed. The strings stay owned by
// `storage` and environ; the result is only valid for the spawn call that follows.
std::vector<char*> BuildEnvironment(const std::vector<EnvChange>& changes,
                                    std::vector<std::string>& storage) {
  std::vector<char*> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view line(*entry);
    const std::string_view name = line.substr(0, line.find('='));
    const bool changed =
        std::any_of(changes.begin(), changes.end(), [&](const EnvChange& c) { return c.name == name; });
    if (!changed) env.push_back(*entry);
  }
  for (const EnvChange& change : changes) {
    if (change.value) storage.push_back(change.name + "=" + *change.value);
  }
  for (std::string& s : storage) env.push_back(s.data());
  env.push_back(nullptr);
  return env;
}

// Signals a parent may ignore or block that a fresh tool must see with their default meaning.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                   SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ};

void ResetSignals(posix_spawnattr_t* attr) {
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : kDefaultSignals) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

bool WorkingDirUsable(const ProcessRequest& request, std::string* error) {
  if (request.working_dir.empty()) return true;
  struct stat info {};
  if (::stat(request.working_dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  *error = "无法启动 " + request.program + "：工作目录 " + request.working_dir + " 不是文件夹";
  return false;
}

// The grandchild of StartDetached, between fork and exec: only async-signal-safe calls. Reports the
// errno of a failed chdir or exec through report_fd; a successful exec closes it unwritten.
[[noreturn]] void ExecDetached(const char* program, char* const* argv, char* const* envp, const char* dir,
                               int report_fd) {
  if (report_fd != 3) {
    ::dup2(report_fd, 3);
    report_fd = 3;
  }
  ::fcntl(report_fd, F_SETFD, FD_CLOEXEC);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  ::closefrom(report_fd + 1);
#endif
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd > 0) {
    ::dup2(null_fd, STDIN_FILENO);
    ::close(null_fd);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int sig : kDefaultSignals) ::sigaction(sig, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  if (dir[0] != '\0' && ::chdir(dir) != 0) {
    error = errno;
  } else {
    ::execve(program, argv, envp);
    error = errno;
  }
  [[maybe_unused]] const ssize_t written = ::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

bool StartDetached(const ProcessRequest& request, std::string* error) {
  if (request.program.empty()) {
    *error = "no program given";
    return false;
  }
  if (!WorkingDirUsable(request, error)) return false;
  std::string program = request.program;
  if (program.find('/') == std::string::npos) {
    program = FindOnPath(request.program);
    if (program.empty()) {
      *error = "无法启动 " + request.program + "：在 PATH 中找不到";
      return false;
    }
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_storage;
  std::vector<char*> envp = BuildEnvironment(request.env_changes, env_storage);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0 || !MoveAboveStandardFds(report[0]) ||
      !MoveAboveStandardFds(report[1])) {
    *error = "无法启动 " + request.program + "：无法创建管道（" + ErrorText(errno) + "）";
    return false;
  }
  // No handler of ours may run in the forked child before exec.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = ::fork();
  if (child == 0) {
    // A grandchild in a session of its own: it outlives us and is never our zombie.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild > 0 ? 0 : 1);
    ExecDetached(program.c_str(), argv.data(), envp.data(), request.working_dir.c_str(), report[1]);
  }
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  CloseFd(report[1]);
  if (child < 0) {
    CloseFd(report[0]);
    *error = "无法启动 " + request.program + "：" + ErrorText(fork_error);
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  CloseFd(report[0]);
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    *error = "无法启动 " + request.program + "：" + ErrorText(exec_error);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = "无法启动 " + request.program + "：系统无法创建进程";
    return false;
  }
  return true;
}

struct ChildProcess::Impl {
  pid_t pid = -1;
  int out_fd = -1;   // read end of the output pipe, non-blocking
  int exit_fd = -1;  // pidfd, readable once the child has ended; -1 where the system has none
  bool pipe_closed = false;
  std::optional<ProcessExit> exit;
  std::unique_ptr<char[]> buffer;

  void Ended(const ProcessExit& how) {
    exit = how;
    CloseFd(exit_fd);
  }
};

struct WakeEvent::Impl {
  std::atomic<bool> raised{false};
  int read_fd = -1;   // readable while raised; -1 when none could be made (waits then look at a short pace)
  int write_fd = -1;  // the same descriptor as read_fd for an eventfd
};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}

ChildProcess::~ChildProcess() {
  if (impl_->pid > 0 && !impl_->exit) Terminate(kDestructorGrace);
  CloseFd(impl_->out_fd);
  CloseFd(impl_->exit_fd);
}

long ChildProcess::pid() const { return impl_->pid > 0 && !impl_->exit ? impl_->pid : -1; }

bool ChildProcess::Start(const ProcessRequest& request, std::string* error) {
  Impl& s = *impl_;
  if (s.pid > 0) {
    *error = "this child was already started";
    return false;
  }
  if (request.program.empty()) {
    *error = "no program given";
    return false;
  }
  if (ChildrenRefused() && !request.during_close) {
    *error = "not starting " + request.program + ": the program is closing";
    return false;
  }
  if (!WorkingDirUsable(request, error)) return false;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = "无法启动 " + request.program + "：无法创建管道（" + ErrorText(errno) + "）";
    return false;
  }
  int read_fd = fds[0];
  int write_fd = fds[1];
  if (!MoveAboveStandardFds(read_fd) || !MoveAboveStandardFds(write_fd) ||
      ::fcntl(read_fd, F_SETFL, ::fcntl(read_fd, F_GETFL) | O_NONBLOCK) != 0) {
    const int err = errno;
    CloseFd(read_fd);
    CloseFd(write_fd);
    *error = "无法启动 " + request.program + "：" + ErrorText(err);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, write_fd, STDERR_FILENO);
  if (!request.working_dir.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.working_dir.c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Our own fds are close-on-exec; this also keeps out any a library opened without that flag.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  ResetSignals(&attr);

  std::vector<char*> argv;
  argv.reserve(request.args.size() + 2);
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_storage;
  std::vector<char*> envp = BuildEnvironment(request.env_changes, env_storage);

  pid_t pid = -1;
  int rc = 0;
  const bool on_path = request.program.find('/') == std::string::npos;
  const bool allowed = posix::SpawnRegistered(
      [&](pid_t* started) {
        return on_path ? ::posix_spawnp(started, request.program.c_str(), &actions, &attr, argv.data(),
                                        envp.data())
                       : ::posix_spawn(started, request.program.c_str(), &actions, &attr, argv.data(),
                                       envp.data());
      },
      &pid, &rc, request.during_close);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  CloseFd(write_fd);
  if (!allowed) {
    CloseFd(read_fd);
    *error = "not starting " + request.program + ": the program is closing";
    return false;
  }
  if (rc != 0) {
    CloseFd(read_fd);
    *error = "无法启动 " + request.program + "：" + ErrorText(rc);
    return false;
  }
  s.pid = pid;
  s.out_fd = read_fd;
  s.exit_fd = posix::OpenPidFd(pid);
  return true;
}

void ChildProcess::WaitForEvent(std::chrono::milliseconds timeout, const WakeEvent* wake) {
  Impl& s = *impl_;
  if (wake != nullptr && wake->raised()) return;
  pollfd fds[3];
  nfds_t count = 0;
  if (!s.pipe_closed && s.out_fd >= 0) fds[count++] = {s.out_fd, POLLIN, 0};
  if (s.exit_fd >= 0) fds[count++] = {s.exit_fd, POLLIN, 0};
  const int wake_fd = wake != nullptr ? wake->impl_->read_fd : -1;
  if (wake_fd >= 0) fds[count++] = {wake_fd, POLLIN, 0};
  const bool child_running = s.pid > 0 && !s.exit;
  const bool wake_unwatched = wake != nullptr && wake_fd < 0;
  if (count == 0 && !child_running && !wake_unwatched) return;  // nothing could ever wake us
  int timeout_ms = timeout.count() < 0 ? -1 : static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
  if ((s.exit_fd < 0 && child_running) || wake_unwatched) {
    timeout_ms = timeout_ms < 0 ? kFallbackTickMs : std::min(timeout_ms, kFallbackTickMs);
  }
  // EINTR simply returns early; callers loop.
  ::poll(fds, count, timeout_ms);
}

ReadStatus ChildProcess::Read(std::string* out, std::size_t max_bytes) {
  Impl& s = *impl_;
  if (s.pipe_closed || s.out_fd < 0) return ReadStatus::kClosed;
  if (!s.buffer) s.buffer = std::make_unique<char[]>(kBufferSize);
  const std::size_t want = std::min(max_bytes, kBufferSize);
  ssize_t got;
  do {
    got = ::read(s.out_fd, s.buffer.get(), want);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    MakeRoom(out, static_cast<std::size_t>(got));
    out->append(s.buffer.get(), static_cast<std::size_t>(got));
    return ReadStatus::kData;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadStatus::kNothingNow;
  s.pipe_closed = true;
  return ReadStatus::kClosed;
}

std::size_t ChildProcess::PendingBytes() const {
  int count = 0;
  if (impl_->pipe_closed || impl_->out_fd < 0 || ::ioctl(impl_->out_fd, FIONREAD, &count) != 0) return 0;
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::optional<ProcessExit> ChildProcess::PollExit() {
  Impl& s = *impl_;
  if (s.exit || s.pid <= 0) return s.exit;
  if (auto ended = posix::ReapIfEnded(s.pid)) s.Ended(*ended);
  return s.exit;
}

ProcessExit ChildProcess::Terminate(std::chrono::milliseconds grace) {
  Impl& s = *impl_;
  if (auto ended = PollExit(); ended || s.pid <= 0) return ended.value_or(ProcessExit{});
  // The pid stays ours until we reap it, so signalling by pid cannot hit another process.
  ::kill(s.pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    if (auto ended = PollExit()) return *ended;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd fd{s.exit_fd, POLLIN, 0};
    if (s.exit_fd >= 0) {
      ::poll(&fd, 1, static_cast<int>(left));
    } else {
      ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left, 10)));
    }
  }
  ::kill(s.pid, SIGKILL);
  // Waited for without the registry's lock, then reaped under it.
  posix::WaitUntilEnded(s.pid);
  if (auto ended = PollExit()) return *ended;
  s.Ended(ProcessExit{true, SIGKILL});
  return *s.exit;
}

WakeEvent::WakeEvent() : impl_(std::make_unique<Impl>()) {
#ifdef EFD_CLOEXEC
  impl_->read_fd = impl_->write_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
#else
  int fds[2];
  if (::pipe(fds) == 0) {
    for (int fd : fds) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    impl_->read_fd = fds[0];
    impl_->write_fd = fds[1];
  }
#endif
}

WakeEvent::~WakeEvent() {
  if (impl_->write_fd != impl_->read_fd) CloseFd(impl_->write_fd);
  CloseFd(impl_->read_fd);
}

void WakeEvent::Raise() {
  if (impl_->raised.exchange(true) || impl_->write_fd < 0) return;
  const std::uint64_t one = 1;  // an eventfd takes exactly eight bytes; a pipe takes any of them
  ssize_t written;
  do {
    written = ::write(impl_->write_fd, &one, sizeof one);
  } while (written < 0 && errno == EINTR);
}

void WakeEvent::Lower() {
  if (!impl_->raised.exchange(false) || impl_->read_fd < 0) return;
  std::uint64_t drained[8];
  while (::read(impl_->read_fd, drained, sizeof drained) > 0) {
  }
}

bool WakeEvent::raised() const { return impl_->raised.load(); }

bool WakeEvent::WaitForAny(const std::vector<const WakeEvent*>& events, std::chrono::milliseconds timeout) {
  const auto any_raised = [&] {
    return std::any_of(events.begin(), events.end(), [](const WakeEvent* e) { return e->raised(); });
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<pollfd> fds;
  bool all_watched = true;
  for (const WakeEvent* event : events) {
    if (event->impl_->read_fd >= 0) {
      fds.push_back({event->impl_->read_fd, POLLIN, 0});
    } else {
      all_watched = false;
    }
  }
  for (;;) {
    if (any_raised()) return true;
    int wait_ms = -1;
    if (timeout.count() >= 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    if (!all_watched) wait_ms = wait_ms < 0 ? kFallbackTickMs : std::min(wait_ms, kFallbackTickMs);
    ::poll(fds.data(), fds.size(), wait_ms);
  }
}

}  // namespace bw::platform
