// The main program's own options, read before anything starts: --version and --help print to the
// terminal and end (no window, no file), --new-window opens another main window beside an open one.
// Every other argument is handed on (a file to install).
#pragma once

#include <string>
#include <vector>

namespace bw::app {

struct ProgramArgs {
  bool version = false;
  bool help = false;
  bool new_window = false;
  std::vector<std::string> rest;  // in their order
};

// args: the command line after the program's name. "--" hands on everything after it as it is.
ProgramArgs ParseProgramArgs(const std::vector<std::string>& args);

// What --version and --help print, each ending with a line break.
std::string VersionText();
std::string HelpText();

}  // namespace bw::app
