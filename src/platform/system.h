// Facts about the running system and the few places where they differ between operating systems.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace bw::platform {

// The kinds of system the program tells apart (to pick a download built for it).
enum class HostSystem { kWindows, kLinuxX8664, kOther };
HostSystem ThisHostSystem();

// Whether the system's own package manager can install the device tools (adb, fastboot), as on Debian.
bool SystemPackagesProvideTools();

// The value of an environment variable (UTF-8); nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);

// The local calendar time of a moment, in the system's time zone.
std::tm LocalTime(std::time_t moment);

// Full path of the running executable (UTF-8); empty when it cannot be found.
std::string ExecutablePath();

// Windows major × 256 + minor; 0 on other systems.
int WindowsVersion();
// The Windows generation (0 other, 1 2000, 2 XP, 3 Server 2003, 4 Vista, 5 7, 6 8, 7 8.1, 8 10, 9 11);
// 0 on other systems.
int WindowsGeneration();
// The generation for a version triple, as read from the process environment block on Windows.
int WindowsGenerationFor(int major, int minor, int build);
// Whether the operating system is 64-bit (whatever this program was built as).
bool IsWindows64Bit();

// The directories of PATH searched for an executable called name; empty when none is found.
std::string FindOnPath(std::string_view name);
// True when this process may create files in the folder (false for a missing folder).
bool IsWritableDirectory(std::string_view path);
// The user's home folder: $HOME, else the account's entry; empty when neither is known.
std::string HomeDirectory();

// Asks the system to put a file's (or folder's) contents on the disk now; false when it could not.
bool SyncToDisk(std::string_view path);

// How a rename that must not replace its target ended.
enum class RenameResult { kDone, kTargetExists, kOtherFileSystem, kFailed };
// Renames from → to only when nothing is at `to`, decided atomically by the system where it can.
RenameResult RenameNoReplace(std::string_view from, std::string_view to);

// Makes `link` point at `target` (a symbolic link where the system has them, else a copy).
bool LinkOrCopy(std::string_view target, std::string_view link);

// The special folder named by entry `index` (1-based) of the 43-name table; run_dir for "程序运行目录".
// No trailing separator; empty for an index outside the table.
std::string SpecialFolderPath(int index, std::string_view run_dir);
// The table name at an index ("AppData", …, "程序运行目录"), or empty.
std::string_view SpecialFolderName(int index);
inline constexpr int kSpecialFolderCount = 43;

}  // namespace bw::platform
