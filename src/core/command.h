// A tool call as data: a program and its argument list, never a shell string, so spaces, quotes or shell
// syntax in a path, serial or package name cannot change what runs.
#pragma once

#include <string>
#include <vector>

namespace bw::core {

struct Command {
  std::string program;            // absolute path or a name looked up on PATH
  std::vector<std::string> args;  // passed to the program one by one, untouched
  std::string working_dir;        // empty = the caller's current directory

  // The command line as a person would type it in a POSIX shell: the program and each argument, quoted only
  // where needed. For display (confirmation boxes) and tests; never handed to a shell.
  std::string ToString() const;

  bool operator==(const Command&) const = default;
};

// Quotes one word for display in a POSIX shell line: bare when it holds only safe characters, otherwise in
// single quotes with embedded single quotes written as '\''.
std::string ShellQuote(const std::string& word);

}  // namespace bw::core
