/*
 * Lists processes by scanning the numeric entries of /proc. Each owner comes from the directory's
 * stat and the names from comm and cmdline, and the list is then handed to SelectProcesses. Ending
 * a process sends it SIGTERM.
 */
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/user_processes.h"

namespace bw::platform {
namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; one that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<ProcessInfo> RunningProcesses() {
  std::vector<ProcessInfo> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string id = entry->d_name;
    // Only all-digit entries are process directories; others, such as self, are skipped.
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) { return std::isdigit(c) != 0; })) {
      continue;
    }
    const std::string dir = "/proc/" + id;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) continue;  // already gone
    ProcessInfo info;
    info.pid = std::stol(id);
    info.uid = static_cast<long>(st.st_uid);
    info.name = ReadSmallFile(dir + "/comm");
    if (!info.name.empty() && info.name.back() == '\n') info.name.pop_back();
    const std::string cmdline = ReadSmallFile(dir + "/cmdline");
    // cmdline separates arguments with NUL bytes, so the text before the first one is argv0. An
    // empty cmdline leaves argv0 empty.
    info.argv0 = cmdline.substr(0, cmdline.find('\0'));
    all.push_back(std::move(info));
  }
  ::closedir(proc);
  return all;
}

}  // namespace

bool EndProcess(long pid) {
  // Zero and negative ids are refused, since kill would then signal a process group or every
  // process.
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

std::vector<long> CurrentUserProcessesNamed(const std::vector<std::string>& names) {
  return SelectProcesses(RunningProcesses(), static_cast<long>(::getuid()), static_cast<long>(::getpid()),
                         names);
}

}  // namespace bw::platform
