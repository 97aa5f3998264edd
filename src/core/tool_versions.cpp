/*
 * Reads version strings out of tool output and probes the four helper tools one after another on
 * the same runner. Each parser normalises the output and takes the text between two markers. Each
 * probe blocks until its tool ends or its deadline passes.
 */
#include "core/tool_versions.h"

#include "core/adb_commands.h"
#include "core/text.h"
#include "core/tool_output.h"
#include "core/tools.h"

namespace bw::core {
namespace {

std::string Between(std::string_view output, std::string_view open, std::string_view close) {
  return TextBetween(NormaliseLineEnds(output), open, close);
}

// A run that did not exit, because it never started or was cut short, gives "", so its parser also
// gives "".
std::string Output(CommandRunner& runner, const Command& command, const RunControl& control) {
  const CommandResult result = runner.Run(command, control);
  return result.end == RunEnd::kExited ? NormaliseLineEnds(result.output) : std::string();
}

}  // namespace

std::string AdbVersionText(std::string_view output) { return Between(output, "Version ", "\n"); }
std::string ScrcpyVersionText(std::string_view output) { return Between(output, "scrcpy ", " "); }
std::string Aria2VersionText(std::string_view output) { return Between(output, "version ", "Copyright"); }
std::string SevenZipVersionText(std::string_view output) { return Between(output, "7-Zip ", ":"); }

ToolVersions ProbeVersions(CommandRunner& runner, const std::string& tool_dir, const RunControl& control) {
  RunControl limited = control;
  // A deadline the caller set is kept; kVersionProbeLimit applies only when there is none.
  if (!limited.deadline) limited.deadline = kVersionProbeLimit;
  ToolVersions versions;
  versions.adb = AdbVersionText(Output(runner, AdbVersion(tool_dir), limited));
  versions.scrcpy =
      ScrcpyVersionText(Output(runner, Command{ToolProgram(tool_dir, "scrcpy"), {"-v"}, {}}, limited));
  versions.aria2 =
      Aria2VersionText(Output(runner, Command{ToolProgram(tool_dir, "aria2c"), {"-v"}, {}}, limited));
  versions.seven_zip =
      SevenZipVersionText(Output(runner, Command{ToolProgram(tool_dir, "7z"), {}, {}}, limited));
  return versions;
}

// aria2 and seven_zip are joined with no separator; the aria2 text brings its own line end.
std::string VersionCaption(const ToolVersions& versions) {
  return std::string(kProgramVersion) + "\n" + versions.adb + "\n" + versions.scrcpy + "\n" + versions.aria2 +
         versions.seven_zip;
}

}  // namespace bw::core
