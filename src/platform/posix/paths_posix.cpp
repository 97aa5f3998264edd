/*
 * POSIX side of the path rules: the native flavour, the executable check, and the XDG settings and
 * data folders, built from the environment or the home folder.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/paths.h"
#include "platform/system.h"

namespace bw::platform {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// $variable when it holds an absolute path (the XDG rule: a relative one is ignored), else home + below.
std::string XdgBaseDir(const char* variable, const char* below_home) {
  const std::optional<std::string> value = EnvironmentValue(variable);
  if (value && IsAbsolutePath(*value)) return WithoutTrailingSlashes(*value);
  const std::string home = WithoutTrailingSlashes(HomeDirectory());
  // With no home folder the result is empty rather than a relative path.
  if (home.empty()) return {};
  // A home of "/" gives "/.config" rather than "//.config".
  return (home == "/" ? std::string() : home) + "/" + below_home;
}

}  // namespace

PathFlavor NativePathFlavor() { return PathFlavor::kPosix; }

bool IsExecutableFile(std::string_view path) {
  const std::string file(path);
  struct stat info {};
  // A folder is rejected even though access(X_OK) accepts a searchable folder.
  return !file.empty() && ::stat(file.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
         ::access(file.c_str(), X_OK) == 0;
}

std::string UserConfigDir() { return XdgBaseDir("XDG_CONFIG_HOME", ".config"); }

std::string UserDataDir() { return XdgBaseDir("XDG_DATA_HOME", ".local/share"); }

}  // namespace bw::platform
