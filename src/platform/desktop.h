// What the desktop offers for running things in front of the user: its terminal emulators and the script
// kind its command interpreter runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bw::platform {

// A terminal emulator the desktop may have, by program name, in the order they are preferred.
struct TerminalCandidate {
  std::string name;                      // looked up on PATH
  std::vector<std::string> folder_args;  // its options that open it in the folder (none when it has no such)
  std::string run_option;                // what precedes the words it runs instead of an interactive shell
};
// folder: the folder to open in, without a trailing separator.
std::vector<TerminalCandidate> TerminalCandidates(const std::string& folder);

// The file name of a script called base in the system's command language ("run" → "run.sh" on POSIX).
std::string ScriptFileName(std::string_view base);
// The words that run the script at script_path with the system's command interpreter.
std::vector<std::string> ScriptCommand(const std::string& script_path);

}  // namespace bw::platform
