#include "apps/apk_extract.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "apps/package_ops.h"
#include "apps/tool_runs.h"
#include "core/adb_commands.h"
#include "core/checked_move.h"
#include "core/files.h"

namespace bw::apps {

namespace {

namespace fs = std::filesystem;

// More numbered copies than anyone keeps; past it the folder is taken as unusable rather than searched on.
constexpr int kMaxNumberedNames = 1000;

bool Occupied(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // Unreadable counts as taken, so nothing is replaced on a guess.
  if (ec && status.type() != fs::file_type::not_found) return true;
  return fs::exists(status);
}

std::string Join(const std::string& folder, const std::string& name) {
  return core::PathText(core::FsPath(folder) / core::FsPath(name));
}

// A hidden name of our own beside the target, so a half-pulled file never carries a name the user keeps and
// the final rename stays on one file system.
std::string TemporaryPath(const std::string& folder, const std::string& package) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string path;
  do {
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kHex[random() % 16];
    path = Join(folder, "." + package + ".apk.partial-" + suffix);
  } while (Occupied(core::FsPath(path)));
  return path;
}

bool PullFailed(const ToolRun& run, const std::string& device_path, const std::string& local_path,
                const std::string& package) {
  if (!run.completed || run.exit_status != 0) return true;
  if (OutputShowsFailure(run.text, {device_path, local_path, package})) return true;
  std::error_code ec;
  return !fs::is_regular_file(core::FsPath(local_path), ec);
}

}  // namespace

std::string SavedApkName(const std::string& package, int n) {
  if (n <= 1) return package + ".apk";
  return package + " (" + std::to_string(n) + ").apk";
}

ExtractResult PullApkInto(core::CommandRunner& runner, const core::RunControl& control,
                          const std::string& tool_dir, const std::string& serial,
                          const std::string& device_path, const std::string& folder,
                          const std::string& package) {
  ExtractResult result;
  const std::string temporary = TemporaryPath(folder, package);
  const ToolRun pull = RunUnder(runner, core::AdbPull(tool_dir, serial, device_path, temporary), control);
  if (PullFailed(pull, device_path, temporary, package)) {
    result.log = pull.Log();
    core::RemoveFile(temporary);
    return result;
  }
  result.outcome = ExtractResult::Outcome::kNotSaved;
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string target = Join(folder, SavedApkName(package, n));
    // The move itself refuses a target that exists, so a file that appears meanwhile is not replaced.
    if (core::MoveFileIfValid(temporary, target)) {
      result.outcome = ExtractResult::Outcome::kSaved;
      result.saved_path = target;
      break;
    }
    if (!Occupied(core::FsPath(target))) break;
  }
  core::RemoveFile(temporary);
  return result;
}

}  // namespace bw::apps
