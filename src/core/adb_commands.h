// Every adb command line the program runs. Host calls take no serial; device calls put "-s" and the serial
// as two arguments right after the program (adb reads the argument after -s as the serial even when it
// starts with "-"). adb reads an empty serial as "any device", so a device call with an empty serial is
// refused: it is an empty Command, which the runner cannot start and reports so; IsRefused tells it apart.
// Calls through "shell" reach the device's own shell as one line (adb joins the words with spaces and does
// not quote them), so every value from outside is passed through QuoteForDeviceShell here, never by callers.
#pragma once

#include <string>
#include <vector>

#include "core/command.h"

namespace bw::core {

inline constexpr const char* kDeviceTempDir = "/data/local/tmp/";
inline constexpr const char* kDeviceAaptPath = "/data/local/tmp/aapt";
inline constexpr const char* kDeviceYadbPath = "/data/local/tmp/yadb";

// True for a device call built with an empty serial (no program): it names no device and cannot be run.
bool IsRefused(const Command& command);

// "adb -s SERIAL args…" and "adb -s SERIAL shell words…", for the runs no builder below covers. Shell words
// go to the device's shell as they are: fixed literals, or values the caller passed through
// QuoteForDeviceShell. Both are refused for an empty serial.
Command AdbDevice(const std::string& tool_dir, const std::string& serial, std::vector<std::string> args);
Command AdbShell(const std::string& tool_dir, const std::string& serial, std::vector<std::string> words);

// Host side.
Command AdbDevices(const std::string& tool_dir);
Command AdbTrackDevices(const std::string& tool_dir);
Command AdbConnect(const std::string& tool_dir, const std::string& address);
// "pair host:port code" (address already joined by the caller).
Command AdbPair(const std::string& tool_dir, const std::string& address, const std::string& code);
Command AdbVersion(const std::string& tool_dir);
Command AdbNodaemonServer(const std::string& tool_dir);
Command AdbKillServer(const std::string& tool_dir);
// The server on one port ("-P PORT kill-server"), whatever ANDROID_ADB_SERVER_PORT says.
Command AdbKillServer(const std::string& tool_dir, int port);

// Device side, plain adb services (no device shell involved).
Command AdbUninstall(const std::string& tool_dir, const std::string& serial, const std::string& package);
Command AdbPush(const std::string& tool_dir, const std::string& serial, const std::string& local_path,
                const std::string& device_path);
Command AdbPull(const std::string& tool_dir, const std::string& serial, const std::string& device_path,
                const std::string& local_path);
// mode empty = a plain reboot; otherwise "recovery", "bootloader", "fastboot", "edl", "download",
// "autodloader" or "-p" (power off).
Command AdbReboot(const std::string& tool_dir, const std::string& serial, const std::string& mode);
Command AdbTcpip(const std::string& tool_dir, const std::string& serial, int port);
// "exec-out screencap -p": the PNG arrives on standard output, with no file on the device.
Command AdbExecOutScreencap(const std::string& tool_dir, const std::string& serial);

// Device side, through the device's shell.
Command AdbGetprop(const std::string& tool_dir, const std::string& serial, const std::string& property);
Command AdbWmSize(const std::string& tool_dir, const std::string& serial);
// "wm size WIDTHxHEIGHT" with the two texts as typed.
Command AdbSetWmSize(const std::string& tool_dir, const std::string& serial, const std::string& width,
                     const std::string& height);
Command AdbResetWmSize(const std::string& tool_dir, const std::string& serial);
Command AdbWmDensity(const std::string& tool_dir, const std::string& serial);
Command AdbSetWmDensity(const std::string& tool_dir, const std::string& serial, const std::string& density);
Command AdbResetWmDensity(const std::string& tool_dir, const std::string& serial);
// Uninstall keeping data and cache, through the package manager: the adb client itself refuses "-k".
Command AdbUninstallKeepData(const std::string& tool_dir, const std::string& serial,
                             const std::string& package);
// "pm uninstall -k --user 0": removes the package for the first user only (system apps too), keeping its
// data; "cmd package install-existing" brings it back.
Command AdbPmUninstallForFirstUser(const std::string& tool_dir, const std::string& serial,
                                   const std::string& package);
Command AdbPmPath(const std::string& tool_dir, const std::string& serial, const std::string& package);
enum class PackageSet { kThirdParty, kSystem };  // "-3" / "-s"
Command AdbListPackages(const std::string& tool_dir, const std::string& serial, PackageSet which);
// "pm install [options] device_path"; options are single option words such as "-g", "-r", "-d".
Command AdbPmInstall(const std::string& tool_dir, const std::string& serial,
                     const std::vector<std::string>& options, const std::string& device_path);
Command AdbPmEnable(const std::string& tool_dir, const std::string& serial, const std::string& package);
Command AdbPmDisable(const std::string& tool_dir, const std::string& serial, const std::string& package);
Command AdbPmDisableUser(const std::string& tool_dir, const std::string& serial, const std::string& package);
Command AdbPmClear(const std::string& tool_dir, const std::string& serial, const std::string& package);
Command AdbForceStop(const std::string& tool_dir, const std::string& serial, const std::string& package);
// "am start package/activity"; an activity starting with "." is relative to the package.
Command AdbStartActivity(const std::string& tool_dir, const std::string& serial, const std::string& package,
                         const std::string& activity);
Command AdbKeyEvent(const std::string& tool_dir, const std::string& serial, int key_code);
Command AdbInputText(const std::string& tool_dir, const std::string& serial, const std::string& text);
Command AdbTap(const std::string& tool_dir, const std::string& serial, int x, int y);
// "input swipe x1 y1 x2 y2 duration_ms"; the values are texts as read from labels and boxes.
Command AdbSwipe(const std::string& tool_dir, const std::string& serial, const std::string& x1,
                 const std::string& y1, const std::string& x2, const std::string& y2,
                 const std::string& duration_ms);
Command AdbScreencap(const std::string& tool_dir, const std::string& serial, const std::string& device_path);
// "dumpsys <service>": "cpuinfo", "meminfo", "battery", "window".
Command AdbDumpsys(const std::string& tool_dir, const std::string& serial, const std::string& service);
Command AdbRemoveFile(const std::string& tool_dir, const std::string& serial, const std::string& device_path);
Command AdbMakeExecutable(const std::string& tool_dir, const std::string& serial,
                          const std::string& device_path);
// The pushed aapt run on the device: "/data/local/tmp/aapt d badging <path>".
Command AdbDeviceBadging(const std::string& tool_dir, const std::string& serial,
                         const std::string& device_path);
// Size in KiB of a file in /data/local/tmp ("du -sk"), for the install progress. file_name is a plain name.
Command AdbPushedSize(const std::string& tool_dir, const std::string& serial, const std::string& file_name);
// Magisk module install as root: su -c "magisk --install-module <zip>".
Command AdbInstallMagiskModule(const std::string& tool_dir, const std::string& serial,
                               const std::string& device_zip_path);
Command AdbSetCaptivePortalUrl(const std::string& tool_dir, const std::string& serial,
                               const std::string& url);
// Types text (any Unicode) through the pushed yadb tool's keyboard mode.
Command AdbYadbType(const std::string& tool_dir, const std::string& serial, const std::string& text);

}  // namespace bw::core
