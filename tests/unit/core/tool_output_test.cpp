/*
 * Tests the readers of adb, fastboot and aapt output against captured text and hand-written
 * variants. The parsers take the merged stdout and stderr text. AdbDevicesFailure and
 * UnreachableDeviceOf also take the CommandResult, so they can tell an exit with a listing from an
 * exit with an error, and a run cut short from one that finished. Each device-list case runs under
 * three line-end styles through WithLineEnds, so one expected list checks LF, CRLF and CRCRLF
 * input.
 */
#include "core/tool_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bw::core {
namespace {

// Captured from the real Debian 12 tools (adb 29.0.6, fastboot 29.0.6, aapt 10.0.0) with no device
// attached, stdout and stderr in one stream as the runner captures them.
constexpr const char* kAdbDevicesFirstStart =
    "* daemon not running; starting now at tcp:5144\n"
    "* daemon started successfully\n"
    "List of devices attached\n"
    "\n";
// The same listing once the server is already running: the header followed by one empty line.
constexpr const char* kAdbDevicesEmpty = "List of devices attached\n\n";
constexpr const char* kAdbVersion =
    "Android Debug Bridge version 1.0.41\n"
    "Version 29.0.6-debian\n"
    "Installed as /usr/lib/android-sdk/platform-tools/adb\n";
constexpr const char* kAaptMissingFile =
    "asset W 12-13 18:59:59  7582  7582 Asset path /tmp/cap/nosuch.apk is neither a directory nor file "
    "(type=1).\n"
    "ERROR: dump failed because assets could not be loaded\n";
constexpr const char* kAaptNotAnApk =
    "zipro W 12-13 18:59:59  7586  7586 Error opening archive /tmp/cap/notapk.apk: Invalid file\n"
    "ERROR: dump failed because no AndroidManifest.xml found\n";
// The application label holds non-ASCII text and an apostrophe inside its quotes, and the output
// still must not read as a failure.
constexpr const char* kAaptBadging =
    "package: name='com.example.demo' versionCode='123' versionName='1.2.3' "
    "platformBuildVersionName='10.0.0' "
    "compileSdkVersion='29' compileSdkVersionCodename='10.0.0'\n"
    "sdkVersion:'21'\n"
    "targetSdkVersion:'33'\n"
    "application-label:'测试应用 😀 it's'\n";

// Replaces each \n with line_end; the captures are written with LF only, so this produces the
// other styles from them.
std::string WithLineEnds(std::string text, const std::string& line_end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += line_end;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(NormaliseLineEndsTest, TurnsEveryLineEndIntoNewline) {
  EXPECT_EQ(NormaliseLineEnds("a\r\nb\r\r\nc\nd"), "a\nb\nc\nd");
  // Unlike SplitLines, a lone \r is left alone; only \r\n and \r\r\n become \n.
  EXPECT_EQ(NormaliseLineEnds("a\rb\r"), "a\rb\r");  // a lone CR is not a line end
  EXPECT_EQ(NormaliseLineEnds("\r\n\r\n"), "\n\n");
  EXPECT_EQ(NormaliseLineEnds(""), "");
}

// Serial and state are read from each line after the header up to the first empty line. The serial
// is everything before the tab and may contain spaces, and a line with no tab, such as daemon
// chatter, is skipped.
TEST(ParseAdbDevicesTest, ReadsTheBlockUnderTheHeader) {
  using Devices = std::vector<ListedDevice>;
  struct Case {
    const char* name;
    std::string text;
    Devices devices;
  };
  // An empty list is expected both when no device is attached and when the output is not a listing
  // at all, so the parser alone cannot tell these apart; AdbDevicesFailure below makes that
  // distinction.
  const std::vector<Case> cases = {
      {"real, server just started", kAdbDevicesFirstStart, {}},
      {"real, no device", kAdbDevicesEmpty, {}},
      {"nothing at all (tool missing)", "", {}},
      {"no header", "error: cannot connect to daemon\n", {}},
      {"one device", "List of devices attached\nemulator-5554\tdevice\n\n", {{"emulator-5554", "device"}}},
      // Written in adb's line format: no device was at hand to capture these.
      {"every state",
       "List of devices attached\n"
       "R58M12345\tdevice\n"
       "192.168.1.5:5555\toffline\n"
       "0123456789ABCDEF\tunauthorized\n"
       "ZY2238\trecovery\n"
       "ZY2239\tsideload\n"
       "0000000001\tno permissions (user in plugdev group; are your udev rules wrong?)\n"
       "\n",
       {{"R58M12345", "device"},
        {"192.168.1.5:5555", "offline"},
        {"0123456789ABCDEF", "unauthorized"},
        {"ZY2238", "recovery"},
        {"ZY2239", "sideload"},
        {"0000000001", "no permissions (user in plugdev group; are your udev rules wrong?)"}}},
      {"missing final line end", "List of devices attached\nabc\tdevice", {{"abc", "device"}}},
      {"stops at the first empty line",
       "List of devices attached\nabc\tdevice\n\nnot a device\tline\n",
       {{"abc", "device"}}},
      {"daemon chatter after the header",
       "List of devices attached\n* daemon started successfully\nabc\tdevice\n\n",
       {{"abc", "device"}}},
      {"serial with spaces and a quote",
       "List of devices attached\nmy phone's\tdevice\n\n",
       {{"my phone's", "device"}}},
      // A serial comes first on its line: a line that starts with a blank names no device.
      {"lines that start with a blank",
       "List of devices attached\n\tdevice\n \tdevice\n  device\n A1\tdevice\nB2\tdevice\n\n",
       {{"B2", "device"}}},
  };
  for (const Case& c : cases) {
    // Copied into a std::string so that the == comparisons below compare text, not pointers.
    for (const std::string line_end : {"\n", "\r\n", "\r\r\n"}) {
      EXPECT_EQ(ParseAdbDevices(WithLineEnds(c.text, line_end)), c.devices)
          << c.name << " with "
          << (line_end == "\n"     ? "LF"
              : line_end == "\r\n" ? "CRLF"
                                   : "CRCRLF");
    }
  }
}

// A broken adb server must read as a failure with adb's words, never as "no device attached".
TEST(AdbDevicesFailureTest, OnlyAListingIsAnAnswer) {
  // Builds a finished run from an exit status and merged output.
  auto exited = [](int status, std::string output) {
    CommandResult result;
    result.end = RunEnd::kExited;
    result.exit_status = status;
    result.output = std::move(output);
    return result;
  };
  // Keeps its default end and carries only an error, like a run that never started.
  CommandResult missing;
  missing.error = "无法启动 adb：文件或文件夹不存在";
  CommandResult timed_out;
  timed_out.end = RunEnd::kTimedOut;
  timed_out.error = "超过时限（20000 ms），已停止";
  struct Case {
    const char* name;
    CommandResult result;
    std::string failure;  // "" for a listing
  };
  // Only an exit whose output holds the device-list header counts as an answer, even when the
  // status is 0. Any other exit gives adb's output without its final line end, or, if adb printed
  // nothing, a message naming the exit status. A run that did not exit gives its error text.
  const std::vector<Case> cases = {
      {"real, no device", exited(0, kAdbDevicesEmpty), ""},
      {"real, server just started", exited(0, kAdbDevicesFirstStart), ""},
      {"one device, CRLF", exited(0, "List of devices attached\r\nA1\tdevice\r\n\r\n"), ""},
      {"server would not start",
       exited(1,
              "* daemon not running; starting now at tcp:5037\n"
              "ADB server didn't ACK\n"
              "* failed to start daemon\n"
              "adb: cannot connect to daemon at tcp:5037: Connection refused\n"),
       "* daemon not running; starting now at tcp:5037\nADB server didn't ACK\n* failed to start daemon\n"
       "adb: cannot connect to daemon at tcp:5037: Connection refused"},
      {"server broke the protocol",
       exited(1, "error: protocol fault (couldn't read status): Connection reset\r\n"),
       "error: protocol fault (couldn't read status): Connection reset"},
      {"no header though it exited with 0", exited(0, "error: closed\n"), "error: closed"},
      {"silent failure", exited(1, ""), "adb printed no device list (exit status 1)"},
      {"could not start", missing, "无法启动 adb：文件或文件夹不存在"},
      {"timed out", timed_out, "超过时限（20000 ms），已停止"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdbDevicesFailure(c.result), c.failure) << c.name;
}

TEST(ParseFastbootDevicesTest, OneDevicePerLine) {
  EXPECT_TRUE(ParseFastbootDevices("").empty());  // real output with no device: nothing at all
  // Unlike adb's listing there is no header, and an empty line does not end the list, so both
  // devices are read.
  EXPECT_EQ(ParseFastbootDevices("ABC123\tfastboot\r\n\r\nXYZ\tfastboot"),
            (std::vector<ListedDevice>{{"ABC123", "fastboot"}, {"XYZ", "fastboot"}}));
  // As with adb, a line that starts with a blank names no device.
  EXPECT_EQ(ParseFastbootDevices("\tfastboot\n \tfastboot\n  fastboot\n HT7\tfastboot\nXYZ\tfastboot\n"),
            (std::vector<ListedDevice>{{"XYZ", "fastboot"}}));
}

TEST(ParseAdbVersionTest, TakesTheRestOfTheVersionLine) {
  EXPECT_EQ(ParseAdbVersion(kAdbVersion), "29.0.6-debian");
  EXPECT_EQ(ParseAdbVersion(WithLineEnds(kAdbVersion, "\r\n")), "29.0.6-debian");
  EXPECT_EQ(ParseAdbVersion("Version 35.0.2-12147458"), "35.0.2-12147458");
  // Only a line starting with Version and a capital V counts; the rest of that line, without its
  // line end, is the result.
  EXPECT_EQ(ParseAdbVersion("Android Debug Bridge version 1.0.41\n"), "");  // lower-case "version" only
  EXPECT_EQ(ParseAdbVersion(""), "");
}

TEST(BadgingFailedTest, AnyDumpFailureMeansUnreadable) {
  // Each failing case carries an ERROR: line; the third counts as a failure even though it does
  // not say that the dump failed.
  EXPECT_TRUE(BadgingFailed(kAaptMissingFile));
  EXPECT_TRUE(BadgingFailed(kAaptNotAnApk));
  // A zip whose manifest was never compiled, as Debian's aapt answers it.
  EXPECT_TRUE(BadgingFailed(
      "ResourceType W 12-13 20:03:21  9546  9546 Bad XML block: header size 28257 or total "
      "size 1936025193 is larger than data size 12\n\nERROR: AndroidManifest.xml is corrupt\n"));
  EXPECT_FALSE(BadgingFailed(kAaptBadging));
  // Empty output alone is not a failure.
  EXPECT_FALSE(BadgingFailed(""));
}

TEST(KeepLinesContainingTest, KeepsMatchingLinesWhole) {
  const std::string dump =
      "WINDOW MANAGER WINDOWS (dumpsys window windows)\r\n"
      "  mCurrentFocus=Window{8c1a2e u0 com.android.settings/com.android.settings.Settings}\r\n"
      "  mFocusedApp=ActivityRecord{1f u0 com.android.settings/.Settings t12}";
  // Lines are split on \n alone, so the CRLF dump is normalised first; each kept line is returned
  // whole with a \n after it.
  EXPECT_EQ(KeepLinesContaining(NormaliseLineEnds(dump), "mCurrentFocus"),
            "  mCurrentFocus=Window{8c1a2e u0 com.android.settings/com.android.settings.Settings}\n");
  EXPECT_EQ(KeepLinesContaining(dump, "absent"), "");
  // The last line has no line end in the input but gains one in the result.
  EXPECT_EQ(KeepLinesContaining("a\nmFocusedApp", "Focused"), "mFocusedApp\n");
}

// adb's answers when the device a run names cannot be reached (adb 29 captures; "adb: " as later adb
// writes it), and runs that only look like them.
TEST(UnreachableDeviceOfTest, ReadsOnlyAdbsOwnAnswer) {
  // adb with a -s serial is the command shape under test; the last cases vary the program and the
  // serial.
  const Command shell{"/run/ADB/adb", {"-s", "192.168.1.5:5555", "shell", "getprop"}, {}};
  const auto exited = [](const std::string& output, int status = 1) {
    CommandResult result;
    result.end = RunEnd::kExited;
    result.exit_status = status;
    result.output = output;
    return result;
  };
  // The offline and not-found answers map to the two Unreachable kinds, both carrying the serial
  // from the command.
  const UnreachableDevice offline{"192.168.1.5:5555", Unreachable::kOffline};
  const UnreachableDevice gone{"192.168.1.5:5555", Unreachable::kNotFound};
  // The same text as the offline case, but the run did not exit, so it must not count.
  CommandResult killed = exited("error: device offline\n");
  killed.end = RunEnd::kKilled;
  // An answer needs all of these: adb as the program, a non-empty -s serial, a finished run with a
  // nonzero status, and an offline message or a not-found message naming that serial, with the
  // error: or adb: prefix. Only adb's own daemon lines may come before it.
  const struct {
    const char* name;
    Command command;
    CommandResult result;
    std::optional<UnreachableDevice> answer;
  } cases[] = {
      {"offline", shell, exited("error: device offline\n"), offline},
      {"offline, Windows line end", shell, exited("error: device offline\r\n"), offline},
      {"offline, later adb", shell, exited("adb: device offline\n"), offline},
      {"not found after the server was started", shell,
       exited("* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
              "error: device '192.168.1.5:5555' not found\n"),
       gone},
      {"not found, later adb", shell, exited("adb: device '192.168.1.5:5555' not found\n"), gone},
      {"not found for another serial", shell, exited("error: device 'A1' not found\n"), std::nullopt},
      {"unauthorized is no loss", shell, exited("error: device unauthorized.\n"), std::nullopt},
      {"the device printed it", shell, exited("hello\nerror: device offline\n"), std::nullopt},
      {"a success that prints it", shell, exited("error: device offline\n", 0), std::nullopt},
      {"a run cut short", shell, killed, std::nullopt},
      {"no serial", Command{"/run/ADB/adb", {"devices"}, {}}, exited("error: device offline\n"),
       std::nullopt},
      {"an empty serial", Command{"/run/ADB/adb", {"-s", "", "shell"}, {}}, exited("error: device offline\n"),
       std::nullopt},
      {"another tool", Command{"/run/ADB/fastboot", {"-s", "A1", "reboot"}, {}},
       exited("error: device offline\n"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UnreachableDeviceOf(c.command, c.result), c.answer) << c.name;
}

}  // namespace
}  // namespace bw::core
