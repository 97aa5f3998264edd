/*
 * Gives the POSIX choices for opening a terminal in a folder and for running a generated script
 * through sh.
 */
#include "platform/desktop.h"

namespace bw::platform {

std::vector<TerminalCandidate> TerminalCandidates(const std::string& folder) {
  // x-terminal-emulator and xterm are given no folder argument.
  return {
      {"x-terminal-emulator", {}, "-e"},
      {"gnome-terminal", {"--working-directory=" + folder}, "--"},
      {"konsole", {"--workdir", folder}, "-e"},
      {"xfce4-terminal", {"--working-directory=" + folder}, "-x"},
      {"xterm", {}, "-e"},
  };
}

std::string ScriptFileName(std::string_view base) { return std::string(base) + ".sh"; }

std::vector<std::string> ScriptCommand(const std::string& script_path) { return {"sh", script_path}; }

}  // namespace bw::platform
