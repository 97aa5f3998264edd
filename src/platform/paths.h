// The rules of file paths, program names and the search path, which differ between operating systems. The
// rules of both flavours are here so either can be checked anywhere; the native flavour is the default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::platform {

enum class PathFlavor { kPosix, kWindows };

// The flavour of the system this program was built for.
PathFlavor NativePathFlavor();

// True for a path that names the same file wherever the program runs: "/x" on POSIX; "C:\x", "C:/x" or a
// share ("\\host\x") on Windows.
bool IsAbsolutePath(std::string_view path, PathFlavor flavor = NativePathFlavor());

// '/' on POSIX; '\' or '/' on Windows.
bool IsDirSeparator(char c, PathFlavor flavor = NativePathFlavor());
char PreferredDirSeparator(PathFlavor flavor = NativePathFlavor());

// The separator of PATH's entries: ':' on POSIX, ';' on Windows.
char SearchPathSeparator(PathFlavor flavor = NativePathFlavor());

// PATH's entries in order, empty entries dropped (nothing else is checked or changed).
std::vector<std::string> SplitSearchPath(std::string_view value, PathFlavor flavor = NativePathFlavor());

// The file name of a program called tool: tool itself on POSIX, tool + ".exe" on Windows (unless it already
// ends so, in any case).
std::string ExecutableName(std::string_view tool, PathFlavor flavor = NativePathFlavor());

// True when a file (not a folder) is at path and this process may run it.
bool IsExecutableFile(std::string_view path);

// The user's own folders for settings and for data that programs keep (on POSIX the XDG base folders:
// $XDG_CONFIG_HOME / $XDG_DATA_HOME when absolute, else ~/.config / ~/.local/share). No trailing separator;
// empty when no home folder is known.
std::string UserConfigDir();
std::string UserDataDir();

}  // namespace bw::platform
