#include "updater/package_apply.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "updater/archive_check.h"
#include "updater/journal.h"
#include "updater/tool_run.h"
#include "updater/updater_paths.h"

namespace bw::updater {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool IsDirectory(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

std::string Describe(const std::error_code& ec) { return platform::ErrorText(ec); }

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// Gives `to` the file at `from` while `from` stays where it is (a second name), or moves it where the file
// system has no second names.
void KeepSecondName(const fs::path& from, const fs::path& to, std::error_code& ec) {
  fs::create_directories(to.parent_path(), ec);
  if (ec) return;
  std::error_code link_ec;
  if (fs::is_regular_file(fs::symlink_status(from, link_ec))) {
    fs::create_hard_link(from, to, link_ec);
    if (!link_ec) return;
  }
  fs::rename(from, to, ec);
}

// Undoes the steps in reverse. A step may have been recorded without having happened, and an earlier undo cut
// short may have undone it already, so each undo looks first: a placed file goes back to the staging folder
// (only what is missing there came from it), a saved entry comes back only over nothing or over the placed
// file. A file that replaced another keeps its place until the saved one is renamed over it, so the program
// and the updater are never missing.
bool RollBack(const fs::path& run_dir, const std::vector<JournalStep>& steps, std::string* problem,
              const std::function<void(int)>& after_change = {}) {
  const fs::path staging = WorkDir(run_dir) / "staging";
  const fs::path backup = WorkDir(run_dir) / "backup";
  auto saved_before = [&steps](const fs::path& relative) {
    return std::any_of(steps.begin(), steps.end(), [&relative](const JournalStep& step) {
      return step.kind == kBackupStep && step.relative == relative;
    });
  };
  bool ok = true;
  int changes = 0;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const fs::path target = run_dir / it->relative;
    const fs::path staged = staging / it->relative;
    const std::string shown = EscapeJournalPath(it->relative.generic_string());
    std::error_code ec;
    bool changed = false;
    std::string lost;
    if (it->kind == kPlaceStep) {
      if (!Exists(staged) && Exists(target) && !IsDirectory(target)) {
        if (saved_before(it->relative)) {
          KeepSecondName(target, staged, ec);
        } else {
          fs::create_directories(staged.parent_path(), ec);
          if (!ec) fs::rename(target, staged, ec);
        }
        changed = true;
      }
    } else if (it->kind == kMakeDirStep) {
      if (IsDirectory(target)) {
        fs::remove(target, ec);
        changed = true;
      }
    } else if (it->kind == kBackupStep) {
      const fs::path saved = backup / it->relative;
      if (Exists(saved)) {
        if (!Exists(target)) {
          fs::rename(saved, target, ec);
        } else if (SameFile(saved, target)) {
          fs::remove(saved, ec);  // saved under a second name and never replaced
        } else if (SameFile(target, staged)) {
          // A folder cannot be renamed over a file.
          if (IsDirectory(saved)) fs::remove(target, ec);
          if (!ec) fs::rename(saved, target, ec);
        } else {
          ec = std::make_error_code(std::errc::file_exists);
        }
        changed = true;
      } else if (!Exists(target) || SameFile(target, staged)) {
        lost = "无法恢复“" + shown + "”：备份中已没有它\n";
      }
    }
    if (ec) lost = "无法恢复“" + shown + "”：" + Describe(ec) + "\n";
    if (!lost.empty()) {
      ok = false;
      *problem += lost;
    }
    if (changed && after_change) after_change(++changes);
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
  Swapper(const fs::path& run_dir, JournalWriter& journal, const ApplyOptions& options)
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
      // A file over a file is replaced in one rename, its old self kept in the backup under a second name.
      const bool in_one_rename = !staged_dir && fs::is_regular_file(current);
      if (fs::exists(current) && !SaveToBackup(relative, in_one_rename, problem)) return false;
      if (staged_dir) {
        if (!Record(kMakeDirStep, relative, problem)) return false;
        fs::create_directory(target, ec);
      } else {
        if (!Record(kPlaceStep, relative, problem)) return false;
        fs::rename(staging_ / relative, target, ec);
      }
      if (ec) return Fail(relative, ec, problem);
      Done();
    }
    return true;
  }

 private:
  bool SaveToBackup(const fs::path& relative, bool keep_in_place, std::string* problem) {
    std::error_code ec;
    fs::create_directories((backup_ / relative).parent_path(), ec);
    if (ec) return Fail(relative, ec, problem);
    if (!Record(kBackupStep, relative, problem)) return false;
    if (keep_in_place) {
      KeepSecondName(run_dir_ / relative, backup_ / relative, ec);
    } else {
      fs::rename(run_dir_ / relative, backup_ / relative, ec);
    }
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
  JournalWriter& journal_;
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
  if (auto unsafe = FindUnsafeUnpacked(staging)) {
    return {false, "更新包中的“" + unsafe->path + "”不安全（" + unsafe->reason + "），已拒绝。"};
  }
  const fs::path program = staging / MainProgramName();
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(program, ec))) {
    return {false, "更新包中没有主程序“" + MainProgramName() + "”。"};
  }
  // Swapped in, it could not be started, and the old one would be gone.
  if (!platform::IsExecutableFile(program.string())) {
    return {false, "更新包中的主程序“" + MainProgramName() + "”不可执行。"};
  }
  return {true, {}};
}

// Undoes what the journal on disk records; false (problem says why) when it cannot be read or a step cannot
// be undone, and then the journal stays for the next start.
bool UndoJournal(const fs::path& run_dir, const JournalContents& journal, std::string* problem,
                 const std::function<void(int)>& after_change = {}) {
  if (!journal.problem.empty()) {
    *problem += journal.problem + "\n";
    return false;
  }
  if (!RollBack(run_dir, journal.steps, problem, after_change)) return false;
  RemoveWorkDir(run_dir);
  return true;
}

}  // namespace

bool RecoverInterrupted(const fs::path& run_dir, std::string* message,
                        const std::function<void(int)>& after_change) {
  const fs::path journal = JournalPath(run_dir);
  if (!Exists(journal)) return true;
  const JournalContents contents = ReadJournal(journal);
  if (contents.problem.empty() && contents.committed) {
    FinishCommitted(run_dir);
    return true;
  }
  std::string problem;
  if (!UndoJournal(run_dir, contents, &problem, after_change)) {
    if (message) *message = "上次中断的更新未能撤销，程序文件不完整：\n" + problem;
    return false;
  }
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

  JournalWriter journal;
  if (!journal.Open(JournalPath(run_dir))) return Refuse(run_dir, "无法写入更新记录");
  Swapper swapper(run_dir, journal, options);
  const bool swapped = swapper.Run(entries, &problem);
  if (!swapped || !journal.AppendCommit()) {
    if (swapped) problem = "无法写入更新记录";
    std::string restore_problem;
    if (!UndoJournal(run_dir, ReadJournal(JournalPath(run_dir)), &restore_problem)) {
      return {false,
              "更新失败：" + problem + "\n且以下文件未能恢复，下次启动时将再次尝试：\n" + restore_problem};
    }
    return {false, "更新失败：" + problem + "\n所有文件已恢复原样。"};
  }
  if (options.after_step) options.after_step(-1);
  FinishCommitted(run_dir);
  return {true, {}};
}

}  // namespace bw::updater
