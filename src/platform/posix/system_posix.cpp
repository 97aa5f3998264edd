/*
 * Answers system questions on POSIX hosts, mostly from environment variables, /proc and the XDG
 * conventions. SpecialFolderPath first tries an environment variable named like the table entry,
 * then falls back to LinuxFolder, whose helpers read HOME and the XDG_* variables on every call.
 * RenameNoReplace tries renameat2 first and, where the flag is refused, a hard link followed by
 * unlinking the source.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system.h"

namespace bw::platform {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Home() {
  std::string home = Env("HOME");
  // An unset or empty HOME becomes "/", so derived paths stay absolute.
  return home.empty() ? std::string("/") : home;
}

std::string XdgDir(const char* variable, const char* fallback_below_home) {
  std::string value = Env(variable);
  // Relative or empty values are ignored, e.g. XDG_CACHE_HOME=cache gives $HOME/.cache.
  if (!value.empty() && value.front() == '/') return value;
  return Home() + "/" + fallback_below_home;
}

std::string FirstOf(const std::string& list, const char* fallback) {
  // With no colon, find gives npos and substr keeps the whole list. An empty list, or one starting
  // with ':', yields the fallback.
  const std::string first = list.substr(0, list.find(':'));
  return first.empty() ? std::string(fallback) : first;
}

// A user directory from ~/.config/user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"), else ~/<fallback>.
std::string UserDir(const std::string& key, const char* fallback) {
  // A missing file leaves the stream failed, so the loop does not run and the fallback is
  // returned.
  std::ifstream in(XdgDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    // rfind at position 0 acts as a starts-with test for "key=".
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded, e.g. "$HOME/Music" becomes /home/u/Music. Any other
    // non-absolute value is skipped and later lines are still tried.
    if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return Home() + "/" + fallback;
}

// Removes trailing slashes but keeps a lone root: "/tmp//" becomes "/tmp" and "/" stays "/".
std::string StripTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The Linux meaning of each table entry, for when no environment variable names it.
std::string LinuxFolder(int index, std::string_view run_dir) {
  const std::string config = XdgDir("XDG_CONFIG_HOME", ".config");
  const std::string data = XdgDir("XDG_DATA_HOME", ".local/share");
  const std::string cache = XdgDir("XDG_CACHE_HOME", ".cache");
  // Only the first entry of each search-path list is used.
  const std::string config_dirs = FirstOf(Env("XDG_CONFIG_DIRS"), "/etc/xdg");
  const std::string data_dirs = FirstOf(Env("XDG_DATA_DIRS"), "/usr/share");
  switch (index) {
    case 1:
      return config;  // AppData
    case 2:
      return cache;  // Cache
    case 3:
      return cache;  // CD Burning
    case 4:
      return data;  // Cookies
    case 5:
      return UserDir("XDG_DESKTOP_DIR", "Desktop");  // Desktop
    case 6:
      return data;  // Favorites
    case 7:
      return data + "/fonts";  // Fonts
    case 8:
      return data;  // History
    case 9:
      return data;  // Local AppData
    case 10:
      return config;  // Local Settings
    case 11:
      return UserDir("XDG_MUSIC_DIR", "Music");
    case 12:
      return UserDir("XDG_PICTURES_DIR", "Pictures");
    case 13:
      return UserDir("XDG_VIDEOS_DIR", "Videos");
    case 14:
      return data;  // NetHood
    case 15:
      return UserDir("XDG_DOCUMENTS_DIR", "Documents");  // Personal
    case 16:
      return data;  // PrintHood
    case 17:
      return data + "/applications";  // Programs
    case 18:
      return data;  // Recent (recently-used.xbel lives here)
    case 19:
      return data;  // SendTo
    case 20:
      return data + "/applications";  // Start Menu
    case 21:
      return config + "/autostart";  // Startup
    case 22:
      return UserDir("XDG_TEMPLATES_DIR", "Templates");
    case 23:
      return data_dirs + "/applications";  // Common Administrative Tools
    case 24:
      return config_dirs;  // Common AppData
    case 25:
      return data_dirs;  // Common Desktop
    case 26:
      return data_dirs + "/doc";  // Common Documents
    case 27:
      return data_dirs;  // Common Favorites
    case 28:
      return data_dirs + "/applications";  // Common Programs
    case 29:
      return data_dirs + "/applications";  // Common Start Menu
    case 30:
      return config_dirs + "/autostart";  // Common Startup
    case 31:
      return data_dirs + "/templates";  // Common Templates
    case 32:
      return data_dirs + "/sounds";  // CommonMusic
    case 33:
      return data_dirs + "/pixmaps";  // CommonPictures
    case 34:
      return data_dirs;  // CommonVideo
    case 35:
      return Env("TMPDIR").empty() ? std::string("/tmp") : Env("TMPDIR");  // Temp
    case 36:
      return "/usr";  // WinDir: the system's own files
    case 37:
      return "/bin";  // System32: the command interpreter's folder
    case 38:
      return Home();  // USERPROFILE
    case 39:
      return "/var/lib";  // ALLUSERSPROFILE: machine-wide program data
    case 40:
      return "/opt";  // ProgramFiles
    case 41:
      return "/usr/lib";  // CommonProgramFiles
    case 42:
      return "/";  // SystemDrive
    case 43:
      return std::string(run_dir);  // 程序运行目录
    // Any index without a case gives an empty string.
    default:
      return {};
  }
}

}  // namespace

HostSystem ThisHostSystem() {
#if defined(__linux__) && defined(__x86_64__)
  return HostSystem::kLinuxX8664;
#else
  return HostSystem::kOther;
#endif
}

bool SystemPackagesProvideTools() { return true; }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}

std::string ExecutablePath() {
  std::error_code ec;
  // /proc/self/exe links to the running binary. Without /proc the error makes the result empty.
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

int WindowsVersion() { return 0; }
int WindowsGeneration() { return 0; }

bool IsWindows64Bit() {
  utsname info{};
  // If uname fails, the pointer width of this build decides.
  if (uname(&info) != 0) return sizeof(void*) == 8;
  const std::string machine = info.machine;
  // Machine names such as x86_64 or aarch64 contain "64"; s390x is the 64-bit name that does not.
  return machine.find("64") != std::string::npos || machine == "s390x";
}

std::string FindOnPath(std::string_view name) {
  // A name containing a slash is a path rather than a PATH lookup, so it gets no result here.
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  const std::string path = Env("PATH");
  size_t start = 0;
  // The <= lets a trailing colon produce one last empty entry, which is skipped below. start
  // passes size() only after the last entry.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    // Only absolute entries: a relative one would make a link that depends on where we were started.
    if (!dir.empty() && dir.front() == '/') {
      const std::string candidate = dir + "/" + std::string(name);
      // X_OK alone also passes searchable directories, hence the directory check.
      if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool IsWritableDirectory(std::string_view path) {
  const std::string dir(path);
  std::error_code ec;
  // X_OK is needed as well, because creating entries in a directory takes search permission
  // besides write permission.
  return !dir.empty() && fs::is_directory(dir, ec) && access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string HomeDirectory() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // Falls back to the password database only when HOME is unset or empty.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
    return entry->pw_dir;
  return {};
}

bool SyncToDisk(std::string_view path) {
  const int fd = open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

RenameResult RenameNoReplace(std::string_view from, std::string_view to) {
  const std::string source(from);
  const std::string target(to);
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  int rc = static_cast<int>(
      syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), kNoReplace));
  // EINVAL or ENOSYS means the flag or the system call is not supported. Other errors, such as
  // EEXIST, go straight to the mapping below.
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the flag: a hard link also refuses an existing target.
    rc = link(source.c_str(), target.c_str());
    // If the source cannot be unlinked, the new link is removed so only the original name remains.
    if (rc == 0 && unlink(source.c_str()) != 0) {
      unlink(target.c_str());
      return RenameResult::kFailed;
    }
  }
  // After the link fallback, errno comes from link, so an existing target still maps to
  // kTargetExists.
  if (rc == 0) return RenameResult::kDone;
  if (errno == EEXIST) return RenameResult::kTargetExists;
  if (errno == EXDEV) return RenameResult::kOtherFileSystem;
  return RenameResult::kFailed;
}

bool LinkOrCopy(std::string_view target, std::string_view link) {
  std::error_code ec;
  fs::create_symlink(fs::path(target), fs::path(link), ec);
  if (!ec) return true;
  // When no symlink can be made, a copy replaces anything already at link.
  fs::copy_file(fs::path(target), fs::path(link), fs::copy_options::overwrite_existing, ec);
  return !ec;
}

std::string SpecialFolderPath(int index, std::string_view run_dir) {
  const std::string_view name = SpecialFolderName(index);
  if (name.empty()) return {};
  // The last entry is the run directory itself and is never overridden by the environment.
  if (index == kSpecialFolderCount) return StripTrailingSlash(std::string(run_dir));
  // An environment variable of the same name wins, as on Windows (where names ignore case).
  if (name.find(' ') == std::string_view::npos && index != 37) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // Tries the name as written, then upper-cased (AppData, then APPDATA). An empty value counts
    // as unset.
    for (const std::string& variable : {std::string(name), upper}) {
      const std::string value = Env(variable.c_str());
      if (!value.empty()) return StripTrailingSlash(value);
    }
  }
  return StripTrailingSlash(LinuxFolder(index, run_dir));
}

}  // namespace bw::platform
