// bridgewick-cli: the device tools without a window, for scripts and for checking the core. Each command
// calls the functions the pages call and prints JSON on standard output (or lines for people with --text); a
// failure gives a non-zero status and one message on standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/command_runner.h"

namespace bw::cli {

struct CliContext {
  core::CommandRunner* runner = nullptr;
  std::string tool_dir;  // with the trailing separator
  std::string run_dir;   // no trailing separator
  bool verify_device = true;
  // The environment's ANDROID_SERIAL: as for adb, the device when no -s is given (an empty one is none).
  std::optional<std::string> android_serial;
};

// Exit statuses: 0 done; 1 the device or tool failed; 2 the command line was wrong; 3 no single device to
// work on (none, several, or the -s device not attached or not ready). UsageText lists them too.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoDevice = 3;

struct CliResult {
  int status = kExitOk;
  std::string out;  // standard output
  std::string err;  // standard error, ends with a line break when not empty
};

// args: the command line after the program name.
CliResult RunCli(const std::vector<std::string>& args, const CliContext& context);

// The answers that need neither the run directory nor a tool: --help, --version, "help [COMMAND]" and
// "COMMAND --help". Nothing for any other command line. RunCli gives the same answers.
std::optional<CliResult> AnswerWithoutTools(const std::vector<std::string>& args);

// The usage text printed by --help and after a wrong command line.
std::string UsageText();

}  // namespace bw::cli
