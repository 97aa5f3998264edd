/*
 * Runs tools with posix_spawn, with their standard output and error joined on one pipe and
 * standard input on /dev/null. Each tool gets this process's environment with LANGUAGE dropped and
 * LC_ALL forced to C.UTF-8. StartDetached double-forks into a new session and learns through a
 * close-on-exec pipe whether the exec succeeded.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "updater/tool_run.h"

extern char** environ;

namespace bw::updater {

namespace {

std::vector<std::string> ToolEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("LC_ALL=") || text.starts_with("LANGUAGE=")) continue;
    env.emplace_back(text);
  }
  // A translated 7-Zip would not print the words the updater reads.
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

// The pointers aim into texts, which must stay alive and unchanged while they are used. The final
// null ends the argv or envp array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args) {
  ToolResult result;
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the tool. Only the copies dup2 makes as descriptors
  // 1 and 2 stay open across exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  std::vector<std::string> argv_texts{program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = ToolEnvironment();
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(env_texts);
  pid_t pid = -1;
  const int spawn_error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // Unless the parent drops its write end, read would never see end of file.
  close(pipe_fds[1]);
  if (spawn_error != 0) {
    close(pipe_fds[0]);
    result.output = std::strerror(spawn_error);
    return result;
  }
  result.started = true;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool StartDetached(const std::string& program, const std::string& dir) {
  // exec failure is reported through a pipe that a successful exec closes.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // A grandchild in its own session, so the new program outlives the updater and is never its zombie.
    setsid();
    const pid_t grandchild = fork();
    // The middle child exits at once, with 1 when the second fork failed. So waitpid returns soon
    // and the grandchild is left to be reparented.
    if (grandchild != 0) _exit(grandchild > 0 ? 0 : 1);
    int error = 0;
    if (chdir(dir.c_str()) != 0) {
      error = errno;
    } else {
      char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
      execv(program.c_str(), argv);
      error = errno;
    }
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  do {
    // Reads 0 only once every write end is closed, by a successful exec or by an exit, so this
    // waits for the grandchild's exec. A written errno gives a positive count and so false.
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace bw::updater
