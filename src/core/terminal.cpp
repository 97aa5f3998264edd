/*
 * Looks programs up in the tool folder and on the absolute entries of PATH, with the executable
 * test supplied by the caller. It also builds the launch for the first terminal emulator in the
 * platform's list that is found on PATH.
 */
#include "core/terminal.h"

#include "platform/desktop.h"
#include "platform/paths.h"

namespace bw::core {
namespace {

// PATH's absolute entries, each ending in a separator; a relative one would depend on where we were started.
std::vector<std::string> PathEntries(std::string_view path_value) {
  std::vector<std::string> entries;
  for (std::string entry : platform::SplitSearchPath(path_value)) {
    if (!platform::IsAbsolutePath(entry)) continue;
    if (!platform::IsDirSeparator(entry.back())) entry += platform::PreferredDirSeparator();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && platform::IsDirSeparator(path.back())) path.pop_back();
  return path;
}

}  // namespace

std::string FindProgram(std::string_view name, const std::string& tool_dir, std::string_view path_value,
                        const IsExecutable& is_executable) {
  // tool_dir is joined without a separator, so it must end in one; an empty tool_dir skips this
  // step.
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
  const std::string folder = WithoutTrailingSeparator(working_dir);
  for (const platform::TerminalCandidate& candidate : platform::TerminalCandidates(folder)) {
    // Only PATH counts: the tool folder holds no terminal of ours.
    const std::string program =
        FindProgram(platform::ExecutableName(candidate.name), {}, path_value, is_executable);
    if (program.empty()) continue;
    std::vector<std::string> args = candidate.folder_args;
    // The run words follow the candidate's run option, after its folder options; with no run words
    // the run option is left out too.
    if (!run.empty()) {
      args.push_back(candidate.run_option);
      args.insert(args.end(), run.begin(), run.end());
    }
    std::string path = WithoutTrailingSeparator(tool_dir);
    // The tool folder comes first so its tools win over the system's; with an empty PATH it is the
    // only entry.
    if (!path_value.empty()) path += platform::SearchPathSeparator() + std::string(path_value);
    return TerminalLaunch{program, std::move(args), folder, path};
  }
  return std::nullopt;
}

std::string NoTerminalMessage() {
  const std::vector<platform::TerminalCandidate> candidates = platform::TerminalCandidates({});
  std::string names;
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Names are joined with 、 and the last one with 或: three names a, b, c give a、b或c.
    if (i > 0) names += i + 1 == candidates.size() ? "或" : "、";
    names += candidates[i].name;
  }
  return "找不到终端程序：请安装" + names + "中的一个。";
}

}  // namespace bw::core
