#include "core/terminal.h"

namespace bw::core {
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

std::string FindProgram(std::string_view name, const std::string& tool_dir, std::string_view path_value,
                        const IsExecutable& is_executable) {
  if (!tool_dir.empty() && is_executable(tool_dir + std::string(name))) return tool_dir + std::string(name);
  for (const std::string& entry : PathEntries(path_value)) {
    const std::string candidate = entry + std::string(name);
    if (is_executable(candidate)) return candidate;
  }
  return {};
}

std::optional<TerminalLaunch> FindTerminal(const std::string& working_dir, const std::string& tool_dir,
                                           std::string_view path_value, const IsExecutable& is_executable,
                                           const std::vector<std::string>& run) {
  struct Candidate {
    const char* name;
    std::vector<std::string> args;
    const char* run_option;  // what precedes the words to run
  };
  const std::string folder = WithoutTrailingSeparator(working_dir);
  const std::vector<Candidate> candidates = {
      {"x-terminal-emulator", {}, "-e"},
      {"gnome-terminal", {"--working-directory=" + folder}, "--"},
      {"konsole", {"--workdir", folder}, "-e"},
      {"xfce4-terminal", {"--working-directory=" + folder}, "-x"},
      {"xterm", {}, "-e"},
  };
  for (const Candidate& candidate : candidates) {
    // Only PATH counts: the tool folder holds no terminal of ours.
    const std::string program = FindProgram(candidate.name, {}, path_value, is_executable);
    if (program.empty()) continue;
    std::vector<std::string> args = candidate.args;
    if (!run.empty()) {
      args.push_back(candidate.run_option);
      args.insert(args.end(), run.begin(), run.end());
    }
    std::string path = WithoutTrailingSeparator(tool_dir);
    if (!path_value.empty()) path += kPathListSeparator + std::string(path_value);
    return TerminalLaunch{program, std::move(args), folder, path};
  }
  return std::nullopt;
}

}  // namespace bw::core
