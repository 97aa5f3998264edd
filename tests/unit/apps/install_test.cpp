/*
 * Tests the install flow. It covers the option text built from check boxes and filtered down to
 * package-manager arguments, progress read from du output, and outcome messages. It also runs
 * InstallApk against a fake adb folder that records every call. The InstallRoutine fixture builds
 * a real APK, answers push, pm install and rm by argument prefix, and collects the events the run
 * reports. Tests compare the recorded adb order: uninstall when forced, disable and enable of the
 * installer in watch mode, push, pm install, rm. They also check that both the local staging copy
 * and the device file are removed however the run ends. Two runs at once on a scripted device show
 * that each run keeps its own device file.
 */
#include "apps/install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/command_runner.h"
#include "core/device_staging.h"
#include "core/files.h"
#include "core/text.h"
#include "fixtures/apk_builder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

using testing::Args;

// SetOptionWord is applied step by step starting from empty text, so each case checks the
// accumulated string. A checked word appears padded by a space on each side, so two words give "
// -g  -d " with a double space between them.
TEST(InstallOptions, FollowTheCheckBoxes) {
  struct Step {
    std::string_view word;
    bool checked;
  };
  struct Case {
    std::vector<Step> steps;
    std::string want;
  };
  const Case cases[] = {
      {{{kGrantWord, true}, {kGrantWord, false}}, ""},
      {{{kGrantWord, true}, {kDowngradeWord, true}}, " -g  -d "},
      // Unchecking removes every occurrence, whatever its letter case.
      {{{kReplaceWord, true}, {kReplaceWord, true}, {kGrantWord, true}, {kReplaceWord, false}}, " -g "},
  };
  for (const Case& c : cases) {
    std::string options;
    for (const Step& step : c.steps) options = SetOptionWord(options, step.word, step.checked);
    EXPECT_EQ(options, c.want);
  }
  // An upper-case "-G" is still removed when grant is unchecked, and the remaining word keeps its
  // padding.
  EXPECT_EQ(SetOptionWord(" -G  -d ", kGrantWord, false), " -d ");
}

// Only the known words pass through as separate arguments, in the order they appear.
TEST(InstallOptions, OnlyTheThreeWordsReachThePackageManager) {
  EXPECT_EQ(OptionArguments(" -g  -d "), (std::vector<std::string>{"-g", "-d"}));
  EXPECT_EQ(OptionArguments(" -r "), (std::vector<std::string>{"-r"}));
  EXPECT_EQ(OptionArguments(""), (std::vector<std::string>{}));
  // The text splits on whitespace into "-g;reboot", "$(id)", "-x" and "-d". Only the exact token
  // "-d" is a known word, so the glued "-g;reboot" is dropped whole rather than split.
  EXPECT_EQ(OptionArguments(" -g;reboot $(id) -x -d"), (std::vector<std::string>{"-d"}));
}

// ParsePushedKilobytes takes the leading number of a du line. Any answer that does not start with
// digits, including du's own error and adb's, gives 0.
TEST(InstallProgress, ReadsDuAndComputesThePercentage) {
  EXPECT_EQ(ParsePushedKilobytes("2048\t/data/local/tmp/temp.apk\n"), 2048);
  EXPECT_EQ(ParsePushedKilobytes("du: /data/local/tmp/temp.apk: No such file or directory\n"), 0);
  EXPECT_EQ(ParsePushedKilobytes("error: more than one device/emulator\n"), 0);
  EXPECT_EQ(ParsePushedKilobytes(""), 0);
  const double four_mb = SizeInMegabytes(4 * 1048576ULL);
  EXPECT_DOUBLE_EQ(four_mb, 4.0);
  // The percentage is pushed kilobytes over the file size in kilobytes, times 100: 2048 / (4 ×
  // 1024) gives 50.
  EXPECT_EQ(ProgressPercent(2048, four_mb), 50);
  EXPECT_EQ(ProgressPercent(4096, four_mb), 100);
  // 1023 / 4096 × 100 is 24.97, which comes out as 24.
  EXPECT_EQ(ProgressPercent(1023, four_mb), 24);              // truncated, not rounded
  // 3000 bytes is about 0.00286 MB, or 2.93 KB, so du's 8 KB gives 8 / 2.93 × 100 ≈ 273; the
  // result is not capped at 100.
  EXPECT_EQ(ProgressPercent(8, SizeInMegabytes(3000)), 273);  // whole blocks of a small file
  // A zero size gives 0 instead of a division by zero.
  EXPECT_EQ(ProgressPercent(100, 0), 0);
}

// InstallOutcomeMessage builds the text, title and error flag from the end state; in watch mode
// the success text is followed by watch_enable_log.
TEST(InstallMessages, NameTheOutcome) {
  InstallResult result;
  result.end = InstallEnd::kInstalled;
  EXPECT_EQ(InstallOutcomeMessage(result).text, "软件安装成功，快去体验吧！");
  EXPECT_FALSE(InstallOutcomeMessage(result).error);
  result.watch_mode = true;
  result.watch_enable_log = "done\n";
  EXPECT_EQ(InstallOutcomeMessage(result).text, "软件安装成功！现在可以放心断开连接了！\ndone\n");
  result.end = InstallEnd::kFailed;
  result.log = "Failure [INSTALL_FAILED_OLDER_SDK]\n";
  // A failed watch install also says what re-enabling the package installer answered.
  EXPECT_EQ(
      InstallOutcomeMessage(result).text,
      "安装失败，ADB返回错误日志：\nFailure [INSTALL_FAILED_OLDER_SDK]\n\n已重新启用软件包安装程序：done\n");
  // Without watch mode, the failure text is the fixed lead followed by the log alone, under the
  // error title.
  result.watch_mode = false;
  const InstallMessage failed = InstallOutcomeMessage(result);
  EXPECT_EQ(failed.text, "安装失败，ADB返回错误日志：\nFailure [INSTALL_FAILED_OLDER_SDK]\n");
  EXPECT_EQ(failed.title, "错误");
  EXPECT_TRUE(failed.error);
  // A file that is not an APK gives the kNotApkNotice text unchanged.
  result.end = InstallEnd::kNotApk;
  EXPECT_EQ(InstallOutcomeMessage(result).text, std::string(kNotApkNotice));
  // A cancel gets its own text and the notice title, and is not marked as an error.
  result.end = InstallEnd::kCancelled;
  const InstallMessage cancelled = InstallOutcomeMessage(result);
  EXPECT_EQ(cancelled.text, "已取消");
  EXPECT_EQ(cancelled.title, "提示");
  EXPECT_FALSE(cancelled.error);
}

// Holds a fake tool folder whose adb answers by argument prefix, a temporary work folder, a real
// process runner, and a built APK whose file name contains a space.
class InstallRoutine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake tool folder must be ready before any answer is registered on it.
    ASSERT_TRUE(tools_.ok());
    std::string error;
    apk_ = work_.File("demo app.apk");
    ASSERT_TRUE(testing::BuildApk(testing::ApkSpec{}, apk_, &error)) << error;
    // Default answers are a successful push, a pm install that prints Success, and a silent rm;
    // tests register the same prefix again to give a different answer.
    tools_.On("adb", {"-s", "X1", "push"}).Prints("temp.apk: 1 file pushed, 0 skipped.\n");
    tools_.On("adb", {"-s", "X1", "shell", "pm", "install"}).Prints("Success\n");
    tools_.On("adb", {"-s", "X1", "shell", "rm"}).Prints("");
  }

  // Calls InstallApk with serial X1 by default and an optional RunControl, and records in events_
  // every InstallEvent the callback receives.
  InstallResult Install(const InstallSettings& settings, const std::string& serial = "X1",
                        core::RunControl control = {}) {
    return InstallApk(runner_, tools_.ToolDir(), serial, apk_, settings, control,
                      [this](const InstallEvent& event) { events_.push_back(event); });
  }
  // The adb calls the fake tool has recorded so far, in call order.
  std::vector<Args> Adb() const { return tools_.CallsOf("adb"); }

  testing::FakeToolFolder tools_;
  testing::TempDir work_;
  core::ProcessCommandRunner runner_;
  std::string apk_;
  std::vector<InstallEvent> events_;
};

// Remove and PmInstall take the device path from the result, since each run names its own device
// file.
const Args kPush = {"-s", "X1", "push"};
Args Remove(const InstallResult& result) { return {"-s", "X1", "shell", "rm", result.device_path}; }
Args PmInstall(const InstallResult& result) {
  return {"-s", "X1", "shell", "pm", "install", result.device_path};
}
// The calls watch mode uses to switch the package installer off and back on.
const Args kDisable = {"-s", "X1", "shell", "pm", "disable-user", "com.android.packageinstaller"};
const Args kEnable = {"-s", "X1", "shell", "pm", "enable", "com.android.packageinstaller"};

// The run's device file: a plain name of its own in adb's folder, never the old shared one.
void ExpectOwnDeviceFile(const std::string& device_path) {
  const std::string folder = "/data/local/tmp/";
  // rfind with start position 0 is a starts-with test for the folder followed by the run's prefix.
  ASSERT_EQ(device_path.rfind(folder + std::string(kDevicePackagePrefix), 0), 0u) << device_path;
  const std::string name = device_path.substr(folder.size());
  EXPECT_TRUE(core::IsPlainDeviceFileName(name)) << name;
  EXPECT_NE(name, "temp.apk");
  EXPECT_EQ(name.substr(name.size() - 4), ".apk");
}

TEST_F(InstallRoutine, PushesInstallsAndCleansUpOnBothSides) {
  // Settings are given in the order option text, force flag, watch flag, as the other tests use
  // them.
  const InstallResult result = Install({" -g  -d ", false, false});
  EXPECT_EQ(result.end, InstallEnd::kInstalled) << result.log;
  EXPECT_EQ(result.package, "com.example.demo");
  const std::vector<Args> adb = Adb();
  // Exactly three calls are expected: push, pm install and rm, with no uninstall without force and
  // no installer toggling without watch mode.
  ASSERT_EQ(adb.size(), 3u);
  ASSERT_EQ(adb[0].size(), 5u);
  ExpectOwnDeviceFile(result.device_path);
  EXPECT_EQ(Args(adb[0].begin(), adb[0].begin() + 3), kPush);
  EXPECT_EQ(adb[0][3], result.staging_path);
  EXPECT_EQ(adb[0][4], result.device_path);
  // The option text is split into separate arguments placed before the device path.
  EXPECT_EQ(adb[1], (Args{"-s", "X1", "shell", "pm", "install", "-g", "-d", result.device_path}));
  EXPECT_EQ(adb[2], Remove(result));
  // The copy sat in a private folder, not at a shared fixed path, and is gone.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, InstallEvent::Kind::kStaged);
  EXPECT_GT(events_[0].size_mb, 0.0);
  // The progress poll asks for the size of this run's file.
  EXPECT_EQ("/data/local/tmp/" + events_[0].device_file, result.device_path);
  // The local copy is named temp.apk and does not sit directly in the system temp folder.
  const std::filesystem::path staged(result.staging_path);
  EXPECT_EQ(staged.filename(), "temp.apk");
  EXPECT_NE(staged.parent_path(), std::filesystem::temp_directory_path());
  EXPECT_TRUE(result.staging_removed);
  EXPECT_FALSE(std::filesystem::exists(staged.parent_path()));
  // The user's own APK is left in place when the staging folder goes.
  EXPECT_TRUE(std::filesystem::exists(apk_));
}

// The refusal exits with 1, so the run ends failed with pm's output in its log, and rm is still
// the last call.
TEST_F(InstallRoutine, PackageManagerFailureQuotesItAndStillCleansUp) {
  tools_.On("adb", {"-s", "X1", "shell", "pm", "install"})
      .Prints("Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Package Verification Result]\n")
      .Exits(1);
  const InstallResult result = Install({});
  EXPECT_EQ(result.end, InstallEnd::kFailed);
  EXPECT_NE(result.log.find("INSTALL_FAILED_VERSION_DOWNGRADE"), std::string::npos);
  EXPECT_EQ(Adb().back(), Remove(result));
  // Install({}) has no options, so the second call is pm install with only the device path.
  EXPECT_EQ(Adb()[1], PmInstall(result));
  EXPECT_TRUE(result.staging_removed);
  EXPECT_FALSE(std::filesystem::exists(result.staging_path));
}

// Both checks happen before any device work: a file that is not an APK gives kNotApk and an empty
// serial gives kNoDevice, each with no adb call.
TEST_F(InstallRoutine, NotAnApkOrNoDeviceRunsNothingOnADevice) {
  ASSERT_TRUE(testing::BuildNotAnApk(work_.File("notes.apk")));
  apk_ = work_.File("notes.apk");
  EXPECT_EQ(Install({}).end, InstallEnd::kNotApk);
  EXPECT_TRUE(Adb().empty());

  std::string error;
  // Rebuilds a valid APK at the same path so that only the missing serial decides the second
  // ending.
  ASSERT_TRUE(testing::BuildApk(testing::ApkSpec{}, apk_, &error)) << error;
  EXPECT_EQ(Install({}, "").end, InstallEnd::kNoDevice);
  EXPECT_TRUE(Adb().empty());
  // Neither early ending reports a staging event.
  EXPECT_TRUE(events_.empty());
}

TEST_F(InstallRoutine, ForceInstallOfAPackageNotInstalledGoesOn) {
  // The uninstall that force triggers fails, as it does for a package that is not installed; the
  // run ignores that answer and goes on.
  tools_.On("adb", {"-s", "X1", "uninstall"}).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n").Exits(1);
  const InstallResult result = Install({" -r ", true, false});
  EXPECT_EQ(result.end, InstallEnd::kInstalled) << result.log;
  const std::vector<Args> adb = Adb();
  // Four calls: uninstall by the APK's package name first, then push, pm install and rm.
  ASSERT_EQ(adb.size(), 4u);
  EXPECT_EQ(adb[0], (Args{"-s", "X1", "uninstall", "com.example.demo"}));
  EXPECT_EQ(Args(adb[1].begin(), adb[1].begin() + 3), kPush);
}

TEST_F(InstallRoutine, AFailedPushEndsWithItsAnswerAndNoInstall) {
  // The push exits with 1 and writes its error only to stderr; the log must still quote it.
  tools_.On("adb", {"-s", "X1", "push"})
      .PrintsToStderr("adb: error: failed to get feature set: device 'X1' not found\n")
      .Exits(1);
  const InstallResult result = Install({});
  EXPECT_EQ(result.end, InstallEnd::kFailed);
  EXPECT_NE(result.log.find("device 'X1' not found"), std::string::npos);
  // No recorded call contains the word install, yet rm of the device path still runs after the
  // failed push.
  for (const Args& call : Adb()) EXPECT_EQ(std::find(call.begin(), call.end(), "install"), call.end());
  EXPECT_EQ(Adb().back(), Remove(result));
  EXPECT_FALSE(std::filesystem::exists(result.staging_path));
}

TEST_F(InstallRoutine, WatchModeDisablesAndReenablesTheInstaller) {
  // Watch-mode answers for pm disable-user and pm enable, whose outputs are carried into the
  // events and the result.
  tools_.On("adb", {"-s", "X1", "shell", "pm", "disable-user"})
      .Prints("Package com.android.packageinstaller new state: disabled-user\n");
  tools_.On("adb", {"-s", "X1", "shell", "pm", "enable"})
      .Prints("Package com.android.packageinstaller new state: enabled\n");
  const InstallResult result = Install({"", false, true});
  EXPECT_EQ(result.end, InstallEnd::kInstalled);
  const std::vector<Args> adb = Adb();
  // Five calls: disable, push, pm install, enable, rm, so the installer is enabled before the
  // device file is removed.
  ASSERT_EQ(adb.size(), 5u);
  EXPECT_EQ(adb[0], kDisable);
  EXPECT_EQ(adb[2], PmInstall(result));
  EXPECT_EQ(adb[3], kEnable);
  EXPECT_EQ(adb[4], Remove(result));
  using Kind = InstallEvent::Kind;
  std::vector<Kind> kinds;
  for (const InstallEvent& event : events_) kinds.push_back(event.kind);
  // Events arrive in this order, and kInstallerBack is the last one.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kInstallerTaking, Kind::kWatchModeOn, Kind::kStaged,
                                      Kind::kInstallerBack}));
  EXPECT_NE(events_[1].text.find("disabled-user"), std::string::npos);
  EXPECT_NE(events_[3].text.find("new state: enabled"), std::string::npos);
  // The outcome message of a successful watch install quotes the enable answer.
  EXPECT_NE(InstallOutcomeMessage(result).text.find("new state: enabled"), std::string::npos);
}

// Whichever way a watch install ends, the package installer is enabled again once, after it was disabled,
// and the failure message says so.
TEST_F(InstallRoutine, AWatchInstallThatFailsGivesTheInstallerBack) {
  // Each case sets one failure point; force stays false in all three.
  struct Case {
    const char* name;
    std::function<void(testing::FakeToolFolder&)> setup;
    bool force = false;
  };
  const Case cases[] = {
      {"package manager refuses",
       [](testing::FakeToolFolder& tools) {
         tools.On("adb", {"-s", "X1", "shell", "pm", "install"})
             .Prints("Failure [INSTALL_FAILED_OLDER_SDK]\n");
       }},
      {"push fails",
       [](testing::FakeToolFolder& tools) {
         tools.On("adb", {"-s", "X1", "push"}).PrintsToStderr("adb: error: device offline\n").Exits(1);
       }},
      {"package manager cut short",
       [](testing::FakeToolFolder& tools) {
         tools.On("adb", {"-s", "X1", "shell", "pm", "install"}).PrintsToStderr("error: closed\n").Exits(1);
       }},
  };
  for (const Case& c : cases) {
    // Calls and events are cleared so each case is checked on its own, and the enable answer is
    // registered again every time.
    SCOPED_TRACE(c.name);
    tools_.ClearCalls();
    events_.clear();
    c.setup(tools_);
    tools_.On("adb", {"-s", "X1", "shell", "pm", "enable"})
        .Prints("Package com.android.packageinstaller new state: enabled\n");
    // Watch mode is on with no options.
    const InstallResult result = Install({"", c.force, true});
    EXPECT_EQ(result.end, InstallEnd::kFailed);
    const std::vector<Args> adb = Adb();
    // At least disable, enable and rm are expected, whichever step failed.
    ASSERT_GE(adb.size(), 3u);
    EXPECT_EQ(adb.front(), kDisable);
    // Exactly one enable call per run, with disable first and rm last.
    EXPECT_EQ(std::count(adb.begin(), adb.end(), kEnable), 1);
    EXPECT_EQ(adb.back(), Remove(result));
    EXPECT_EQ(events_.back().kind, InstallEvent::Kind::kInstallerBack);
    const InstallMessage message = InstallOutcomeMessage(result);
    EXPECT_TRUE(message.error);
    // The failure message holds kInstallerBackText immediately followed by the enable answer.
    EXPECT_NE(message.text.find(std::string(kInstallerBackText) + "Package com.android.packageinstaller"),
              std::string::npos)
        << message.text;
    EXPECT_FALSE(std::filesystem::exists(result.staging_path));
  }
}

TEST_F(InstallRoutine, ACancelledWatchInstallGivesTheInstallerBack) {
  // The ReadyPipe lets the fake push signal that it has started, and Holds keeps the push running
  // so the cancel lands in the middle of it.
  testing::ReadyPipe ready(work_.File("ready"));
  ASSERT_TRUE(ready.ok());
  tools_.On("adb", {"-s", "X1", "push"}).WritesFile(ready.path(), "pushing").Holds();
  core::CancelToken token;
  // The canceller thread waits for that signal, then cancels the token passed in the RunControl.
  std::thread canceller([&] {
    ready.Wait();
    token.Cancel();
  });
  // RunControl takes a cancel token and an optional timeout; no timeout is given here.
  const InstallResult result = Install({"", false, true}, "X1", core::RunControl{token, std::nullopt});
  canceller.join();
  EXPECT_EQ(result.end, InstallEnd::kCancelled);
  const std::vector<Args> adb = Adb();
  // Four calls: disable, the interrupted push, enable and rm; pm install is never reached.
  ASSERT_EQ(adb.size(), 4u);
  EXPECT_EQ(adb[0], kDisable);
  EXPECT_EQ(Args(adb[1].begin(), adb[1].begin() + 3), kPush);
  EXPECT_EQ(adb[2], kEnable);
  EXPECT_EQ(adb[3], Remove(result));
}

// A device for the fake adb: "push LOCAL REMOTE" copies into a folder, "shell pm install REMOTE" installs
// the package the named file holds (its name read by the real aapt) and notes it, "shell rm REMOTE" removes
// the file. The first package-manager call says it is held and waits until the test creates the go file.
constexpr const char* kStandInDevice = R"sh(#!/bin/sh
root='@ROOT@'
case "$3" in
push)
  cp "$4" "$root$5" && echo "1 file pushed." ;;
shell)
  case "$4 $5" in
  "pm install")
    eval "file=\${$#}"
    if mkdir "$root.first" 2>/dev/null; then
      echo held > '@HELD@'
      while [ ! -e '@GO@' ]; do sleep 0.02; done
    fi
    package=$(/usr/bin/aapt dump badging "$root$file" 2>/dev/null | sed -n "s/^package: name='\([^']*\)'.*/\1/p")
    if [ -n "$package" ]; then
      echo "$package" >> "$root.installed"
      echo Success
    else
      echo "Failure [INSTALL_FAILED_INVALID_URI]"
    fi ;;
  "rm "*)
    rm "$root$5" ;;
  esac ;;
esac
)sh";

// Two installations on one device at the same time, the first held inside its package-manager call until
// the second has pushed, installed and cleaned up. A stand-in device keeps the pushed files in a folder and
// installs what the named file holds, so a shared file would give the first run the second's package, or
// none at all once the second has removed it.
TEST_F(InstallRoutine, TwoInstallationsAtOnceKeepTheirOwnFiles) {
  std::string error;
  testing::ApkSpec spec_b;
  spec_b.package = "com.example.other";
  const std::string apk_b = work_.File("other.apk");
  ASSERT_TRUE(testing::BuildApk(spec_b, apk_b, &error)) << error;
  // A plain folder name: the stand-in device quotes its paths in single quotes.
  testing::TempDir plain(false);
  // The script writes "held" here once the first run enters pm install.
  testing::ReadyPipe held(plain.File("held"));
  ASSERT_TRUE(held.ok());
  const std::string device = plain.File("device");
  // The device root holds the same folder adb pushes into, so pushed paths land under it.
  std::filesystem::create_directories(device + "/data/local/tmp");
  const std::string go = plain.File("go");
  const std::string script = plain.File("device.sh");
  std::string text = kStandInDevice;
  // Fills the script's placeholders with the root, the held file and the go file.
  text = core::ReplaceTexts(text, {{"@ROOT@", device}, {"@HELD@", held.path()}, {"@GO@", go}});
  ASSERT_TRUE(testing::WriteTextFile(script, text));
  // owner_all makes the script executable so it can be run in place of adb.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // Every adb call for X1 is handed to the script with its arguments.
  tools_.On("adb", {"-s", "X1"}).RunsReal(script);

  InstallResult first;
  // The first run goes on another thread with default settings and no event callback; first is
  // read only after the join.
  std::thread first_run([&] { first = InstallApk(runner_, tools_.ToolDir(), "X1", apk_, {}, {}); });
  // Blocks until the first run is held inside pm install.
  EXPECT_EQ(held.Wait(), "held\n");
  // The second run completes its push, install and rm while the first is still held.
  const InstallResult second = InstallApk(runner_, tools_.ToolDir(), "X1", apk_b, {}, {});
  // Creating the go file ends the first run's wait loop.
  EXPECT_TRUE(testing::WriteTextFile(go, ""));
  first_run.join();

  EXPECT_EQ(second.end, InstallEnd::kInstalled) << second.log;
  EXPECT_EQ(first.end, InstallEnd::kInstalled) << first.log;
  EXPECT_NE(first.device_path, second.device_path);
  std::string installed;
  ASSERT_TRUE(core::ReadFileBytes(device + ".installed", &installed));
  // Packages are appended in install order: the second run's package first, then the first run's
  // own package, which its file still held.
  EXPECT_EQ(installed, "com.example.other\ncom.example.demo\n");
  // Each run removed its own file and nothing else was left behind.
  EXPECT_TRUE(std::filesystem::is_empty(device + "/data/local/tmp"));
}

TEST_F(InstallRoutine, AHungPushIsCutShortAndCleanedUp) {
  // Uses the same start signal as the cancelled watch run, but this fake push also ignores the
  // termination signal.
  testing::ReadyPipe ready(work_.File("ready"));
  ASSERT_TRUE(ready.ok());
  tools_.On("adb", {"-s", "X1", "push"}).WritesFile(ready.path(), "pushing").IgnoresTerm().Holds();
  core::CancelToken token;
  std::thread canceller([&] {
    ready.Wait();
    token.Cancel();
  });
  // Watch mode is off, so the cancel only has to stop the push and clean up.
  const InstallResult result = Install({}, "X1", core::RunControl{token, std::nullopt});
  canceller.join();
  // A cancel is said as one, never as the push's failure.
  EXPECT_EQ(result.end, InstallEnd::kCancelled);
  EXPECT_EQ(InstallOutcomeMessage(result).text, "已取消");
  EXPECT_FALSE(InstallOutcomeMessage(result).error);
  // The staging copy is removed even though the push had to be cut short.
  EXPECT_TRUE(result.staging_removed);
  EXPECT_FALSE(std::filesystem::exists(result.staging_path));
}

// What "pm path" answers decides whether a force install has data to lose; anything but a plain answer is
// not known.
TEST_F(InstallRoutine, PackagePresenceReadsPmPath) {
  // PackagePresenceOn asks pm path about the package, and each case gives its output and exit
  // code. Any line starting with package: and a path means kInstalled, even after the daemon start
  // lines. Blank output means kAbsent, whether it exits with 1 or with 0 after a bare line end.
  // Any other text, or exit code 20, means kUnknown.
  const struct {
    const char* name;
    std::string output;
    int exit_code;
    PackagePresence want;
  } cases[] = {
      {"installed", "package:/data/app/~~x==/com.example.demo-1/base.apk\n", 0, PackagePresence::kInstalled},
      {"split", "package:/data/app/a/base.apk\npackage:/data/app/a/split_config.arm64_v8a.apk\n", 0,
       PackagePresence::kInstalled},
      {"after the server started",
       "* daemon not running; starting now at tcp:5037\n* daemon started successfully\npackage:/a/base.apk\n",
       0, PackagePresence::kInstalled},
      {"not installed (new pm)", "", 1, PackagePresence::kAbsent},
      {"not installed (old pm)", "\r\n", 0, PackagePresence::kAbsent},
      {"device offline", "adb: device offline\n", 1, PackagePresence::kUnknown},
      {"no package service", "cmd: Can't find service: package\n", 20, PackagePresence::kUnknown},
  };
  // Each iteration sets the pm path answer for that case before asking.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tools_.On("adb", {"-s", "X1", "shell", "pm", "path"}).Prints(c.output).Exits(c.exit_code);
    EXPECT_EQ(PackagePresenceOn(runner_, tools_.ToolDir(), "X1", "com.example.demo", {}), c.want);
  }
  // The query is pm path with the package name as its own argument.
  EXPECT_EQ(Adb().back(), (Args{"-s", "X1", "shell", "pm", "path", "com.example.demo"}));

  // A device that does not answer in time is not known either.
  tools_.On("adb", {"-s", "X1", "shell", "pm", "path"}).Holds();
  // With the answer held and a 1 ms timeout, the call is cut off and presence is reported as
  // unknown.
  EXPECT_EQ(PackagePresenceOn(runner_, tools_.ToolDir(), "X1", "com.example.demo",
                              core::RunControl{std::nullopt, std::chrono::milliseconds(1)}),
            PackagePresence::kUnknown);
}

}  // namespace
}  // namespace bw::apps
