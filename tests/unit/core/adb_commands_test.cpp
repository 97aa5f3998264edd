/*
 * Checks the adb command builders by the argument lists they produce, without a real device. Host
 * builders must give the tool folder's adb with exact arguments. Each device builder is listed
 * once in a shared table and checked with "-s serial" put in front, for several serials; with an
 * empty serial it must instead return an empty Command that RunCommand cannot start. The kHostile
 * values are then sent through a fake adb to show each arrives as one argument, and through
 * /bin/sh to show each device-shell command splits back into the intended words.
 */
#include "core/adb_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/device_quote.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

using Args = std::vector<std::string>;

// The folder name holds a space and single quotes, so any builder that pasted it into a shell line
// would break the path. The expected program is simply this string plus "adb", unquoted.
const std::string kToolDir = "/opt/bw run 'dir'/ADB/";
const std::string kSerial = "R58M12345";

TEST(AdbCommandsTest, BuildsEachHostCommandLine) {
  struct Case {
    Command command;
    Args args;
  };
  // Host commands take no serial, so no "-s" is expected. The two kill-server cases show that a
  // port adds "-P 15037" before the verb, while the one-argument form adds nothing.
  const std::vector<Case> cases = {
      {AdbDevices(kToolDir), {"devices"}},
      {AdbTrackDevices(kToolDir), {"track-devices"}},
      {AdbConnect(kToolDir, "192.168.1.5:5555"), {"connect", "192.168.1.5:5555"}},
      {AdbPair(kToolDir, "192.168.1.5:37000", "123456"), {"pair", "192.168.1.5:37000", "123456"}},
      {AdbVersion(kToolDir), {"version"}},
      {AdbNodaemonServer(kToolDir), {"nodaemon", "server"}},
      {AdbKillServer(kToolDir), {"kill-server"}},
      {AdbKillServer(kToolDir, 15037), {"-P", "15037", "kill-server"}},
  };
  // IsRefused must be false for every host command; in these tests refusal is expected only for
  // device commands built with an empty serial.
  for (const Case& c : cases) {
    EXPECT_EQ(c.command.program, kToolDir + "adb");
    EXPECT_EQ(c.command.args, c.args) << c.command.ToString();
    EXPECT_FALSE(IsRefused(c.command)) << c.command.ToString();
  }
}

// Every device builder, as a function of the serial, with the arguments that follow "-s serial".
struct DeviceCase {
  // Takes the serial as a parameter so the same table can be replayed with several serials, and
  // once with an empty one.
  std::function<Command(const std::string& serial)> build;
  Args tail;
};

// The tails fix each builder's exact form. Pushing "-temp.apk" expects "./-temp.apk", so the
// leading dash is not read as an option. An empty reboot target drops the word. wm size joins
// width and height as "1080x2400". Text bound for the device shell, such as "hello world", is
// single-quoted, while host-side paths such as "/home/u/My Apps" stay as they are.
std::vector<DeviceCase> DeviceCases() {
  using S = const std::string&;
  return {
      {[](S s) { return AdbUninstall(kToolDir, s, "com.a.b"); }, {"uninstall", "com.a.b"}},
      {[](S s) { return AdbPush(kToolDir, s, "/tmp/bw x/temp.apk", "/data/local/tmp"); },
       {"push", "/tmp/bw x/temp.apk", "/data/local/tmp"}},
      {[](S s) { return AdbPush(kToolDir, s, "-temp.apk", "/data/local/tmp"); },
       {"push", "./-temp.apk", "/data/local/tmp"}},
      {[](S s) { return AdbPull(kToolDir, s, "/data/app/x/base.apk", "/home/u/My Apps"); },
       {"pull", "/data/app/x/base.apk", "/home/u/My Apps"}},
      {[](S s) { return AdbReboot(kToolDir, s, ""); }, {"reboot"}},
      {[](S s) { return AdbReboot(kToolDir, s, "bootloader"); }, {"reboot", "bootloader"}},
      {[](S s) { return AdbReboot(kToolDir, s, "-p"); }, {"reboot", "-p"}},
      {[](S s) { return AdbTcpip(kToolDir, s, 5555); }, {"tcpip", "5555"}},
      {[](S s) { return AdbExecOutScreencap(kToolDir, s); }, {"exec-out", "screencap", "-p"}},
      {[](S s) { return AdbDevice(kToolDir, s, {"get-state"}); }, {"get-state"}},
      {[](S s) {
         // The words given to AdbShell follow "shell" unchanged and in order.
         return AdbShell(kToolDir, s, {"id", "-u"});
       },
       {"shell", "id", "-u"}},
      {[](S s) { return AdbGetprop(kToolDir, s, "ro.product.model"); },
       {"shell", "getprop", "ro.product.model"}},
      {[](S s) { return AdbWmSize(kToolDir, s); }, {"shell", "wm", "size"}},
      {[](S s) { return AdbSetWmSize(kToolDir, s, "1080", "2400"); }, {"shell", "wm", "size", "1080x2400"}},
      {[](S s) { return AdbResetWmSize(kToolDir, s); }, {"shell", "wm", "size", "reset"}},
      {[](S s) { return AdbWmDensity(kToolDir, s); }, {"shell", "wm", "density"}},
      {[](S s) { return AdbSetWmDensity(kToolDir, s, "440"); }, {"shell", "wm", "density", "440"}},
      {[](S s) { return AdbResetWmDensity(kToolDir, s); }, {"shell", "wm", "density", "reset"}},
      {[](S s) { return AdbUninstallKeepData(kToolDir, s, "com.a.b"); },
       {"shell", "pm", "uninstall", "-k", "com.a.b"}},
      {[](S s) { return AdbPmUninstallForFirstUser(kToolDir, s, "com.a.b"); },
       {"shell", "pm", "uninstall", "-k", "--user", "0", "com.a.b"}},
      {[](S s) { return AdbPmPath(kToolDir, s, "com.a.b"); }, {"shell", "pm", "path", "com.a.b"}},
      {[](S s) { return AdbListPackages(kToolDir, s, PackageSet::kThirdParty); },
       {"shell", "pm", "list", "packages", "-3"}},
      {[](S s) { return AdbListPackages(kToolDir, s, PackageSet::kSystem); },
       {"shell", "pm", "list", "packages", "-s"}},
      {[](S s) { return AdbPmInstall(kToolDir, s, {}, "/data/local/tmp/temp.apk"); },
       {"shell", "pm", "install", "/data/local/tmp/temp.apk"}},
      {[](S s) {
         // Install flags come before the device path, in the order they were given.
         return AdbPmInstall(kToolDir, s, {"-g", "-d"}, "/data/local/tmp/temp.apk");
       },
       {"shell", "pm", "install", "-g", "-d", "/data/local/tmp/temp.apk"}},
      {[](S s) { return AdbPmEnable(kToolDir, s, "com.a.b"); }, {"shell", "pm", "enable", "com.a.b"}},
      {[](S s) { return AdbPmDisable(kToolDir, s, "com.a.b"); }, {"shell", "pm", "disable", "com.a.b"}},
      {[](S s) { return AdbPmDisableUser(kToolDir, s, "com.android.packageinstaller"); },
       {"shell", "pm", "disable-user", "com.android.packageinstaller"}},
      {[](S s) { return AdbPmClear(kToolDir, s, "com.a.b"); }, {"shell", "pm", "clear", "com.a.b"}},
      {[](S s) { return AdbForceStop(kToolDir, s, "com.a.b"); }, {"shell", "am", "force-stop", "com.a.b"}},
      {[](S s) { return AdbStartActivity(kToolDir, s, "com.a.b", ".MainActivity"); },
       {"shell", "am", "start", "com.a.b/.MainActivity"}},
      {[](S s) { return AdbKeyEvent(kToolDir, s, 111); }, {"shell", "input", "keyevent", "111"}},
      {[](S s) { return AdbInputText(kToolDir, s, "hello world"); },
       {"shell", "input", "text", "'hello world'"}},
      {[](S s) { return AdbTap(kToolDir, s, 490, 1200); }, {"shell", "input", "tap", "490", "1200"}},
      {[](S s) { return AdbSwipe(kToolDir, s, "1", "2", "3", "4", "500"); },
       {"shell", "input", "swipe", "1", "2", "3", "4", "500"}},
      {[](S s) { return AdbScreencap(kToolDir, s, "/data/local/tmp/screen.png"); },
       {"shell", "screencap", "-p", "/data/local/tmp/screen.png"}},
      {[](S s) { return AdbDumpsys(kToolDir, s, "battery"); }, {"shell", "dumpsys", "battery"}},
      {[](S s) { return AdbRemoveFile(kToolDir, s, "/data/local/tmp/temp.apk"); },
       {"shell", "rm", "/data/local/tmp/temp.apk"}},
      {[](S s) { return AdbMakeExecutable(kToolDir, s, "/data/local/tmp/aapt"); },
       {"shell", "chmod", "0755", "/data/local/tmp/aapt"}},
      {[](S s) { return AdbDeviceBadging(kToolDir, s, "/data/app/com.a.b-1/base.apk"); },
       {"shell", "/data/local/tmp/aapt", "d", "badging", "/data/app/com.a.b-1/base.apk"}},
      {[](S s) { return AdbPushedSize(kToolDir, s, "temp.apk"); },
       {"shell", "du", "-sk", "/data/local/tmp/temp.apk"}},
      {[](S s) { return AdbInstallMagiskModule(kToolDir, s, "/sdcard/temp.zip"); },
       {"shell", "su", "-c", "'magisk --install-module /sdcard/temp.zip'"}},
      {[](S s) { return AdbSetCaptivePortalUrl(kToolDir, s, "https://example.net/generate_204"); },
       {"shell", "settings", "put", "global", "captive_portal_https_url",
        "https://example.net/generate_204"}},
      {[](S s) { return AdbYadbType(kToolDir, s, "你好"); },
       {"shell", "app_process", "-Djava.class.path=/data/local/tmp/yadb", "/data/local/tmp",
        "com.ysbing.yadb.Main", "-keyboard", "'你好'"}},
  };
}

// A serial is never dropped or merged: one starting with "-" stays the value of -s.
TEST(AdbCommandsTest, BuildsEachDeviceCommandLine) {
  // Three serials are tried: a plain one, "-d" (which adb would otherwise take as an option of its
  // own), and a network address with a colon. Each must land as the word right after "-s".
  for (const std::string& serial : {kSerial, std::string("-d"), std::string("192.168.1.5:5555")}) {
    for (const DeviceCase& c : DeviceCases()) {
      const Command command = c.build(serial);
      // For serial "-d" and the uninstall case, the expected list is: -s -d uninstall com.a.b.
      Args expected = {"-s", serial};
      expected.insert(expected.end(), c.tail.begin(), c.tail.end());
      EXPECT_EQ(command.program, kToolDir + "adb") << command.ToString();
      EXPECT_EQ(command.args, expected) << command.ToString();
      EXPECT_FALSE(IsRefused(command)) << command.ToString();
    }
  }
}

// adb reads -s "" as "any device": with an empty serial no device call may run at all.
TEST(AdbCommandsTest, EmptySerialIsRefusedAndCannotStart) {
  for (const DeviceCase& c : DeviceCases()) {
    const Command command = c.build("");
    // The failure label is built from the tail alone, because the refused command is empty and
    // would print nothing useful.
    const std::string name = Command{"adb", c.tail, {}}.ToString();
    EXPECT_TRUE(IsRefused(command)) << name;
    // A refused command equals a default Command, so no program or argument is left that could
    // run.
    EXPECT_EQ(command, Command{}) << name;
    // Running it anyway must end as kCouldNotStart with no output. The refusal therefore holds
    // even for a caller that never checks IsRefused.
    const CommandResult result = RunCommand(command);
    EXPECT_EQ(result.end, RunEnd::kCouldNotStart) << name;
    EXPECT_EQ(result.output, "") << name;
  }
}

// Each value is used as serial, package, path and address alike. Between them they hold
// separators, command substitution, both quote kinds, a space, a newline, non-ASCII text with a
// quote, and a leading dash.
const std::vector<std::string> kHostile = {
    "x;reboot", "$(reboot)", "`reboot`", "a'b", "a\"b", "a b", "x\nreboot", "x&&reboot", "中文'😀", "-k",
};

// Through the fake adb: whatever a serial or value holds, it arrives as exactly the argument we built.
TEST(AdbCommandsTest, HostileValuesReachAdbAsOneArgument) {
  // The fake folder records the argument vector of each call, so the test compares what adb
  // received with what was built.
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  tools.On("adb", {});  // answer every call at once (the real uninstall would wait for the device)
  for (const std::string& value : kHostile) {
    // Calls are cleared for each value, so indexes 0 to 3 of the recorded calls match the four
    // commands below, in order.
    tools.ClearCalls();
    const std::vector<Command> commands = {
        AdbPmPath(tools.ToolDir(), value, value),
        AdbUninstall(tools.ToolDir(), value, value),
        AdbConnect(tools.ToolDir(), value),
        AdbPush(tools.ToolDir(), value, value, value),
    };
    for (const Command& command : commands) {
      CommandResult result = RunCommand(command);
      // A command that failed to start would leave the call list short and shift every later
      // index, so this stops the test at once.
      ASSERT_TRUE(result.started()) << result.error;
    }
    // For pm path, index 0 is "-s" and index 1 the serial. For uninstall, index 3 is the package
    // after "-s", serial, "uninstall".
    const std::vector<Args> calls = tools.CallsOf("adb");
    ASSERT_EQ(calls.size(), commands.size()) << value;
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], commands[i].args) << value;
    EXPECT_EQ(calls[0][1], value);                           // the serial
    EXPECT_EQ(calls[1][3], value);                           // uninstall: adb quotes it itself
    EXPECT_EQ(calls[0].back(), QuoteForDeviceShell(value));  // shell word
  }
}

// What the device's shell makes of a shell command: adb joins the words after "shell" with spaces, and the
// shell splits them again. /bin/sh stands in for the device's POSIX shell; "set --" splits without running.
Args DeviceShellWords(const Command& command) {
  // Rebuilds the one line adb sends: the words after "shell", joined with single spaces. For
  // example, shell pm path 'a b' becomes "pm path 'a b'".
  std::string line;
  bool after_shell = false;
  for (const std::string& arg : command.args) {
    if (after_shell) line += (line.empty() ? "" : " ") + arg;
    if (arg == "shell") after_shell = true;
  }
  // The script prints every word followed by a NUL byte, so words holding spaces or newlines stay
  // apart. The loop below splits on NUL, and a trailing piece with no NUL is not added.
  CommandResult result = RunCommand(
      Command{"/bin/sh", {"-c", "set -- " + line + "; for w in \"$@\"; do printf '%s\\0' \"$w\"; done"}, {}});
  Args words;
  std::string word;
  for (char c : result.output) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The shell must see exactly the intended words. For "a b", pm path gives three words with "a b"
// whole. The activity forms one word "com.a.b/" + value, and the pushed-size path keeps its
// /data/local/tmp/ prefix inside a single word.
TEST(AdbCommandsTest, HostileValuesAreOneWordOnTheDevice) {
  for (const std::string& value : kHostile) {
    EXPECT_EQ(DeviceShellWords(AdbPmPath(kToolDir, kSerial, value)), (Args{"pm", "path", value}));
    EXPECT_EQ(DeviceShellWords(AdbInputText(kToolDir, kSerial, value)), (Args{"input", "text", value}));
    EXPECT_EQ(DeviceShellWords(AdbStartActivity(kToolDir, kSerial, "com.a.b", value)),
              (Args{"am", "start", "com.a.b/" + value}));
    EXPECT_EQ(DeviceShellWords(AdbSwipe(kToolDir, kSerial, value, "1", "2", "3", value)),
              (Args{"input", "swipe", value, "1", "2", "3", value}));
    EXPECT_EQ(DeviceShellWords(AdbPushedSize(kToolDir, kSerial, value)),
              (Args{"du", "-sk", "/data/local/tmp/" + value}));
  }
  // The module path is quoted twice: once for su's own shell, once for adb's.
  EXPECT_EQ(DeviceShellWords(AdbInstallMagiskModule(kToolDir, kSerial, "/sdcard/my mod's.zip")),
            (Args{"su", "-c", "magisk --install-module '/sdcard/my mod'\\''s.zip'"}));
}

}  // namespace
}  // namespace bw::core
