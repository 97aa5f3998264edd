#include "updater/package_apply.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "platform/system.h"
#include "updater/archive_check.h"
#include "updater/tool_run.h"
#include "updater/updater_paths.h"

namespace bw::updater {

namespace fs = std::filesystem;

namespace {

// Journal lines, written and synced before the step they name: "B path" (existing entry moved to the backup),
// "D path" (folder created), "P path" (new file moved into place), "C" (every file is in place).
constexpr char kBackup = 'B';
constexpr char kMakeDir = 'D';
constexpr char kPlace = 'P';
constexpr char kCommit = 'C';

struct Step {
  char kind;
  fs::path relative;
};

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string Describe(const std::error_code& ec) { return platform::ErrorText(ec); }

class Journal {
 public:
  bool Open(const fs::path& path) {
    path_ = path;
    out_.open(path, std::ios::binary | std::ios::trunc);
    return out_.is_open();
  }
  bool Append(char kind, const fs::path& relative) {
    std::string line(1, kind);
    if (!relative.empty()) line += " " + relative.generic_string();
    line += "\n";
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    return out_.good() && platform::SyncToDisk(path_.string());
  }

 private:
  fs::path path_;
  std::ofstream out_;
};

// Complete lines only: a line cut short by a crash names a step that was never started.
std::vector<Step> ReadJournal(const fs::path& path, bool* committed) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<Step> steps;
  *committed = false;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line == "C") {
      *committed = true;
    } else if (line.size() > 2 && line[1] == ' ') {
      steps.push_back({line[0], fs::path(line.substr(2))});
    }
  }
  return steps;
}

// Undoes the steps in reverse; every step may have been recorded without having happened.
bool RollBack(const fs::path& run_dir, const std::vector<Step>& steps, std::string* problem) {
  const fs::path backup = WorkDir(run_dir) / "backup";
  bool ok = true;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const fs::path target = run_dir / it->relative;
    std::error_code ec;
    if (it->kind == kPlace) {
      if (Exists(target) && !fs::is_directory(fs::symlink_status(target, ec))) fs::remove(target, ec);
    } else if (it->kind == kMakeDir) {
      if (fs::is_directory(fs::symlink_status(target, ec))) fs::remove(target, ec);
    } else if (it->kind == kBackup) {
      const fs::path saved = backup / it->relative;
      if (Exists(saved)) {
        if (Exists(target)) {
          ec = std::make_error_code(std::errc::file_exists);
        } else {
          fs::rename(saved, target, ec);
        }
      }
    }
    if (ec) {
      ok = false;
      *problem += "无法恢复“" + it->relative.generic_string() + "”：" + Describe(ec) + "\n";
    }
  }
  return ok;
}

void RemoveWorkDir(const fs::path& run_dir) {
  std::error_code ec;
  fs::remove(JournalPath(run_dir), ec);
  fs::remove_all(WorkDir(run_dir), ec);
}

std::string FindSevenZip(const fs::path& run_dir) {
  for (const char* name : {"7z", "7zz", "7za"}) {
    const fs::path candidate = run_dir / "ADB" / platform::ExecutableName(name);
    if (platform::IsExecutableFile(candidate.string())) return candidate.string();
  }
  return {};
}

// The entries of the staging folder, parents before their children.
std::vector<fs::path> StagedEntries(const fs::path& staging, std::string* problem) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path().lexically_relative(staging));
  }
  if (ec) *problem = "无法读取解压后的文件：" + Describe(ec);
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
  return entries;
}

class Swapper {
 public:
  Swapper(const fs::path& run_dir, Journal& journal, const ApplyOptions& options)
      : run_dir_(run_dir),
        staging_(WorkDir(run_dir) / "staging"),
        backup_(WorkDir(run_dir) / "backup"),
        journal_(journal),
        options_(options) {}

  // Moves every staged entry into place; on failure, problem names the entry.
  bool Run(const std::vector<fs::path>& entries, std::string* problem) {
    for (const fs::path& relative : entries) {
      std::error_code ec;
      const bool staged_dir = fs::is_directory(fs::symlink_status(staging_ / relative, ec));
      const fs::path target = run_dir_ / relative;
      const fs::file_status current = fs::symlink_status(target, ec);
      const bool target_dir = fs::is_directory(current);
      if (staged_dir && target_dir) continue;
      if (fs::exists(current) && !MoveToBackup(relative, problem)) return false;
      if (staged_dir) {
        if (!Record(kMakeDir, relative, problem)) return false;
        fs::create_directory(target, ec);
      } else {
        if (!Record(kPlace, relative, problem)) return false;
        fs::rename(staging_ / relative, target, ec);
      }
      if (ec) return Fail(relative, ec, problem);
      Done();
    }
    return true;
  }

 private:
  bool MoveToBackup(const fs::path& relative, std::string* problem) {
    std::error_code ec;
    fs::create_directories((backup_ / relative).parent_path(), ec);
    if (ec) return Fail(relative, ec, problem);
    if (!Record(kBackup, relative, problem)) return false;
    fs::rename(run_dir_ / relative, backup_ / relative, ec);
    if (ec) return Fail(relative, ec, problem);
    Done();
    return true;
  }

  bool Record(char kind, const fs::path& relative, std::string* problem) {
    if (journal_.Append(kind, relative)) return true;
    *problem = "无法写入更新记录";
    return false;
  }

  void Done() {
    if (options_.after_step) options_.after_step(++step_);
  }

  static bool Fail(const fs::path& relative, const std::error_code& ec, std::string* problem) {
    *problem = "无法替换“" + relative.generic_string() + "”：" + Describe(ec);
    return false;
  }

  fs::path run_dir_;
  fs::path staging_;
  fs::path backup_;
  Journal& journal_;
  const ApplyOptions& options_;
  int step_ = 0;
};

// Finishes a committed update: the package, the staging and the backup go, the journal last but one.
void FinishCommitted(const fs::path& run_dir) {
  std::error_code ec;
  fs::remove(run_dir / kPackageName, ec);
  RemoveWorkDir(run_dir);
}

ApplyResult Refuse(const fs::path& run_dir, const std::string& why) {
  RemoveWorkDir(run_dir);
  return {false, why + "\n程序文件未作任何改动。"};
}

ApplyResult Unpack(const fs::path& run_dir, const fs::path& staging) {
  const fs::path package = run_dir / kPackageName;
  const std::string seven_zip = FindSevenZip(run_dir);
  if (seven_zip.empty()) return {false, "未找到解压工具：" + (run_dir / "ADB" / "7z").string()};
  const ToolResult listing = RunTool(seven_zip, {"l", "-slt", package.string()});
  if (!listing.started || listing.exit_code != 0) return {false, "无法读取更新包：\n" + listing.output};
  if (auto unsafe = FindUnsafeEntry(listing.output)) {
    return {false, "更新包中的“" + unsafe->path + "”不安全（" + unsafe->reason + "），已拒绝。"};
  }
  const ToolResult unpacked = RunTool(seven_zip, {"x", "-y", "-o" + staging.string(), package.string()});
  if (!unpacked.started || unpacked.exit_code != 0) return {false, "解压更新包失败：\n" + unpacked.output};
  if (auto unsafe = FindOutwardLink(staging)) {
    return {false, "更新包中的“" + unsafe->path + "”不安全（" + unsafe->reason + "），已拒绝。"};
  }
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(staging / MainProgramName(), ec))) {
    return {false, "更新包中没有主程序“" + MainProgramName() + "”。"};
  }
  return {true, {}};
}

}  // namespace

bool RecoverInterrupted(const fs::path& run_dir, std::string* message) {
  const fs::path journal = JournalPath(run_dir);
  if (!Exists(journal)) return true;
  bool committed = false;
  const std::vector<Step> steps = ReadJournal(journal, &committed);
  if (committed) {
    FinishCommitted(run_dir);
    return true;
  }
  std::string problem;
  if (!RollBack(run_dir, steps, &problem)) {
    // The journal stays, so the next start tries again.
    if (message) *message = "上次中断的更新未能撤销：\n" + problem;
    return false;
  }
  RemoveWorkDir(run_dir);
  return true;
}

ApplyResult FinishInterrupted(const fs::path& run_dir, const ApplyOptions& options) {
  platform::UpdaterRunLock lock;
  if (!lock.Acquire(run_dir.string(), options.on_waiting)) {
    return {false, "无法确认主程序已经退出：" +
                       platform::ErrorText(std::error_code(errno, std::generic_category()))};
  }
  if (options.may_proceed && !options.may_proceed()) return {false, "更新已取消。"};
  std::string message;
  if (!RecoverInterrupted(run_dir, &message)) return {false, message};
  return {true, {}};
}

ApplyResult ApplyUpdate(const fs::path& run_dir, const ApplyOptions& options) {
  platform::UpdaterRunLock lock;
  if (!lock.Acquire(run_dir.string(), options.on_waiting)) {
    return {false, "无法确认主程序已经退出：" +
                       platform::ErrorText(std::error_code(errno, std::generic_category()))};
  }
  if (options.may_proceed && !options.may_proceed()) return {false, "更新已取消。"};
  std::string message;
  if (!RecoverInterrupted(run_dir, &message)) return {false, message};
  std::error_code ec;
  if (!fs::is_regular_file(run_dir / kPackageName, ec)) return {false, "未找到更新包，请重新下载更新！"};

  const fs::path work = WorkDir(run_dir);
  const fs::path staging = work / "staging";
  fs::remove_all(work, ec);
  fs::create_directories(staging, ec);
  if (ec) return Refuse(run_dir, "无法创建临时文件夹“" + staging.string() + "”：" + Describe(ec));
  if (ApplyResult unpacked = Unpack(run_dir, staging); !unpacked.applied)
    return Refuse(run_dir, unpacked.message);
  std::string problem;
  const std::vector<fs::path> entries = StagedEntries(staging, &problem);
  if (!problem.empty()) return Refuse(run_dir, problem);

  Journal journal;
  if (!journal.Open(JournalPath(run_dir))) return Refuse(run_dir, "无法写入更新记录");
  Swapper swapper(run_dir, journal, options);
  if (!swapper.Run(entries, &problem)) {
    bool committed = false;
    std::string restore_problem;
    if (!RollBack(run_dir, ReadJournal(JournalPath(run_dir), &committed), &restore_problem)) {
      return {false,
              "更新失败：" + problem + "\n且以下文件未能恢复，下次启动时将再次尝试：\n" + restore_problem};
    }
    RemoveWorkDir(run_dir);
    return {false, "更新失败：" + problem + "\n所有文件已恢复原样。"};
  }
  if (!journal.Append(kCommit, {})) {
    bool committed = false;
    std::string restore_problem;
    RollBack(run_dir, ReadJournal(JournalPath(run_dir), &committed), &restore_problem);
    if (restore_problem.empty()) RemoveWorkDir(run_dir);
    return {false, "无法写入更新记录，更新已撤销。\n" + restore_problem};
  }
  if (options.after_step) options.after_step(-1);
  FinishCommitted(run_dir);
  return {true, {}};
}

}  // namespace bw::updater
