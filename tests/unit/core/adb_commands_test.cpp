#include "core/adb_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/device_quote.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

using Args = std::vector<std::string>;

const std::string kToolDir = "/opt/bw run 'dir'/ADB/";
const std::string kSerial = "R58M12345";

TEST(AdbCommandsTest, BuildsEachCommandLine) {
  struct Case {
    Command command;
    Args args;
  };
  const std::string s = kSerial;
  const std::vector<Case> cases = {
      {AdbDevices(kToolDir), {"devices"}},
      {AdbTrackDevices(kToolDir), {"track-devices"}},
      {AdbConnect(kToolDir, "192.168.1.5:5555"), {"connect", "192.168.1.5:5555"}},
      {AdbPair(kToolDir, "192.168.1.5:37000", "123456"), {"pair", "192.168.1.5:37000", "123456"}},
      {AdbVersion(kToolDir), {"version"}},
      {AdbNodaemonServer(kToolDir), {"nodaemon", "server"}},
      {AdbKillServer(kToolDir), {"kill-server"}},
      {AdbUninstall(kToolDir, s, "com.a.b"), {"-s", s, "uninstall", "com.a.b"}},
      {AdbPush(kToolDir, s, "/tmp/bw x/temp.apk", "/data/local/tmp"),
       {"-s", s, "push", "/tmp/bw x/temp.apk", "/data/local/tmp"}},
      {AdbPush(kToolDir, s, "-temp.apk", "/data/local/tmp"),
       {"-s", s, "push", "./-temp.apk", "/data/local/tmp"}},
      {AdbPull(kToolDir, s, "/data/app/x/base.apk", "/home/u/My Apps"),
       {"-s", s, "pull", "/data/app/x/base.apk", "/home/u/My Apps"}},
      {AdbReboot(kToolDir, s, ""), {"-s", s, "reboot"}},
      {AdbReboot(kToolDir, s, "bootloader"), {"-s", s, "reboot", "bootloader"}},
      {AdbReboot(kToolDir, s, "-p"), {"-s", s, "reboot", "-p"}},
      {AdbTcpip(kToolDir, s, 5555), {"-s", s, "tcpip", "5555"}},
      {AdbRoot(kToolDir, s), {"-s", s, "root"}},
      {AdbGetprop(kToolDir, s, "ro.product.model"), {"-s", s, "shell", "getprop", "ro.product.model"}},
      {AdbWmSize(kToolDir, s), {"-s", s, "shell", "wm", "size"}},
      {AdbSetWmSize(kToolDir, s, "1080", "2400"), {"-s", s, "shell", "wm", "size", "1080x2400"}},
      {AdbResetWmSize(kToolDir, s), {"-s", s, "shell", "wm", "size", "reset"}},
      {AdbWmDensity(kToolDir, s), {"-s", s, "shell", "wm", "density"}},
      {AdbSetWmDensity(kToolDir, s, "440"), {"-s", s, "shell", "wm", "density", "440"}},
      {AdbResetWmDensity(kToolDir, s), {"-s", s, "shell", "wm", "density", "reset"}},
      {AdbUninstallKeepData(kToolDir, s, "com.a.b"), {"-s", s, "shell", "pm", "uninstall", "-k", "com.a.b"}},
      {AdbPmUninstallForFirstUser(kToolDir, s, "com.a.b"),
       {"-s", s, "shell", "pm", "uninstall", "-k", "--user", "0", "com.a.b"}},
      {AdbPmPath(kToolDir, s, "com.a.b"), {"-s", s, "shell", "pm", "path", "com.a.b"}},
      {AdbListPackages(kToolDir, s, PackageSet::kThirdParty),
       {"-s", s, "shell", "pm", "list", "packages", "-3"}},
      {AdbListPackages(kToolDir, s, PackageSet::kSystem), {"-s", s, "shell", "pm", "list", "packages", "-s"}},
      {AdbPmInstall(kToolDir, s, {}, "/data/local/tmp/temp.apk"),
       {"-s", s, "shell", "pm", "install", "/data/local/tmp/temp.apk"}},
      {AdbPmInstall(kToolDir, s, {"-g", "-d"}, "/data/local/tmp/temp.apk"),
       {"-s", s, "shell", "pm", "install", "-g", "-d", "/data/local/tmp/temp.apk"}},
      {AdbPmEnable(kToolDir, s, "com.a.b"), {"-s", s, "shell", "pm", "enable", "com.a.b"}},
      {AdbPmDisable(kToolDir, s, "com.a.b"), {"-s", s, "shell", "pm", "disable", "com.a.b"}},
      {AdbPmDisableUser(kToolDir, s, "com.android.packageinstaller"),
       {"-s", s, "shell", "pm", "disable-user", "com.android.packageinstaller"}},
      {AdbPmClear(kToolDir, s, "com.a.b"), {"-s", s, "shell", "pm", "clear", "com.a.b"}},
      {AdbForceStop(kToolDir, s, "com.a.b"), {"-s", s, "shell", "am", "force-stop", "com.a.b"}},
      {AdbStartActivity(kToolDir, s, "com.a.b", ".MainActivity"),
       {"-s", s, "shell", "am", "start", "com.a.b/.MainActivity"}},
      {AdbKeyEvent(kToolDir, s, 111), {"-s", s, "shell", "input", "keyevent", "111"}},
      {AdbInputText(kToolDir, s, "hello world"), {"-s", s, "shell", "input", "text", "'hello world'"}},
      {AdbTap(kToolDir, s, 490, 1200), {"-s", s, "shell", "input", "tap", "490", "1200"}},
      {AdbSwipe(kToolDir, s, "1", "2", "3", "4", "500"),
       {"-s", s, "shell", "input", "swipe", "1", "2", "3", "4", "500"}},
      {AdbScreencap(kToolDir, s, "/data/local/tmp/screen.png"),
       {"-s", s, "shell", "screencap", "-p", "/data/local/tmp/screen.png"}},
      {AdbDumpsys(kToolDir, s, "battery"), {"-s", s, "shell", "dumpsys", "battery"}},
      {AdbCat(kToolDir, s, "/proc/meminfo"), {"-s", s, "shell", "cat", "/proc/meminfo"}},
      {AdbDiskFreeData(kToolDir, s), {"-s", s, "shell", "df", "-h", "/data"}},
      {AdbAppProcesses(kToolDir, s), {"-s", s, "shell", "ps", "|", "grep", "u0"}},
      {AdbRemoveFile(kToolDir, s, "/data/local/tmp/temp.apk"),
       {"-s", s, "shell", "rm", "/data/local/tmp/temp.apk"}},
      {AdbMakeExecutable(kToolDir, s, "/data/local/tmp/aapt"),
       {"-s", s, "shell", "chmod", "0755", "/data/local/tmp/aapt"}},
      {AdbListAppDirs(kToolDir, s), {"-s", s, "shell", "ls", "-d", "/data/app/*"}},
      {AdbDeviceBadging(kToolDir, s, "/data/app/com.a.b-1/base.apk"),
       {"-s", s, "shell", "/data/local/tmp/aapt", "d", "badging", "/data/app/com.a.b-1/base.apk"}},
      {AdbPushedSize(kToolDir, s, "temp.apk"), {"-s", s, "shell", "du", "-sk", "/data/local/tmp/temp.apk"}},
      {AdbInstallMagiskModule(kToolDir, s, "/sdcard/temp.zip"),
       {"-s", s, "shell", "su", "-c", "'magisk --install-module /sdcard/temp.zip'"}},
      {AdbSetCaptivePortalUrl(kToolDir, s, "https://example.net/generate_204"),
       {"-s", s, "shell", "settings", "put", "global", "captive_portal_https_url",
        "https://example.net/generate_204"}},
      {AdbYadbType(kToolDir, s, "你好"),
       {"-s", s, "shell", "app_process", "-Djava.class.path=/data/local/tmp/yadb", "/data/local/tmp",
        "com.ysbing.yadb.Main", "-keyboard", "'你好'"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.command.program, kToolDir + "adb");
    EXPECT_EQ(c.command.args, c.args) << c.command.ToString();
  }
}

// A serial is never dropped or merged: an empty one stays (adb then refuses instead of picking whatever
// device is attached), and one starting with "-" stays the value of -s.
TEST(AdbCommandsTest, SerialIsAlwaysItsOwnArgument) {
  EXPECT_EQ(AdbPmClear(kToolDir, "", "com.a.b").args, (Args{"-s", "", "shell", "pm", "clear", "com.a.b"}));
  EXPECT_EQ(AdbTcpip(kToolDir, "-d", 5555).args, (Args{"-s", "-d", "tcpip", "5555"}));
}

const std::vector<std::string> kHostile = {
    "x;reboot", "$(reboot)", "`reboot`", "a'b", "a\"b", "a b", "x\nreboot", "x&&reboot", "中文'😀", "-k",
};

// Through the fake adb: whatever a serial or value holds, it arrives as exactly the argument we built.
TEST(AdbCommandsTest, HostileValuesReachAdbAsOneArgument) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  tools.On("adb", {});  // answer every call at once (the real uninstall would wait for the device)
  for (const std::string& value : kHostile) {
    tools.ClearCalls();
    const std::vector<Command> commands = {
        AdbPmPath(tools.ToolDir(), value, value),
        AdbUninstall(tools.ToolDir(), value, value),
        AdbConnect(tools.ToolDir(), value),
        AdbPush(tools.ToolDir(), value, value, value),
    };
    for (const Command& command : commands) {
      CommandResult result = RunCommand(command);
      ASSERT_TRUE(result.started()) << result.error;
    }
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
  std::string line;
  bool after_shell = false;
  for (const std::string& arg : command.args) {
    if (after_shell) line += (line.empty() ? "" : " ") + arg;
    if (arg == "shell") after_shell = true;
  }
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
  // The fixed pipe and glob are meant for the device's shell and stay unquoted.
  EXPECT_EQ(DeviceShellWords(AdbListAppDirs(kToolDir, kSerial)).size(), 3u);
}

}  // namespace
}  // namespace bw::core
