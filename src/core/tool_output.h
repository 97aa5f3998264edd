// Reading what the platform tools print: the markers the program relies on, line-end normalisation, a
// runner shorthand that normalises once, and the parsers this layer owns. Parsers are pure functions of the
// captured text; they accept \n, \r\n and \r\r\n line ends and a missing final line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::core {

// Markers, written with \n line ends (tool output is normalised before it is searched).
inline constexpr std::string_view kDevicesHeader = "List of devices attached";
inline constexpr std::string_view kConnectedMarker = "connected";
inline constexpr std::string_view kAuthenticateMarker = "authenticate";
inline constexpr std::string_view kPairedMarker = "Successfully paired";
inline constexpr std::string_view kSuccessMarker = "Success";
inline constexpr std::string_view kFailureMarker = "Failure";
inline constexpr std::string_view kOfflineMarker = "offline";
inline constexpr std::string_view kDeviceState = "device";
inline constexpr std::string_view kFastbootState = "fastboot";
// adb's answer to a request it does not know: "adb: unknown command X" (on Windows "adb.exe: unknown ...").
inline constexpr std::string_view kUnknownCommandMarker = "unknown command";
inline constexpr std::string_view kVersionMarker = "Version ";
inline constexpr std::string_view kPackageLineMarker = "package:";
// adb's lines about starting its server ("* daemon not running; starting now at tcp:5037"), written before
// the answer of whatever call had to start it.
bool IsDaemonChatter(std::string_view line);
inline constexpr std::string_view kOverrideSizeMarker = "Override size:";
inline constexpr std::string_view kUserdataSizeMarker = "userdata: ";
// aapt cannot read the file as a package; what follows names the reason ("assets could not be loaded" for
// a missing file, "no AndroidManifest.xml found" for a file that is not an APK).
inline constexpr std::string_view kBadgingFailedMarker = "ERROR: dump failed because";
// aapt's answer for a zip whose manifest is plain or damaged XML.
inline constexpr std::string_view kBadgingCorruptMarker = "ERROR: AndroidManifest.xml is corrupt";
inline constexpr std::string_view kBadgingLabelMarker = "application-label:'";
inline constexpr std::string_view kBadgingPackageMarker = "package: name='";
inline constexpr std::string_view kBadgingVersionNameMarker = "versionName='";
inline constexpr std::string_view kBadgingVersionCodeMarker = "versionCode='";
inline constexpr std::string_view kBadgingSdkMarker = "sdkVersion:'";
inline constexpr std::string_view kBadgingTargetSdkMarker = "targetSdkVersion:'";
inline constexpr std::string_view kBadgingNativeCodeMarker = "native-code: '";

// \r\r\n and \r\n become \n; a lone \r is kept.
std::string NormaliseLineEnds(std::string_view text);

// What a tool printed (stdout and stderr together, line ends normalised), or why it could not start.
struct ToolOutput {
  bool started = false;
  std::string text;
  std::string error;  // set when the tool could not be started
};

// Runs the command, waits for it, and normalises its output. Never throws.
ToolOutput RunTool(CommandRunner& runner, const Command& command);
ToolOutput RunTool(CommandRunner& runner, const Command& command, const RunControl& control);
ToolOutput RunTool(const Command& command);  // on DefaultRunner()

// The lines of text that contain needle (case-sensitive), each with its \n: the in-process stand-in for
// piping a tool's output through a line filter.
std::string KeepLinesContaining(std::string_view text, std::string_view needle);

struct ListedDevice {
  std::string serial;
  std::string state;  // "device", "offline", "unauthorized", "recovery", "sideload", "fastboot", …
  bool operator==(const ListedDevice&) const = default;
};

// The devices of an "adb devices" output: the lines after the "List of devices attached" header up to the
// first empty line, each "serial<TAB>state". Daemon start-up chatter ("* daemon …") and lines that start with
// a blank (no serial) are skipped wherever they appear. No header or no device gives an empty list.
std::vector<ListedDevice> ParseAdbDevices(std::string_view text);

// Why an "adb devices" run gave no listing: adb's own words when it printed no "List of devices attached"
// header (a broken or unreachable adb server), the run's end when it could not start or was cut short.
// Empty for a listing, even one without devices.
std::string AdbDevicesFailure(const CommandResult& result);

// The devices of a "fastboot devices" output: one "serial<TAB>fastboot" line each; empty lines and lines that
// start with a blank are skipped.
std::vector<ListedDevice> ParseFastbootDevices(std::string_view text);

// adb's version: the rest of the line after "Version " ("29.0.6-debian"); empty when absent.
std::string ParseAdbVersion(std::string_view text);

// adb's answer that the device a run named cannot be reached now.
enum class Unreachable {
  kOffline,   // "error: device offline"
  kNotFound,  // "error: device 'SERIAL' not found"
};
struct UnreachableDevice {
  std::string serial;
  Unreachable why = Unreachable::kOffline;
  bool operator==(const UnreachableDevice&) const = default;
};

// For a run "adb -s SERIAL …" that exited with a failure and whose first line (daemon chatter aside) is
// such an answer (adb 29 writes "error: ", later ones "adb: "): the serial and why. Nothing for any other
// run, so text a device printed is never taken for adb's answer.
std::optional<UnreachableDevice> UnreachableDeviceOf(const Command& command, const CommandResult& result);

// True when aapt said it could not read the file as a package.
bool BadgingFailed(std::string_view text);

}  // namespace bw::core
