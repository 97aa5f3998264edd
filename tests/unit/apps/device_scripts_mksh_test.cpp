// Every line the program hands to a device's shell, read and run by mksh (Android's shell) with stand-in
// device tools: a syntax error or a quoting fault shows here, where a fake adb's canned answer hides it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/app_lists.h"
#include "apps/package_commands.h"
#include "apps/process_list.h"
#include "core/adb_commands.h"
#include "core/command_runner.h"
#include "device/device_info.h"
#include "device/device_list.h"
#include "fixtures/fake_device_shell.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

using testing::Args;
using testing::FakeDeviceShell;
using testing::FakeToolFolder;

// One serial shared by every adb command and the fake device shell, so the device answers the
// commands the program builds.
constexpr const char* kSerial = "X1";

// What mksh -n says of a script: empty when it parses.
std::string MkshSyntaxError(const std::string& script) {
  const std::string mksh = testing::FindMksh();
  // A missing mksh returns a non-empty message, so each syntax check fails instead of passing
  // unnoticed.
  if (mksh.empty()) return "mksh is not installed (Debian package mksh)";
  const core::CommandResult result = core::DefaultRunner().Run({mksh, {"-n", "-c", script}, {}});
  // Only a clean exit with status 0 and no output counts as parsing; any stdout is treated as a
  // complaint too.
  if (result.end == core::RunEnd::kExited && result.exit_status == 0 && result.output.empty()) return {};
  return "mksh -n: " + result.output + result.error;
}

// The line adb hands to the device's shell: the words after "shell", joined with spaces.
std::string DeviceLine(const Args& adb_args) {
  std::string line;
  // Skips "-s", the serial and "shell"; for {"-s", "X1", "shell", "pm", "path", "a"} the line is
  // "pm path a".
  for (size_t i = 3; i < adb_args.size(); ++i) line += (i > 3 ? " " : "") + adb_args[i];
  return line;
}

// Every script the test's adb calls carried, checked by mksh -n; returns them.
std::vector<std::string> SentScriptsParse(const FakeToolFolder& tools) {
  std::vector<std::string> scripts;
  for (const Args& call : tools.CallsOf("adb")) {
    // Calls other than shell, such as a push, carry no script and are skipped.
    if (call.size() < 4 || call[2] != "shell") continue;
    scripts.push_back(DeviceLine(call));
    // EXPECT rather than ASSERT, so every script is checked; the message shows at most 400
    // characters.
    EXPECT_EQ(MkshSyntaxError(scripts.back()), "") << scripts.back().substr(0, 400);
  }
  return scripts;
}

std::string ApkPath(int i) {
  // Android 11+ folders: the longest paths a listing holds.
  return "/data/app/~~Xq2kq6QGpW2v7dR7bd8xOQ==/com.example.app" + std::to_string(i) +
         "-YzF8_0g3S6bmEcM2YzvKhA==/base.apk";
}
std::string Package(int i) { return "com.example.app" + std::to_string(i); }
// Every seventh label carries the characters a label loop could trip on.
std::string Label(int i) {
  // Indexes 3, 10, 17 and so on get quotes, $HOME, backticks, a semicolon and a pipe; one app gets
  // none, thirty get four.
  return (i % 7 == 3 ? "Tom's \"Café\" $HOME `id` ; | " : "App ") + std::to_string(i);
}

// A phone with count user apps, each with a label its APK's badging gives, and pm's three answers.
void FillApps(FakeDeviceShell& device, int count) {
  device.Prop("ro.product.cpu.abilist", "arm64-v8a,armeabi-v7a,armeabi");
  device.Prop("ro.product.cpu.abi", "arm64-v8a");
  std::string with_paths, names;
  for (int i = 0; i < count; ++i) {
    // The -f listing pairs each APK path with its package; the plain listing below names packages
    // only.
    with_paths += "package:" + ApkPath(i) + "=" + Package(i) + "\n";
    names += "package:" + Package(i) + "\n";
    // Per-package pm path answers serve the compatible loop, which asks pm for each path.
    device.Answer("pm path " + Package(i), "package:" + ApkPath(i) + "\n");
    // aapt prints localised labels too; only the plain one is the label.
    device.Answer("aapt d badging " + ApkPath(i), "package: name='" + Package(i) +
                                                      "' versionCode='1'\napplication-label-zh-CN:'应用" +
                                                      std::to_string(i) + "'\napplication-label:'" +
                                                      Label(i) + "'\napplication-icon-160:'res/icon.png'\n");
  }
  device.Answer("pm list packages -3 -f", with_paths);
  device.Answer("pm list packages -3", names);
  device.Answer("aapt v", "Android Asset Packaging Tool, v0.2-eng\n");
}

// tools_ is declared before device_ because device_ is built from it; members initialise in
// declaration order.
class DeviceScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tools_.ok());
    ASSERT_TRUE(device_.ok()) << device_.problem();
  }
  // The real process runner, so commands actually run the fake adb and reach the device shell.
  core::CommandResult Run(const core::Command& command) { return core::DefaultRunner().Run(command); }
  // A runnable stand-in aapt at the device's aapt path, pushed as the program pushes it.
  void PushAapt() {
    const std::string local = tools_.ToolDir() + "device/arm64-v8a/aapt";
    ASSERT_TRUE(testing::WriteTextFile(local, device_.StandIn()));
    // Owner execute is set before the push so the device copy is runnable; the load test leaves it
    // off on purpose.
    std::filesystem::permissions(local, std::filesystem::perms::owner_all);
    const core::CommandResult push =
        Run(core::AdbPush(tools_.ToolDir(), kSerial, local, core::kDeviceAaptPath));
    ASSERT_EQ(push.exit_status, 0) << push.output;
  }
  int AaptReads() {
    int reads = 0;
    // A badging read is logged as four words, "aapt", "d", "badging" and the APK path; the bool
    // adds as 0 or 1.
    for (const Args& call : device_.Calls()) reads += call.size() == 4 && call[0] == "aapt" && call[1] == "d";
    return reads;
  }

  FakeToolFolder tools_;
  FakeDeviceShell device_{tools_, kSerial};
};

// The three label loop shapes; the test maps them to LabelScript's flags as listed versus named,
// and compatible or not.
enum class Loop { kNamed, kListing, kCompatListing };

TEST_F(DeviceScripts, LabelLoopReadsEveryLabelAtOneThirtyAndThreeHundredApps) {
  const std::pair<Loop, const char*> loops[] = {
      {Loop::kNamed, "for f in the named packages"},
      {Loop::kListing, "while read over pm list packages -3 -f"},
      {Loop::kCompatListing, "while read over pm list packages -3 and pm path"},
  };
  // Pushed once; the same aapt serves every count and loop.
  PushAapt();
  for (const int count : {1, 30, 300}) {
    // The listing loops read what pm lists: the device holds exactly count apps.
    FillApps(device_, count);
    std::vector<InstalledPackage> wanted;
    for (int i = 0; i < count; ++i) wanted.push_back({Package(i), ApkPath(i)});
    for (const auto& [loop, name] : loops) {
      SCOPED_TRACE(std::to_string(count) + " apps, " + name);
      const std::string script = LabelScript(wanted, loop != Loop::kNamed, loop == Loop::kCompatListing);
      ASSERT_EQ(MkshSyntaxError(script), "");
      // The device's call log keeps growing across loops and counts, so reads are counted as a
      // difference.
      const int reads_before = AaptReads();
      // The whole script goes to adb as one word.
      const core::CommandResult run = Run(core::AdbShell(tools_.ToolDir(), kSerial, {script}));
      ASSERT_EQ(run.exit_status, 0) << run.output.substr(0, 400);
      // Read back as the load does, in chunks that cut lines and characters.
      LabelStream stream;
      std::vector<std::pair<std::string, std::string>> got;
      // Each label's APK path must match the next expected index, so labels must arrive in listing
      // order with none skipped or repeated.
      auto keep = [&](const std::vector<LabelStream::Label>& labels) {
        for (const LabelStream::Label& label : labels) {
          EXPECT_EQ(label.package.apk_path, ApkPath(int(got.size())));
          got.emplace_back(label.package.package, label.label);
        }
      };
      // 509-byte chunks make the boundaries fall at arbitrary points inside lines and multibyte
      // characters.
      for (size_t at = 0; at < run.output.size(); at += 509) keep(stream.Feed(run.output.substr(at, 509)));
      // Finish hands back whatever the last Feed left pending.
      keep(stream.Finish());
      std::vector<std::pair<std::string, std::string>> want;
      for (int i = 0; i < count; ++i) want.emplace_back(Package(i), Label(i));
      EXPECT_EQ(got, want);
      EXPECT_FALSE(stream.aapt_refused());
      // Exactly one badging read per app, with no retries and no extra reads.
      EXPECT_EQ(AaptReads() - reads_before, count);
    }
  }
}

// With no aapt pushed, both the named and the listing loop must yield no labels and raise
// aapt_refused.
TEST_F(DeviceScripts, LabelLoopWithoutARunnableAaptSaysSo) {
  FillApps(device_, 2);
  for (const bool all_listed : {false, true}) {
    const std::string script = LabelScript({{Package(0), ApkPath(0)}}, all_listed, false);
    const core::CommandResult run = Run(core::AdbShell(tools_.ToolDir(), kSerial, {script}));
    LabelStream stream;
    EXPECT_TRUE(stream.Feed(run.output).empty()) << run.output;
    EXPECT_TRUE(stream.Finish().empty());
    EXPECT_TRUE(stream.aapt_refused()) << run.output;
  }
}

// The cases show the load choosing the named loop at 1 and 30 apps whatever the compat flag, and a
// listing loop at 300, where compat picks the pm path form.
TEST_F(DeviceScripts, UserAppLoadLabelsEveryAppThroughThePushedAapt) {
  struct Case {
    int count;
    bool compat;
    Loop want_loop;  // which label loop the load sends
  };
  const Case cases[] = {
      {1, false, Loop::kNamed},
      {30, true, Loop::kNamed},
      {300, false, Loop::kListing},
      {300, true, Loop::kCompatListing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.compat ? " apps, compatible listing" : " apps"));
    // A fresh tool folder and device per case, so the call logs and the label cache start empty.
    FakeToolFolder tools;
    ASSERT_TRUE(tools.ok());
    FakeDeviceShell device(tools, kSerial);
    ASSERT_TRUE(device.ok()) << device.problem();
    FillApps(device, c.count);
    // Written without the execute bit: the label loop makes the pushed copy executable itself.
    ASSERT_TRUE(testing::WriteTextFile(tools.ToolDir() + "device/arm64-v8a/aapt", device.StandIn()));
    testing::TempDir cache;

    // Options pass the label cache file and the compat flag.
    const AppListResult result = LoadUserApps(core::DefaultRunner(), tools.ToolDir(), kSerial, {},
                                              {cache.File("labels.tsv"), c.compat});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.tool_runs, 3);  // the probe, the push, the label loop
    ASSERT_EQ(result.apps.size(), size_t(c.count));
    // One line for all the apps whose label did not come from their APK.
    std::string unread;
    int unread_count = 0;
    for (int i = 0; i < c.count; ++i) {
      const AppEntry& app = result.apps[i];
      // An app counts as read only when its package, label and source all come from its own APK
      // through the device aapt.
      if (app.package == Package(i) && app.label == Label(i) && app.source == LabelSource::kDeviceAapt)
        continue;
      // Only the first mismatch is described, to keep the failure message short; the count covers
      // all of them.
      if (unread_count++ == 0)
        unread = app.package + " labelled \"" + app.label + "\" by " + LabelSourceName(app.source);
    }
    EXPECT_EQ(unread_count, 0) << "first: " << unread;
    const std::vector<std::string> scripts = SentScriptsParse(tools);
    // Two shell scripts, the probe and the label loop; the push is not a shell call and is
    // skipped.
    ASSERT_EQ(scripts.size(), 2u);
    // A listing loop pipes pm output into "while read", and only the compatible form calls pm
    // path.
    const bool listing = scripts[1].find("| while read") != std::string::npos;
    EXPECT_EQ(listing, c.want_loop != Loop::kNamed);
    EXPECT_EQ(scripts[1].find("pm path") != std::string::npos, c.want_loop == Loop::kCompatListing);
  }
}

TEST_F(DeviceScripts, UserListProbeReadsAbisPackagesAndTheAaptCheck) {
  FillApps(device_, 3);
  // The aapt_there false pass runs first for both compat values, because the push is never undone.
  for (const bool aapt_there : {false, true}) {
    for (const bool compat : {false, true}) {
      SCOPED_TRACE(std::string(compat ? "compatible" : "plain") + (aapt_there ? ", aapt pushed" : ""));
      if (aapt_there) PushAapt();
      const std::string script = UserListScript(compat);
      ASSERT_EQ(MkshSyntaxError(script), "");
      const UserListProbe probe =
          ParseUserListProbe(Run(core::AdbShell(tools_.ToolDir(), kSerial, {script})).output);
      EXPECT_TRUE(probe.complete);
      EXPECT_EQ(probe.abis, (std::vector<std::string>{"arm64-v8a", "armeabi-v7a", "armeabi"}));
      EXPECT_EQ(probe.packages,
                (std::vector<InstalledPackage>{
                    {Package(0), ApkPath(0)}, {Package(1), ApkPath(1)}, {Package(2), ApkPath(2)}}));
      // device_aapt_runs must follow whether aapt has been pushed yet.
      EXPECT_EQ(probe.device_aapt_runs, aapt_there);
    }
  }
}

TEST_F(DeviceScripts, DeviceInformationStatusAndProbeReadBack) {
  device_.Prop("ro.build.version.release", "13");
  device_.Prop("ro.product.brand", "google");
  device_.Prop("ro.product.name", "sunfish");
  device_.Prop("ro.product.model", "Pixel 4a");
  device_.Prop("ro.product.cpu.abilist", "arm64-v8a,armeabi-v7a,armeabi");
  device_.Prop("ro.product.cpu.abi", "arm64-v8a");
  device_.Answer("cat /proc/meminfo", "MemTotal:        5767536 kB\nMemFree:          123456 kB\n");
  // An override size is present, and the expected resolution is the override, 720x1560, not the
  // physical size.
  device_.Answer("wm size", "Physical size: 1080x2340\nOverride size: 720x1560\n");
  device_.Answer("wm density", "Physical density: 440\n");
  device_.Answer(
      "df -h /data",
      "Filesystem        Size Used Avail Use% Mounted on\n/dev/block/dm-46  110G  20G  90G  19% /data\n");
  // The level line gives the battery percent of 85; df's Use% column above gives storage 19.
  device_.Answer("dumpsys battery", "Current Battery Service state:\n  level: 85\n  voltage: 4321\n");

  const device::DeviceInfo info =
      device::LoadDeviceInfo(core::DefaultRunner(), tools_.ToolDir(), kSerial, {});
  EXPECT_EQ(info.problem, device::InfoProblem::kNone) << info.text;
  EXPECT_NE(info.text.find("google"), std::string::npos) << info.text;
  EXPECT_NE(info.text.find("13"), std::string::npos) << info.text;
  // The product name output is kept raw, trailing newline included.
  EXPECT_EQ(info.product_name_output, "sunfish\n");
  ASSERT_TRUE(info.screen.has_value()) << info.text;
  EXPECT_EQ(info.screen->resolution, "720x1560");
  EXPECT_EQ(info.screen->default_dpi, "440");
  EXPECT_TRUE(info.status.read);
  EXPECT_EQ(info.status.battery.percent, 85);
  EXPECT_EQ(info.status.storage.percent, 19);

  const device::DeviceFacts facts =
      device::ProbeDevice({tools_.ToolDir(), &core::DefaultRunner()}, kSerial, true);
  EXPECT_EQ(facts.model, "Pixel 4a");
  EXPECT_EQ(facts.type, device::DeviceType::kPhone);
  // Three shell scripts across the info load and the probe, each of which must parse under mksh.
  EXPECT_EQ(SentScriptsParse(tools_).size(), 3u);
}

TEST_F(DeviceScripts, ProcessTableReadsTheAppProcesses) {
  // The expected result drops the header and the root row, keeping user, state and name of the two
  // app rows, ":remote" suffix included.
  device_.Answer("ps -A",
                 "USER           PID  PPID     VSZ    RSS WCHAN            ADDR S NAME\n"
                 "root             1     0 10912716  4872 do_epoll_wait       0 S init\n"
                 "u0_a123      12345   678 15623456 98765 do_epoll_wait       0 S com.example.app\n"
                 "u0_a123      12399   678 15623456 48765 do_epoll_wait       0 R com.example.app:remote\n");
  const core::CommandResult run = Run(AdbProcessTable(tools_.ToolDir(), kSerial));
  EXPECT_EQ(SentScriptsParse(tools_).size(), 1u);
  EXPECT_EQ(ParseAppProcesses(run.output),
            (std::vector<AppProcess>{{"u0_a123", "S", "com.example.app"},
                                     {"u0_a123", "R", "com.example.app:remote"}}));
}

// The one-command lines, with values from outside in them: each reaches its device tool word for word.
TEST_F(DeviceScripts, EveryOneCommandLineReachesItsToolWordForWord) {
  // Each tool the cases reach is declared on the fake device, whose call log the loop reads back.
  for (const char* tool : {"pm", "am", "input", "wm", "screencap", "dumpsys", "rm", "chmod", "du", "settings",
                           "app_process", "magisk"})
    device_.Tool(tool);
  PushAapt();
  const std::string td = tools_.ToolDir();
  const std::string pkg = "com.example.app";
  // Quotes, $, backticks, a semicolon, &, |, > and non-ASCII text, all of which must reach the
  // tool unchanged.
  const std::string text = "it's $HOME `id` \"q\"; a&b|c > x 你好";
  // A staged path with a space and an apostrophe.
  const std::string staged = "/data/local/tmp/bw 1/it's.apk";
  struct Case {
    const char* name;
    core::Command command;
    Args want;  // the device tool's name and arguments
  };
  // Want lists show the joins done before quoting: width and height become "720x1600;x", package
  // and activity join with "/", and the pushed size path gains /data/local/tmp/.
  const Case cases[] = {
      {"getprop", core::AdbGetprop(td, kSerial, "ro.x'; reboot"), {"getprop", "ro.x'; reboot"}},
      {"wm size", core::AdbWmSize(td, kSerial), {"wm", "size"}},
      {"set wm size", core::AdbSetWmSize(td, kSerial, "720", "1600;x"), {"wm", "size", "720x1600;x"}},
      {"reset wm size", core::AdbResetWmSize(td, kSerial), {"wm", "size", "reset"}},
      {"wm density", core::AdbWmDensity(td, kSerial), {"wm", "density"}},
      {"set density", core::AdbSetWmDensity(td, kSerial, "320 $x"), {"wm", "density", "320 $x"}},
      {"reset density", core::AdbResetWmDensity(td, kSerial), {"wm", "density", "reset"}},
      {"uninstall keep data", core::AdbUninstallKeepData(td, kSerial, pkg), {"pm", "uninstall", "-k", pkg}},
      {"uninstall first user",
       core::AdbPmUninstallForFirstUser(td, kSerial, pkg),
       {"pm", "uninstall", "-k", "--user", "0", pkg}},
      {"remove first user",
       AdbPmRemoveForFirstUser(td, kSerial, pkg),
       {"pm", "uninstall", "--user", "0", pkg}},
      {"pm path", core::AdbPmPath(td, kSerial, pkg), {"pm", "path", pkg}},
      {"user packages",
       core::AdbListPackages(td, kSerial, core::PackageSet::kThirdParty),
       {"pm", "list", "packages", "-3"}},
      {"system packages",
       core::AdbListPackages(td, kSerial, core::PackageSet::kSystem),
       {"pm", "list", "packages", "-s"}},
      {"pm install",
       core::AdbPmInstall(td, kSerial, {"-r", "-g"}, staged),
       {"pm", "install", "-r", "-g", staged}},
      {"enable", core::AdbPmEnable(td, kSerial, pkg), {"pm", "enable", pkg}},
      {"disable", core::AdbPmDisable(td, kSerial, pkg), {"pm", "disable", pkg}},
      {"disable-user", core::AdbPmDisableUser(td, kSerial, pkg), {"pm", "disable-user", pkg}},
      {"clear", core::AdbPmClear(td, kSerial, pkg), {"pm", "clear", pkg}},
      {"force-stop", core::AdbForceStop(td, kSerial, pkg), {"am", "force-stop", pkg}},
      {"start", core::AdbStartActivity(td, kSerial, pkg, ".Main$1"), {"am", "start", pkg + "/.Main$1"}},
      {"key", core::AdbKeyEvent(td, kSerial, 26), {"input", "keyevent", "26"}},
      {"text", core::AdbInputText(td, kSerial, text), {"input", "text", text}},
      {"tap", core::AdbTap(td, kSerial, 327, 800), {"input", "tap", "327", "800"}},
      {"swipe",
       core::AdbSwipe(td, kSerial, "1", "2", "3", "4 5", "500"),
       {"input", "swipe", "1", "2", "3", "4 5", "500"}},
      {"screencap",
       core::AdbScreencap(td, kSerial, "/sdcard/bw shot 'x'.png"),
       {"screencap", "-p", "/sdcard/bw shot 'x'.png"}},
      {"dumpsys", core::AdbDumpsys(td, kSerial, "battery"), {"dumpsys", "battery"}},
      {"rm", core::AdbRemoveFile(td, kSerial, staged), {"rm", staged}},
      {"chmod", core::AdbMakeExecutable(td, kSerial, staged), {"chmod", "0755", staged}},
      {"badging", core::AdbDeviceBadging(td, kSerial, staged), {"aapt", "d", "badging", staged}},
      {"pushed size",
       core::AdbPushedSize(td, kSerial, "bw-12 'a'.apk"),
       {"du", "-sk", "/data/local/tmp/bw-12 'a'.apk"}},
      {"magisk module (through su)",
       core::AdbInstallMagiskModule(td, kSerial, "/data/local/tmp/mod 'x' $y.zip"),
       {"magisk", "--install-module", "/data/local/tmp/mod 'x' $y.zip"}},
      {"captive portal",
       core::AdbSetCaptivePortalUrl(td, kSerial, "https://a.example/g?x=1&y='2'"),
       {"settings", "put", "global", "captive_portal_https_url", "https://a.example/g?x=1&y='2'"}},
      {"yadb",
       core::AdbYadbType(td, kSerial, text),
       {"app_process", "-Djava.class.path=/data/local/tmp/yadb", "/data/local/tmp", "com.ysbing.yadb.Main",
        "-keyboard", text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each command must start with "-s", the serial and "shell", so DeviceLine takes the right
    // words.
    ASSERT_GE(c.command.args.size(), 4u);
    ASSERT_EQ(c.command.args[2], "shell");
    EXPECT_EQ(MkshSyntaxError(DeviceLine(c.command.args)), "");
    const size_t before = device_.Calls().size();
    Run(c.command);
    const std::vector<Args> calls = device_.Calls();
    // Only the last new call is compared, since a command run through su may log more than one
    // call.
    ASSERT_GT(calls.size(), before);
    EXPECT_EQ(calls.back(), c.want);
  }
}

}  // namespace
}  // namespace bw::apps
