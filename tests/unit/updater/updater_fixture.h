// A program folder and update packages built with the real 7-Zip, and a snapshot of a folder tree to compare.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>

#include "fixtures/temp_dir.h"
#include "updater/package_apply.h"
#include "updater/tool_run.h"

namespace bw::updater::testing {

namespace fs = std::filesystem;

// 7zz (Debian's 7-Zip) or p7zip's 7z from PATH; empty when neither is installed.
inline std::string RealSevenZip() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    for (const char* name : {"7zz", "7z"}) {
      const fs::path candidate = fs::path(dir) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

// Every entry below root: "dir", "file:<bytes>" or "link:<target>", with the permission bits of files.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string relative = it->path().lexically_relative(root).generic_string();
    const fs::file_status status = it->symlink_status(ec);
    if (fs::is_symlink(status)) {
      tree[relative] = "link:" + fs::read_symlink(it->path(), ec).string();
    } else if (fs::is_directory(status)) {
      tree[relative] = "dir";
    } else {
      std::string bytes = bw::testing::ReadTextFile(it->path().string());
      // Long files (the package) by size and hash, so a failed comparison stays readable.
      if (bytes.size() > 80)
        bytes = std::to_string(bytes.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(bytes));
      tree[relative] = "file:" + bytes + " mode:" + std::to_string(static_cast<int>(status.permissions()));
    }
  }
  return tree;
}

inline bool WriteFile(const fs::path& path, const std::string& bytes, bool executable = false) {
  if (!bw::testing::WriteTextFile(path.string(), bytes)) return false;
  std::error_code ec;
  if (executable)
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, ec);
  return !ec;
}

// A main program that records in its folder that it was started, and from where.
inline std::string RecordingProgram(const std::string& version) {
  return "#!/bin/sh\necho \"" + version + " $(pwd)\" > \"$(dirname \"$0\")/started-" + version + ".txt\"\n";
}

// A program folder as the online update leaves it: the old program, user data and a tool folder whose 7z is
// the real one.
struct ProgramFolder {
  bw::testing::TempDir base;
  fs::path run_dir;
  fs::path content;  // what the next package holds

  ProgramFolder()
      : run_dir(fs::path(base.path()) / "程序 folder"), content(fs::path(base.path()) / "package") {
    WriteFile(run_dir / "bridgewick", RecordingProgram("old"), true);
    WriteFile(run_dir / "lib" / "core.txt", "old core");
    WriteFile(run_dir / "lib" / "kept.txt", "kept");
    WriteFile(run_dir / "Data" / "Config" / "Option.ini", "[user]\nsetting=1\n");
    WriteFile(run_dir / "zz" / "last.txt", "old last");
    WriteFile(run_dir / ".bridgewick.lock", "");  // the main program has run here before
    std::error_code ec;
    fs::create_directories(run_dir / "ADB", ec);
    fs::create_symlink(RealSevenZip(), run_dir / "ADB" / "7z", ec);
  }

  // A complete new release: the program, a changed and a new file, a new folder, a file replacing a folder.
  void FillContent() {
    WriteFile(content / "bridgewick", RecordingProgram("new"), true);
    WriteFile(content / "lib" / "core.txt", "new core");
    WriteFile(content / "lib" / "added.txt", "added");
    WriteFile(content / "docs" / "新 readme.txt", "readme");
    WriteFile(content / "zz" / "last.txt", "new last");
  }

  // n more files, many/f00 … , in the folder and (changed) in the package: two swaps each.
  void AddManyFiles(int n) {
    for (int i = 0; i < n; ++i) {
      const std::string name =
          std::string("f") + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10);
      WriteFile(run_dir / "many" / name, "old " + name);
      WriteFile(content / "many" / name, "new " + name);
    }
  }

  // Packs content into run_dir/update.7z with the real 7-Zip (links stored as links).
  bool Pack(const std::vector<std::string>& extra_args = {}) {
    std::vector<std::string> args{"a", "-snl"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    args.push_back((run_dir / "update.7z").string());
    args.push_back((content / "*").string());
    const ToolResult result = RunTool(RealSevenZip(), args);
    return result.started && result.exit_code == 0;
  }
};

// Runs the update in a child process that is killed (ends at once, no clean-up) after `step`.
inline int ApplyAndDieAfter(const fs::path& run_dir, int step) {
  const pid_t child = fork();
  if (child == 0) {
    ApplyOptions options;
    options.after_step = [step](int done) {
      if (done == step) _exit(77);
    };
    ApplyUpdate(run_dir, options);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the recovery of an interrupted update in a child process that is killed after its `change`th change;
// 77 when it was killed, 0 when the recovery ended first, 1 when it failed.
inline int RecoverAndDieAfter(const fs::path& run_dir, int change) {
  const pid_t child = fork();
  if (child == 0) {
    std::string message;
    const bool recovered = RecoverInterrupted(run_dir, &message, [change](int done) {
      if (done == change) _exit(77);
    });
    _exit(recovered ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How many entries of `before` are missing or different in `after`.
inline int Lost(const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after) {
  int lost = 0;
  for (const auto& [path, value] : before) {
    const auto found = after.find(path);
    if (found == after.end() || found->second != value) ++lost;
  }
  return lost;
}

}  // namespace bw::updater::testing
