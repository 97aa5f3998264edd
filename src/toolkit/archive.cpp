/*
 * Parses the "7z l -slt" listing into entries, checks them against the target folder, and runs the
 * 7z list, read and unpack steps through a CommandRunner. ExtractArchive chains ListArchive,
 * ReadLinkTargets, CheckArchiveEntries and the unpack run, and returns at the first step that
 * fails. RunProblem turns a run that did not exit by itself into a result; for runs that exited,
 * the exit status and 7z's printed text decide the outcome. Path checks only look at the path
 * text: Pieces splits on both separators, and StaysInside tracks how deep a path sits below a
 * start folder.
 */
#include "toolkit/archive.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include "core/files.h"
#include "core/helper_commands.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"

namespace bw::toolkit {
namespace {

// The unpack run counts as successful only when this text is printed and the exit status is 0.
constexpr std::string_view kEverythingOk = "Everything is Ok";

// A Unix mode word ("lrwxrwxrwx") inside "A lrwxrwxrwx" or "Mode = lrwxrwxrwx".
bool ModeSaysLink(std::string_view value) {
  // The value is split on single spaces. A 10-character word beginning with 'l' counts as a link,
  // e.g. "A lrwxrwxrwx" gives the words "A" and "lrwxrwxrwx".
  size_t pos = 0;
  while (pos < value.size()) {
    size_t end = value.find(' ', pos);
    // For the last word, end is npos, so substr takes the rest of the value.
    std::string_view word = value.substr(pos, end == std::string_view::npos ? end : end - pos);
    if (word.size() == 10 && word[0] == 'l') return true;
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return false;
}

// Path pieces, "/" and "\" both separating; empty pieces and "." dropped.
std::vector<std::string> Pieces(std::string_view path) {
  std::vector<std::string> pieces;
  std::string piece;
  // Example: "a\./b//c" gives {"a","b","c"}. ".." pieces are kept so that StaysInside can count
  // them.
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!piece.empty() && piece != ".") pieces.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty() && piece != ".") pieces.push_back(piece);
  return pieces;
}

bool IsAbsolute(std::string_view path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
  // Any path whose second character is ':' counts as absolute, so "C:x" is refused just like
  // "C:\x".
  return path.size() >= 2 && path[1] == ':';  // a drive letter
}

// Walks the pieces from inside the target; false once they climb above it.
bool StaysInside(const std::vector<std::string>& start, const std::vector<std::string>& pieces) {
  // The check runs piece by piece, so climbing above the start at any point fails even if the path
  // comes back later. For example, start {} with "a/../../a" goes to "a", then to empty, and the
  // second ".." returns false.
  std::vector<std::string> at = start;
  for (const std::string& piece : pieces) {
    if (piece == "..") {
      if (at.empty()) return false;
      at.pop_back();
    } else {
      at.push_back(piece);
    }
  }
  return true;
}

bool InsideTarget(const std::string& absolute, const std::string& target) {
  if (target.empty()) return false;
  const std::filesystem::path base = core::FsPath(target).lexically_normal();
  // lexically_relative gives an empty path when no relative path exists, for example when the root
  // names differ; that case is refused. A link to the target itself gives ".", which passes.
  const std::filesystem::path relative = core::FsPath(absolute).lexically_normal().lexically_relative(base);
  if (relative.empty()) return false;
  const std::string text = core::PathText(relative);
  // A relative result that starts with ".." climbs out of the target. An absolute result never
  // lies under it.
  return text != ".." && !text.starts_with("../") && !IsAbsolute(text);
}

// Where the entries begin: after the "----------" line (the block before it describes the archive itself).
// npos when there is no such line. output has "\n" line ends.
size_t EntriesStart(const std::string& output) {
  // The rule sits at the very start, with no newline before it. 11 is the length of
  // "----------\n".
  if (output.starts_with("----------\n")) return 11;
  const size_t rule = output.find("\n----------\n");
  // 12 is the length of "\n----------\n", so the result points at the first character after the
  // rule.
  return rule == std::string::npos ? rule : rule + 12;
}

ArchiveResult Ended(ArchiveEnd end, std::string error, std::string output) {
  ArchiveResult result;
  result.end = end;
  result.error = std::move(error);
  result.output = std::move(output);
  return result;
}

// How a run that did not exit by itself ends the call; nullopt when it exited.
std::optional<ArchiveResult> RunProblem(core::CommandResult& run) {
  switch (run.end) {
    case core::RunEnd::kExited:
      return std::nullopt;
    case core::RunEnd::kCouldNotStart:
      return Ended(ArchiveEnd::kToolMissing, "无法启动解压工具 7z", std::move(run.output));
    case core::RunEnd::kCancelled:
      return Ended(ArchiveEnd::kCancelled, "解压已取消", std::move(run.output));
    case core::RunEnd::kTimedOut:
      return Ended(ArchiveEnd::kTimedOut, "解压超时，已停止", std::move(run.output));
    case core::RunEnd::kKilled:
    // Killed, stopped and any other end fall through to the generic failure below.
    case core::RunEnd::kStopped:
      break;
  }
  return Ended(ArchiveEnd::kFailed, "解压未完成，7z 已被结束", std::move(run.output));
}

}  // namespace

std::vector<ArchiveEntry> ParseSevenZipListing(std::string_view raw) {
  // Line ends are normalised so that "\r\n" listings split and match like "\n" ones.
  const std::string output = core::NormaliseLineEnds(raw);
  std::vector<ArchiveEntry> entries;
  const size_t start = EntriesStart(output);
  if (start == std::string::npos) return entries;
  std::optional<ArchiveEntry> current;
  auto finish = [&] {
    if (current) entries.push_back(std::move(*current));
    current.reset();
  };
  size_t pos = start;
  while (pos < output.size()) {
    size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    std::string_view line(output.data() + pos, end - pos);
    pos = end + 1;
    // A blank line closes the current entry.
    if (core::Trim(line).empty()) {
      finish();
      continue;
    }
    // Without " = ", the key is the trimmed text before '=' and the value is empty. So "Folder ="
    // with nothing after it leaves folder false.
    size_t equals = line.find(" = ");
    std::string_view key = equals == std::string_view::npos ? core::Trim(line.substr(0, line.find('=')))
                                                            : line.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 3);
    // A new "Path" also closes the previous entry when no blank line came between them.
    if (key == "Path") {
      finish();
      current = ArchiveEntry{std::string(value), false, false, {}, false};
      continue;
    }
    // Fields that come before the first "Path" of the entries block are ignored.
    if (!current) continue;
    if (key == "Folder") {
      current->folder = core::Trim(value) == "+";
    } else if (key == "Attributes") {
      if (core::Trim(value).starts_with("D")) current->folder = true;
      if (ModeSaysLink(value)) current->link = true;
    } else if (key == "Mode") {
      if (ModeSaysLink(value)) current->link = true;
    } else if ((key == "Symbolic Link" || key == "Hard Link") && !value.empty()) {
      current->link = true;
      current->link_target = std::string(value);
      current->hard_link = key == "Hard Link";
    }
  }
  finish();
  return entries;
}

std::optional<std::uint64_t> ExpandedSizeOfListing(std::string_view raw) {
  const std::string output = core::NormaliseLineEnds(raw);
  std::uint64_t total = 0;
  // With no rule line, pos is npos, the loop never runs, and the sum is 0 rather than nullopt.
  size_t pos = EntriesStart(output);
  while (pos < output.size()) {
    size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    const std::string_view line(output.data() + pos, end - pos);
    pos = end + 1;
    if (!line.starts_with("Size = ")) continue;
    const std::string_view value = line.substr(7);
    if (value.empty()) continue;  // 7z leaves it empty for folders
    std::uint64_t size = 0;
    const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The whole value must be digits, so "12 " or "1.5" makes the result nullopt.
    if (error != std::errc() || last != value.data() + value.size()) return std::nullopt;
    // This keeps total + size within uint64: size may be at most max − total.
    if (size > std::numeric_limits<std::uint64_t>::max() - total) return std::nullopt;
    total += size;
  }
  return total;
}

bool SaysDiskFull(std::string_view output) {
  return output.find("No space left on device") != std::string_view::npos ||
         output.find("not enough space on the disk") != std::string_view::npos;
}

std::optional<UnsafeEntry> CheckArchiveEntries(const std::vector<ArchiveEntry>& entries,
                                               const std::string& target) {
  // Paths of the links, piece by piece: nothing may be unpacked through a link, whose lexical check above
  // assumed a real folder in its place.
  std::vector<std::vector<std::string>> links;
  // Links are collected first, so an entry listed before its link is still caught.
  for (const ArchiveEntry& entry : entries) {
    if (entry.link) links.push_back(Pieces(entry.path));
  }
  for (const ArchiveEntry& entry : entries) {
    if (entry.path.empty()) return UnsafeEntry{entry.path, "条目没有名字"};
    if (IsAbsolute(entry.path)) return UnsafeEntry{entry.path, "条目是绝对路径"};
    const std::vector<std::string> pieces = Pieces(entry.path);
    // Checked from the archive root, with no start folder.
    if (!StaysInside({}, pieces)) return UnsafeEntry{entry.path, "条目用 .. 跳出了目标文件夹"};
    for (const std::vector<std::string>& link : links) {
      // Only a strict prefix counts. For link "a/l", the entry "a/l/x" is refused, while "a/l"
      // itself is not refused by this check.
      if (link.size() < pieces.size() && std::equal(link.begin(), link.end(), pieces.begin())) {
        return UnsafeEntry{entry.path, "条目位于同一压缩包中的链接之下"};
      }
    }
    if (!entry.link) continue;
    // A link whose target could not be read is refused instead of being trusted.
    if (entry.link_target.empty()) {
      return UnsafeEntry{entry.path, "条目是链接，但列表中没有它指向的位置"};
    }
    if (IsAbsolute(entry.link_target)) {
      // An absolute target is allowed only when, read as text, it lies under target.
      if (!InsideTarget(entry.link_target, target)) {
        return UnsafeEntry{entry.path, "条目是指向目标文件夹之外的链接：" + entry.link_target};
      }
      continue;
    }
    // A symbolic link's target is read from the folder that holds the link.
    std::vector<std::string> folder = pieces;
    // Example: for link "d/e/l", the folder is {"d","e"}. Target "../x" ends at {"d","x"} and
    // passes, while "../../../x" climbs out and is refused.
    if (!folder.empty()) folder.pop_back();
    // A hard link's target is read from the archive root, so it starts from an empty folder.
    if (entry.hard_link) folder.clear();
    if (!StaysInside(folder, Pieces(entry.link_target))) {
      return UnsafeEntry{entry.path, "条目是指向目标文件夹之外的链接：" + entry.link_target};
    }
  }
  return std::nullopt;
}

void ReadLinkTargets(core::CommandRunner& runner, const std::string& tool_dir, const std::string& archive,
                     std::vector<ArchiveEntry>& entries, const core::RunControl& control) {
  for (ArchiveEntry& entry : entries) {
    // Only links with an unknown target cost a 7z run.
    if (!entry.link || !entry.link_target.empty()) continue;
    // The link's content is its target. Messages and progress are off so only the content reaches the
    // shared output stream; -spd keeps * and ? in the name literal.
    const core::Command read{core::ToolProgram(tool_dir, core::kSevenZipTool),
                             {"e", "-so", "-spd", "-bso0", "-bsp0", "-bse0", "--", archive, entry.path},
                             {}};
    const core::CommandResult run = runner.Run(read, control);
    // The first failed read ends the loop. Every later link keeps an empty target, which
    // CheckArchiveEntries then refuses.
    if (run.end != core::RunEnd::kExited || run.exit_status != 0) return;
    // A target holding a line end or a zero byte is not one a link can have; it stays unknown (refused).
    if (run.output.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos) {
      entry.link_target = run.output;
    }
  }
}

ArchiveResult ListArchive(core::CommandRunner& runner, const std::string& tool_dir,
                          const std::string& archive, const core::RunControl& control) {
  const core::Command command = core::SevenZipList(tool_dir, archive);
  // An empty program means there was no archive to list, so nothing is run.
  if (command.program.empty()) return Ended(ArchiveEnd::kUnreadable, "没有指定压缩包", {});
  core::CommandResult run = runner.Run(command, control);
  if (auto problem = RunProblem(run)) return std::move(*problem);
  // Normalised so that the "\n" markers below also match output with "\r\n" line ends. The raw
  // output is what gets returned.
  const std::string text = core::NormaliseLineEnds(run.output);
  // 7z lists what it could read even when it then reports errors; a damaged archive is not unpacked.
  if (run.exit_status != 0 || text.find("\nErrors: ") != std::string::npos ||
      text.find("\nERROR") != std::string::npos || text.find("\nOpen ERROR") != std::string::npos) {
    return Ended(ArchiveEnd::kUnreadable, "7z 无法读取压缩包 " + archive, std::move(run.output));
  }
  ArchiveResult result;
  result.end = ArchiveEnd::kDone;
  result.entries = ParseSevenZipListing(text);
  result.output = std::move(run.output);
  return result;
}

ArchiveResult ExtractArchive(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& archive, const std::string& target,
                             const std::string& expected_file, const core::RunControl& control) {
  ArchiveResult listed = ListArchive(runner, tool_dir, archive, control);
  // A listing failure is returned as it is, carrying its own error text.
  if (!listed.ok()) return listed;
  // This must run before the check; otherwise every link whose target sits in its content would be
  // refused as unknown.
  ReadLinkTargets(runner, tool_dir, archive, listed.entries, control);
  if (auto unsafe = CheckArchiveEntries(listed.entries, target)) {
    listed.end = ArchiveEnd::kUnsafeEntry;
    listed.error = "已拒绝解压 " + archive + "：" + unsafe->path + "（" + unsafe->reason + "）";
    listed.unsafe = std::move(unsafe);
    return listed;
  }
  const core::Command command = core::SevenZipExtract(tool_dir, archive, target);
  if (command.program.empty()) return Ended(ArchiveEnd::kFailed, "没有指定解压目标文件夹", {});
  core::CommandResult run = runner.Run(command, control);
  // The entries that were already listed are kept on a cancelled, timed-out or stopped unpack.
  if (auto problem = RunProblem(run)) {
    problem->entries = std::move(listed.entries);
    return std::move(*problem);
  }
  ArchiveResult result;
  result.entries = std::move(listed.entries);
  result.output = std::move(run.output);
  if (run.exit_status != 0 || result.output.find(kEverythingOk) == std::string::npos) {
    // The disk-full text is told apart from other failures, so the caller can report the full
    // disk.
    const bool full = SaysDiskFull(result.output);
    result.end = full ? ArchiveEnd::kDiskFull : ArchiveEnd::kFailed;
    result.error = full ? "存放 " + target + " 的磁盘已满" : "7z 无法解压 " + archive;
    return result;
  }
  // The expected file is checked only after a successful run, as target + "/" + expected_file.
  if (!expected_file.empty() && !core::FileExists(target + "/" + expected_file)) {
    result.end = ArchiveEnd::kMissingFile;
    result.error = "解压后缺少文件：" + expected_file;
    return result;
  }
  result.end = ArchiveEnd::kDone;
  return result;
}

}  // namespace bw::toolkit
