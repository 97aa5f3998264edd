/*
 * Picks where the program keeps its data. ReadRunModeFacts gathers the facts from the environment
 * and the file system. DecideRunLayout reads nothing itself and only turns the facts into a
 * layout, so a test can hand it facts directly.
 */
#include "core/run_mode.h"

#include "core/files.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace bw::core {

namespace {

std::string WithoutTrailingSeparators(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

// An unset variable and an empty one both give the empty string, so neither forces a run
// directory.
std::string Environment(const char* name) { return platform::EnvironmentValue(name).value_or(std::string()); }

}  // namespace

RunLayout DecideRunLayout(const RunModeFacts& facts) {
  if (!facts.forced_run_dir.empty()) {
    return {RunMode::kPortable, WithoutTrailingSeparators(facts.forced_run_dir)};
  }
  if (facts.executable_dir_writable && !facts.installed_marker) {
    return {RunMode::kPortable, WithoutTrailingSeparators(facts.executable_dir)};
  }
  // Reached when the executable folder is not writable or carries the marker; with no user data
  // folder the portable layout is returned all the same.
  if (facts.user_data_dir.empty())
    return {RunMode::kPortable, WithoutTrailingSeparators(facts.executable_dir)};
  return {RunMode::kInstalled, WithoutTrailingSeparators(facts.user_data_dir) + "/bridgewick"};
}

RunModeFacts ReadRunModeFacts() {
  RunModeFacts facts;
  facts.forced_run_dir = Environment("BRIDGEWICK_RUN_DIR");
  facts.executable_dir = PathText(FsPath(platform::ExecutablePath()).parent_path());
  facts.executable_dir_writable = platform::IsWritableDirectory(facts.executable_dir);
  facts.installed_marker = FileExists(facts.executable_dir + "/" + kInstalledMarker);
  facts.user_data_dir = platform::UserDataDir();
  return facts;
}

}  // namespace bw::core
