/*
 * Turns what adb, fastboot and aapt print into normalised text and parsed values. Every parser
 * normalises its raw input with NormaliseLineEnds and then walks SplitLines, so lone \r still
 * splits lines after the \r\n and \r\r\n ends have become \n. Both device parsers build
 * ListedDevice values through SplitDeviceLine, and AdbDevicesFailure and UnreachableDeviceOf look
 * at a CommandResult's end and exit status before reading its text. Nothing here keeps state; only
 * RunTool calls out, through the runner.
 */
#include "core/tool_output.h"

#include "core/text.h"

namespace bw::core {

// substr(0, 2) shortens itself on short lines, so an empty or one-byte line never matches.
bool IsDaemonChatter(std::string_view line) { return line.substr(0, 2) == "* "; }

namespace {

// adb and fastboot write the serial first; a line that starts with a blank names no device to address.
bool StartsWithBlank(std::string_view line) { return line.front() == ' ' || line.front() == '\t'; }

// "serial<TAB>state"; tolerates runs of spaces instead of the tab, as some builds print.
ListedDevice SplitDeviceLine(std::string_view line) {
  // The tab is tried first, then the first space. "emulator-5554\tdevice" gives {"emulator-5554",
  // "device"}, and "ABC   device" cuts at the first space and strips the rest, giving "device".
  size_t cut = line.find('\t');
  if (cut == std::string_view::npos) cut = line.find(' ');
  // A line with no separator becomes a serial with an empty state.
  if (cut == std::string_view::npos) return ListedDevice{std::string(line), ""};
  std::string_view state = line.substr(cut + 1);
  while (!state.empty() && (state.front() == '\t' || state.front() == ' ')) state.remove_prefix(1);
  while (!state.empty() && (state.back() == '\t' || state.back() == ' ')) state.remove_suffix(1);
  return ListedDevice{std::string(line.substr(0, cut)), std::string(state)};
}

}  // namespace

// At a \r followed by \n, only the \r is dropped and the \n is copied on the next pass. For
// \r\r\n, ++i plus continue drops both \r, so "a\r\r\nb" becomes "a\nb". Any other \r is copied.
std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (text.substr(i, 2) == "\r\n") continue;
      if (text.substr(i, 3) == "\r\r\n") {
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

ToolOutput RunTool(CommandRunner& runner, const Command& command) { return RunTool(runner, command, {}); }

// The output is normalised once here, so callers of RunTool search text that already has \n ends.
ToolOutput RunTool(CommandRunner& runner, const Command& command, const RunControl& control) {
  CommandResult result = runner.Run(command, control);
  ToolOutput output;
  output.started = result.started();
  output.text = NormaliseLineEnds(result.output);
  output.error = result.error;
  return output;
}

ToolOutput RunTool(const Command& command) { return RunTool(DefaultRunner(), command); }

// Each kept piece gets a \n, even a final line that had none or a piece ended by a lone \r. An
// empty needle is found in every line, so every line is kept, empty lines included.
std::string KeepLinesContaining(std::string_view text, std::string_view needle) {
  std::string kept;
  for (std::string_view line : SplitLines(text)) {
    if (line.find(needle) != std::string_view::npos) {
      kept.append(line);
      kept += '\n';
    }
  }
  return kept;
}

// in_block stays false until a line starts with the header. The header line itself is consumed by
// the continue, and the first empty line after it ends the parse, so any later listing is ignored.
std::vector<ListedDevice> ParseAdbDevices(std::string_view raw) {
  std::string text = NormaliseLineEnds(raw);
  std::vector<ListedDevice> devices;
  bool in_block = false;
  for (std::string_view line : SplitLines(text)) {
    if (!in_block) {
      in_block = line.substr(0, kDevicesHeader.size()) == kDevicesHeader;
      continue;
    }
    if (IsDaemonChatter(line)) continue;
    if (line.empty()) break;
    if (StartsWithBlank(line)) continue;
    devices.push_back(SplitDeviceLine(line));
  }
  return devices;
}

std::string AdbDevicesFailure(const CommandResult& result) {
  // A run that did not exit gives the runner's error, or a fixed sentence when that error is
  // empty.
  if (result.end != RunEnd::kExited) return result.error.empty() ? "adb did not end" : result.error;
  const std::string text = NormaliseLineEnds(result.output);
  bool listed = false;
  for (std::string_view line : SplitLines(text)) {
    // A header anywhere counts as a listing, even when the exit status is nonzero.
    if (line.substr(0, kDevicesHeader.size()) == kDevicesHeader) listed = true;
  }
  if (listed) return {};
  std::string words(Trim(text));
  // For example, a run that exits 1 with no output gives "adb printed no device list (exit status
  // 1)".
  if (words.empty()) {
    words = "adb printed no device list (exit status " + std::to_string(result.exit_status) + ")";
  }
  return words;
}

// There is no header here, so every non-empty line that does not start with a blank becomes a
// device, whatever it says.
std::vector<ListedDevice> ParseFastbootDevices(std::string_view raw) {
  std::string text = NormaliseLineEnds(raw);
  std::vector<ListedDevice> devices;
  for (std::string_view line : SplitLines(text)) {
    if (line.empty() || StartsWithBlank(line)) continue;
    devices.push_back(SplitDeviceLine(line));
  }
  return devices;
}

std::string ParseAdbVersion(std::string_view raw) {
  std::string text = NormaliseLineEnds(raw);
  size_t at = text.find(kVersionMarker);
  if (at == std::string::npos) return "";
  size_t start = at + kVersionMarker.size();
  size_t end = text.find('\n', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool BadgingFailed(std::string_view text) {
  return text.find(kBadgingFailedMarker) != std::string_view::npos ||
         text.find(kBadgingCorruptMarker) != std::string_view::npos;
}

// find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so the whole
// program string is the name.
std::optional<UnreachableDevice> UnreachableDeviceOf(const Command& command, const CommandResult& result) {
  const std::string_view program = command.program;
  const std::string_view name = program.substr(program.find_last_of("/\\") + 1);
  if (name != "adb" && name != "adb.exe") return std::nullopt;
  // At least three arguments are needed: "-s", a non-empty serial, and the request itself.
  if (command.args.size() < 3 || command.args[0] != "-s" || command.args[1].empty()) return std::nullopt;
  if (result.end != RunEnd::kExited || result.exit_status == 0) return std::nullopt;
  const std::string text = NormaliseLineEnds(result.output);
  // Only the first line that is not chatter is read. After its prefixes are tried, the loop
  // returns, so later lines, possibly written by the device, are never looked at.
  for (std::string_view line : SplitLines(text)) {
    if (IsDaemonChatter(line)) continue;
    for (std::string_view prefix : {"error: ", "adb: ", "adb.exe: "}) {
      if (!line.starts_with(prefix)) continue;
      const std::string_view answer = line.substr(prefix.size());
      const std::string& serial = command.args[1];
      if (answer == "device offline") return UnreachableDevice{serial, Unreachable::kOffline};
      // With serial "R58", the line "adb: device 'R58' not found" gives kNotFound. Any other text
      // after a known prefix gives nothing.
      if (answer == "device '" + serial + "' not found")
        return UnreachableDevice{serial, Unreachable::kNotFound};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace bw::core
