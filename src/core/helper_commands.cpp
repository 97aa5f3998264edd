/*
 * Builds Command values for the helper tools after checking each required input, and a failed
 * check gives an empty Command. Tool resolves the program in the tool folder and keeps every
 * argument as its own element.
 */
#include "core/helper_commands.h"

#include <utility>
#include <vector>

#include "core/text.h"
#include "core/tools.h"

namespace bw::core {

namespace {

Command Tool(const std::string& tool_dir, std::string_view tool, std::vector<std::string> args) {
  return Command{ToolProgram(tool_dir, tool), std::move(args), {}};
}

bool IsHttpUrl(std::string_view url) {
  std::string lower = AsciiLower(url.substr(0, 8));
  return lower.starts_with("http://") || lower.starts_with("https://");
}

// 7z reads a word starting with "-" as a switch and one starting with "@" as a list file, even in the
// archive's place; "./" keeps such a relative path the same file.
std::string ArchiveArgument(const std::string& path) {
  if (!path.empty() && path.front() == '@') return "./" + path;
  return PathArgument(path);
}

}  // namespace

Command ScrcpyMirror(const std::string& tool_dir, const std::string& serial, DeviceScreen screen) {
  if (serial.empty()) return {};
  // The serial is its own argument after -s, never joined to it.
  std::vector<std::string> args = {"-s", serial};
  if (screen == DeviceScreen::kTurnedOff) args.emplace_back("--turn-screen-off");
  args.emplace_back("--stay-awake");
  return Tool(tool_dir, kScrcpyTool, std::move(args));
}

Command Aria2Download(const std::string& tool_dir, const std::string& url, const std::string& folder) {
  if (!IsHttpUrl(url) || folder.empty()) return {};
  return Tool(tool_dir, kAria2Tool, {url, "-d", folder});
}

Command SevenZipExtract(const std::string& tool_dir, const std::string& archive_path,
                        const std::string& target_dir) {
  if (archive_path.empty() || target_dir.empty()) return {};
  // The -o switch and the target folder form one argument, since 7z takes the folder attached to
  // the switch.
  return Tool(tool_dir, kSevenZipTool, {"x", "-aos", "-o" + target_dir, ArchiveArgument(archive_path)});
}

Command SevenZipList(const std::string& tool_dir, const std::string& archive_path) {
  if (archive_path.empty()) return {};
  return Tool(tool_dir, kSevenZipTool, {"l", "-slt", ArchiveArgument(archive_path)});
}

}  // namespace bw::core
