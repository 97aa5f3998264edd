/*
 * Assembles, without running anything, the Command values the runner uses for adb: a program path
 * taken from tool_dir, an argument list, and an empty third field. Every device builder ends in
 * AdbDevice, so each one is refused the same way for an empty serial; the shell builders first go
 * through AdbShell. Values from outside are quoted word by word with Q. Fixed literals, constant
 * device paths and numbers from std::to_string are passed as they are, since they hold no
 * characters the device shell would split or expand.
 */
#include "core/adb_commands.h"

#include <utility>

#include "core/device_quote.h"
#include "core/tools.h"

namespace bw::core {

namespace {

// The third Command field is left empty for every call built here.
Command Host(const std::string& tool_dir, std::vector<std::string> args) {
  return Command{ToolProgram(tool_dir, kAdbTool), std::move(args), {}};
}

// Short name only, so the long word lists below stay readable; it quotes one word for the device
// shell.
std::string Q(const std::string& value) { return QuoteForDeviceShell(value); }

}  // namespace

bool IsRefused(const Command& command) { return command.program.empty(); }

// Each device builder in this file, shell or not, reaches this point, so an empty serial always
// gives the refused Command. For example, "devices" with serial "R5" becomes adb -s R5 devices.
Command AdbDevice(const std::string& tool_dir, const std::string& serial, std::vector<std::string> args) {
  // Nothing to run: without a program nothing can reach whichever device is attached.
  if (serial.empty()) return {};
  std::vector<std::string> all = {"-s", serial};
  for (std::string& arg : args) all.push_back(std::move(arg));
  return Host(tool_dir, std::move(all));
}

Command AdbShell(const std::string& tool_dir, const std::string& serial, std::vector<std::string> words) {
  // "shell" must come right after the serial, ahead of the caller's words, for adb to pass the
  // rest to the device shell.
  words.insert(words.begin(), "shell");
  return AdbDevice(tool_dir, serial, std::move(words));
}

Command AdbDevices(const std::string& tool_dir) { return Host(tool_dir, {"devices"}); }
Command AdbTrackDevices(const std::string& tool_dir) { return Host(tool_dir, {"track-devices"}); }
Command AdbConnect(const std::string& tool_dir, const std::string& address) {
  return Host(tool_dir, {"connect", address});
}
Command AdbPair(const std::string& tool_dir, const std::string& address, const std::string& code) {
  return Host(tool_dir, {"pair", address, code});
}
Command AdbVersion(const std::string& tool_dir) { return Host(tool_dir, {"version"}); }
Command AdbNodaemonServer(const std::string& tool_dir) { return Host(tool_dir, {"nodaemon", "server"}); }
Command AdbKillServer(const std::string& tool_dir) { return Host(tool_dir, {"kill-server"}); }
// The port goes through std::to_string, so -P always gets plain digits and never a value from
// outside as text.
Command AdbKillServer(const std::string& tool_dir, int port) {
  return Host(tool_dir, {"-P", std::to_string(port), "kill-server"});
}

// adb quotes the package itself when it forwards "uninstall" to the device, so it goes unquoted here.
Command AdbUninstall(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbDevice(tool_dir, serial, {"uninstall", package});
}
Command AdbPush(const std::string& tool_dir, const std::string& serial, const std::string& local_path,
                const std::string& device_path) {
  // Push and pull are adb services rather than shell lines, so the paths go through PathArgument
  // instead of the device-shell quoting.
  return AdbDevice(tool_dir, serial, {"push", PathArgument(local_path), PathArgument(device_path)});
}
Command AdbPull(const std::string& tool_dir, const std::string& serial, const std::string& device_path,
                const std::string& local_path) {
  return AdbDevice(tool_dir, serial, {"pull", PathArgument(device_path), PathArgument(local_path)});
}
Command AdbReboot(const std::string& tool_dir, const std::string& serial, const std::string& mode) {
  // An empty mode is left out rather than passed as an empty argument, so "" gives adb -s S reboot
  // and "recovery" gives adb -s S reboot recovery.
  if (mode.empty()) return AdbDevice(tool_dir, serial, {"reboot"});
  return AdbDevice(tool_dir, serial, {"reboot", mode});
}
Command AdbTcpip(const std::string& tool_dir, const std::string& serial, int port) {
  return AdbDevice(tool_dir, serial, {"tcpip", std::to_string(port)});
}

Command AdbGetprop(const std::string& tool_dir, const std::string& serial, const std::string& property) {
  return AdbShell(tool_dir, serial, {"getprop", Q(property)});
}
Command AdbWmSize(const std::string& tool_dir, const std::string& serial) {
  return AdbShell(tool_dir, serial, {"wm", "size"});
}
Command AdbSetWmSize(const std::string& tool_dir, const std::string& serial, const std::string& width,
                     const std::string& height) {
  // Width and height are joined before quoting, so the device receives one word: "1080" and "1920"
  // become the single quoted word 1080x1920.
  return AdbShell(tool_dir, serial, {"wm", "size", Q(width + "x" + height)});
}
Command AdbResetWmSize(const std::string& tool_dir, const std::string& serial) {
  return AdbShell(tool_dir, serial, {"wm", "size", "reset"});
}
Command AdbWmDensity(const std::string& tool_dir, const std::string& serial) {
  return AdbShell(tool_dir, serial, {"wm", "density"});
}
Command AdbSetWmDensity(const std::string& tool_dir, const std::string& serial, const std::string& density) {
  return AdbShell(tool_dir, serial, {"wm", "density", Q(density)});
}
Command AdbResetWmDensity(const std::string& tool_dir, const std::string& serial) {
  return AdbShell(tool_dir, serial, {"wm", "density", "reset"});
}
Command AdbUninstallKeepData(const std::string& tool_dir, const std::string& serial,
                             const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "uninstall", "-k", Q(package)});
}
Command AdbPmUninstallForFirstUser(const std::string& tool_dir, const std::string& serial,
                                   const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "uninstall", "-k", "--user", "0", Q(package)});
}
Command AdbPmPath(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "path", Q(package)});
}
Command AdbListPackages(const std::string& tool_dir, const std::string& serial, PackageSet which) {
  return AdbShell(tool_dir, serial,
                  {"pm", "list", "packages", which == PackageSet::kThirdParty ? "-3" : "-s"});
}
Command AdbPmInstall(const std::string& tool_dir, const std::string& serial,
                     const std::vector<std::string>& options, const std::string& device_path) {
  std::vector<std::string> words = {"pm", "install"};
  // Each option is quoted on its own, so "-g" and "-r" stay two words in the given order; the
  // device path always comes last.
  for (const std::string& option : options) words.push_back(Q(option));
  words.push_back(Q(device_path));
  return AdbShell(tool_dir, serial, std::move(words));
}
Command AdbPmEnable(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "enable", Q(package)});
}
Command AdbPmDisable(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "disable", Q(package)});
}
Command AdbPmDisableUser(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "disable-user", Q(package)});
}
Command AdbPmClear(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbShell(tool_dir, serial, {"pm", "clear", Q(package)});
}
Command AdbForceStop(const std::string& tool_dir, const std::string& serial, const std::string& package) {
  return AdbShell(tool_dir, serial, {"am", "force-stop", Q(package)});
}
Command AdbStartActivity(const std::string& tool_dir, const std::string& serial, const std::string& package,
                         const std::string& activity) {
  // Package and activity are joined with "/" and quoted as one word, so "com.example" and ".Main"
  // become com.example/.Main.
  return AdbShell(tool_dir, serial, {"am", "start", Q(package + "/" + activity)});
}
Command AdbKeyEvent(const std::string& tool_dir, const std::string& serial, int key_code) {
  // The key code is an int written by std::to_string, which gives only digits and an optional
  // minus sign, so it needs no quoting.
  return AdbShell(tool_dir, serial, {"input", "keyevent", std::to_string(key_code)});
}
Command AdbInputText(const std::string& tool_dir, const std::string& serial, const std::string& text) {
  return AdbShell(tool_dir, serial, {"input", "text", Q(text)});
}
Command AdbTap(const std::string& tool_dir, const std::string& serial, int x, int y) {
  return AdbShell(tool_dir, serial, {"input", "tap", std::to_string(x), std::to_string(y)});
}
Command AdbSwipe(const std::string& tool_dir, const std::string& serial, const std::string& x1,
                 const std::string& y1, const std::string& x2, const std::string& y2,
                 const std::string& duration_ms) {
  // Unlike AdbTap, the coordinates arrive as text, so each one is quoted as a separate word.
  return AdbShell(tool_dir, serial, {"input", "swipe", Q(x1), Q(y1), Q(x2), Q(y2), Q(duration_ms)});
}
Command AdbExecOutScreencap(const std::string& tool_dir, const std::string& serial) {
  // This goes through exec-out rather than shell, and its words are fixed literals.
  return AdbDevice(tool_dir, serial, {"exec-out", "screencap", "-p"});
}
Command AdbScreencap(const std::string& tool_dir, const std::string& serial, const std::string& device_path) {
  return AdbShell(tool_dir, serial, {"screencap", "-p", Q(device_path)});
}
Command AdbDumpsys(const std::string& tool_dir, const std::string& serial, const std::string& service) {
  return AdbShell(tool_dir, serial, {"dumpsys", Q(service)});
}
Command AdbRemoveFile(const std::string& tool_dir, const std::string& serial,
                      const std::string& device_path) {
  return AdbShell(tool_dir, serial, {"rm", Q(device_path)});
}
Command AdbMakeExecutable(const std::string& tool_dir, const std::string& serial,
                          const std::string& device_path) {
  return AdbShell(tool_dir, serial, {"chmod", "0755", Q(device_path)});
}
Command AdbDeviceBadging(const std::string& tool_dir, const std::string& serial,
                         const std::string& device_path) {
  // kDeviceAaptPath is a fixed literal, so it goes unquoted as the program word; only the device
  // path is quoted.
  return AdbShell(tool_dir, serial, {kDeviceAaptPath, "d", "badging", Q(device_path)});
}
Command AdbPushedSize(const std::string& tool_dir, const std::string& serial, const std::string& file_name) {
  // The directory and the name are joined before quoting, so the device sees one word such as
  // /data/local/tmp/app.apk.
  return AdbShell(tool_dir, serial, {"du", "-sk", Q(kDeviceTempDir + file_name)});
}
Command AdbInstallMagiskModule(const std::string& tool_dir, const std::string& serial,
                               const std::string& device_zip_path) {
  // The value is quoted twice. The inner Q guards the zip path inside the command that su -c hands
  // to its own shell, and the outer Q keeps that whole command one argument to -c for the device
  // shell.
  return AdbShell(tool_dir, serial, {"su", "-c", Q("magisk --install-module " + Q(device_zip_path))});
}
Command AdbSetCaptivePortalUrl(const std::string& tool_dir, const std::string& serial,
                               const std::string& url) {
  return AdbShell(tool_dir, serial, {"settings", "put", "global", "captive_portal_https_url", Q(url)});
}
Command AdbYadbType(const std::string& tool_dir, const std::string& serial, const std::string& text) {
  // The class-path option and the main class are fixed literals, so only the typed text is quoted.
  return AdbShell(tool_dir, serial,
                  {"app_process", std::string("-Djava.class.path=") + kDeviceYadbPath, "/data/local/tmp",
                   "com.ysbing.yadb.Main", "-keyboard", Q(text)});
}

}  // namespace bw::core
