// Where the program keeps its data: decided once at start-up, and every path comes from the decision.
// Portable: beside the executable (or in $BRIDGEWICK_RUN_DIR), as the program has always done. Installed:
// the executable sits in a prefix the user does not own, so the data go to the user's data folder.
#pragma once

#include <string>

namespace bw::core {

enum class RunMode { kPortable, kInstalled };

// The file the install rules put at <prefix>/share/bridgewick/, relative to the executable's folder. It marks
// an installed tree even for root, who may write into /usr/bin and would otherwise be taken for portable.
inline constexpr const char* kInstalledMarker = "../share/bridgewick/installed";

// The facts the decision rests on, read from the process (ReadRunModeFacts) or given by a test.
struct RunModeFacts {
  std::string forced_run_dir;  // $BRIDGEWICK_RUN_DIR
  std::string executable_dir;  // no trailing separator
  bool executable_dir_writable = true;
  bool installed_marker = false;  // kInstalledMarker exists beside the executable
  std::string user_data_dir;      // the system's folder for a user's program data; empty when unknown
};

struct RunLayout {
  RunMode mode = RunMode::kPortable;
  std::string run_dir;  // where Data/ and ADB/ live; no trailing separator
};

// The layout for these facts: a set run directory or a writable executable folder without the marker is
// portable; otherwise installed, with run_dir = <user data folder>/bridgewick. Without a user data folder the
// program can only stay beside its executable.
RunLayout DecideRunLayout(const RunModeFacts& facts);

RunModeFacts ReadRunModeFacts();

}  // namespace bw::core
