// Where the updater finds the package, the tools and its own work folder, all relative to the run directory.
#pragma once

#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace bw::updater {

inline constexpr const char* kPackageName = "update.7z";
inline std::string MainProgramName() { return platform::ExecutableName("bridgewick"); }

// The folder beside the run directory that holds the staging, the backup and the journal of one update.
inline std::filesystem::path WorkDir(const std::filesystem::path& run_dir) {
  return run_dir.parent_path() / (run_dir.filename().string() + ".update");
}
inline std::filesystem::path JournalPath(const std::filesystem::path& run_dir) {
  return WorkDir(run_dir) / "journal";
}

}  // namespace bw::updater
