// The start-up steps that need no window: where the program runs from, the tool folder, the settings file
// and the arguments. The UI side (ProgramEntry) calls StartUp and then opens the first window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/globals.h"
#include "core/run_mode.h"

namespace bw::core {

// The environment variable that overrides the run directory (tests, portable installs).
inline constexpr const char* kRunDirVariable = "BRIDGEWICK_RUN_DIR";

// The run directory of ResolveRunLayout: $BRIDGEWICK_RUN_DIR when set and non-empty, the executable's folder
// in portable mode, the user's data folder when installed. No trailing separator.
std::string ResolveRunDir();

// Portable or installed, and the run directory that goes with it (run_mode.h), from this process's facts.
RunLayout ResolveRunLayout();

// The tools the program drives, as named in the tool folder.
inline constexpr const char* kToolNames[] = {"adb", "fastboot", "aapt", "aria2c", "7z", "scrcpy"};

// Fills a tool folder from the tools installed on the system: each missing tool that is found on PATH gets a
// link (7zz or 7za stand in for 7z). Returns the number of links made.
int LinkSystemTools(std::string_view tool_dir);

// What became of the tool-folder check.
enum class ToolkitState { kPresent, kLinkedFromSystem, kMissing };

// Makes sure ToolDir has adb: present → nothing; else link the system's tools; still missing → kMissing
// (the download road is taken by the caller).
ToolkitState EnsureToolkit(std::string_view tool_dir);

// ToolDir, the settings file, the start-up settings lines, the arguments and the tool folder, in that order.
ToolkitState StartUp(Globals& globals, std::string run_dir, std::vector<std::string> args);
// The same for a decided layout: the mode is kept in globals.Mode and the run directory is created.
ToolkitState StartUp(Globals& globals, const RunLayout& layout, std::vector<std::string> args);

}  // namespace bw::core
