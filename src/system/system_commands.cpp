#include "system/system_commands.h"

#include "core/adb_commands.h"

namespace bw::system {
namespace {

#ifdef _WIN32
constexpr char kPathListSeparator = ';';
constexpr char kDirSeparator = '\\';
#else
constexpr char kPathListSeparator = ':';
constexpr char kDirSeparator = '/';
#endif

bool IsAbsolute(std::string_view path) {
#ifdef _WIN32
  return path.size() > 2 && path[1] == ':';
#else
  return !path.empty() && path.front() == '/';
#endif
}

std::vector<std::string> PathEntries(std::string_view path_value) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start <= path_value.size()) {
    size_t end = path_value.find(kPathListSeparator, start);
    if (end == std::string_view::npos) end = path_value.size();
    std::string entry(path_value.substr(start, end - start));
    if (IsAbsolute(entry)) {
      if (entry.back() != kDirSeparator) entry += kDirSeparator;
      entries.push_back(std::move(entry));
    }
    start = end + 1;
  }
  return entries;
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == kDirSeparator) path.pop_back();
  return path;
}

}  // namespace

core::Command AdvancedRebootCommand(const std::string& tool_dir, const std::string& serial, int index) {
  if (index < 0 || index >= static_cast<int>(kRebootTargets.size())) return {};
  return core::AdbReboot(tool_dir, serial, kRebootTargets[static_cast<size_t>(index)].mode);
}

std::string CaptivePortalCheckUrl(const char* environment_value) {
  if (environment_value != nullptr && *environment_value != '\0') return environment_value;
  return kDefaultCaptivePortalCheckUrl;
}

std::string FindProgram(std::string_view name, const std::string& tool_dir, std::string_view path_value,
                        const IsExecutable& is_executable) {
  if (!tool_dir.empty() && is_executable(tool_dir + std::string(name))) return tool_dir + std::string(name);
  for (const std::string& entry : PathEntries(path_value)) {
    const std::string candidate = entry + std::string(name);
    if (is_executable(candidate)) return candidate;
  }
  return {};
}

std::optional<TerminalLaunch> FindTerminal(const std::string& tool_dir, std::string_view path_value,
                                           const IsExecutable& is_executable) {
  const std::string folder = WithoutTrailingSeparator(tool_dir);
  struct Candidate {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Candidate> candidates = {
      {"x-terminal-emulator", {}},
      {"gnome-terminal", {"--working-directory=" + folder}},
      {"konsole", {"--workdir", folder}},
      {"xfce4-terminal", {"--working-directory=" + folder}},
      {"xterm", {}},
  };
  for (const Candidate& candidate : candidates) {
    // Only PATH counts: the tool folder holds no terminal of ours.
    const std::string program = FindProgram(candidate.name, {}, path_value, is_executable);
    if (program.empty()) continue;
    std::string path = folder;
    if (!path_value.empty()) path += kPathListSeparator + std::string(path_value);
    return TerminalLaunch{program, candidate.args, folder, path};
  }
  return std::nullopt;
}

bool AdbAnswerFailed(std::string_view output) {
  for (std::string_view sign : {"error:", "Failure", "Exception", "not found", "Permission denied", "denied",
                                "inaccessible", "No such file"}) {
    if (output.find(sign) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace bw::system
