// Finding programs on PATH and opening the desktop's terminal emulator, for the terminal of the tools page
// and for extensions, which run their script in one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::core {

// True when the program at this path exists and may be run.
using IsExecutable = std::function<bool(const std::string& path)>;

// A program in the tool folder, else the first one of that name on PATH (path_value: the PATH text, entries
// separated by ':' — ';' on Windows — relative entries skipped). Empty when neither has it.
std::string FindProgram(std::string_view name, const std::string& tool_dir, std::string_view path_value,
                        const IsExecutable& is_executable);

// How the desktop's terminal is opened.
struct TerminalLaunch {
  std::string program;            // full path of the terminal emulator
  std::vector<std::string> args;  // its options naming the working folder where it has them, then the run
  std::string working_dir;
  std::string path_value;  // PATH for the terminal: the tool folder first, then the given PATH
};

// The first terminal emulator found on PATH (x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal,
// xterm), opened in working_dir; run, when not empty, are the words it runs instead of an interactive shell.
// nullopt when there is none.
std::optional<TerminalLaunch> FindTerminal(const std::string& working_dir, const std::string& tool_dir,
                                           std::string_view path_value, const IsExecutable& is_executable,
                                           const std::vector<std::string>& run = {});

// What to tell the user when FindTerminal found none: which terminal emulators would do.
std::string NoTerminalMessage();

}  // namespace bw::core
