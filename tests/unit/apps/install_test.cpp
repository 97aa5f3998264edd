#include "apps/install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/command_runner.h"
#include "fixtures/apk_builder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

using testing::Args;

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
  EXPECT_EQ(SetOptionWord(" -G  -d ", kGrantWord, false), " -d ");
}

TEST(InstallOptions, OnlyTheThreeWordsReachThePackageManager) {
  EXPECT_EQ(OptionArguments(" -g  -d "), (std::vector<std::string>{"-g", "-d"}));
  EXPECT_EQ(OptionArguments(" -r "), (std::vector<std::string>{"-r"}));
  EXPECT_EQ(OptionArguments(""), (std::vector<std::string>{}));
  EXPECT_EQ(OptionArguments(" -g;reboot $(id) -x -d"), (std::vector<std::string>{"-d"}));
}

TEST(InstallProgress, ReadsDuAndComputesThePercentage) {
  EXPECT_EQ(ParsePushedKilobytes("2048\t/data/local/tmp/temp.apk\n"), 2048);
  EXPECT_EQ(ParsePushedKilobytes("du: /data/local/tmp/temp.apk: No such file or directory\n"), 0);
  EXPECT_EQ(ParsePushedKilobytes("error: more than one device/emulator\n"), 0);
  EXPECT_EQ(ParsePushedKilobytes(""), 0);
  const double four_mb = SizeInMegabytes(4 * 1048576ULL);
  EXPECT_DOUBLE_EQ(four_mb, 4.0);
  EXPECT_EQ(ProgressPercent(2048, four_mb), 50);
  EXPECT_EQ(ProgressPercent(4096, four_mb), 100);
  EXPECT_EQ(ProgressPercent(1023, four_mb), 24);              // truncated, not rounded
  EXPECT_EQ(ProgressPercent(8, SizeInMegabytes(3000)), 273);  // whole blocks of a small file
  EXPECT_EQ(ProgressPercent(100, 0), 0);
}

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
  const InstallMessage failed = InstallOutcomeMessage(result);
  EXPECT_EQ(failed.text, "安装失败，ADB返回错误日志：\nFailure [INSTALL_FAILED_OLDER_SDK]\n");
  EXPECT_EQ(failed.title, "错误");
  EXPECT_TRUE(failed.error);
  result.end = InstallEnd::kNotApk;
  EXPECT_EQ(InstallOutcomeMessage(result).text, std::string(kNotApkNotice));
}

class InstallRoutine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tools_.ok());
    std::string error;
    apk_ = work_.File("demo app.apk");
    ASSERT_TRUE(testing::BuildApk(testing::ApkSpec{}, apk_, &error)) << error;
    tools_.On("adb", {"-s", "X1", "push"}).Prints("temp.apk: 1 file pushed, 0 skipped.\n");
    tools_.On("adb", {"-s", "X1", "shell", "pm", "install"}).Prints("Success\n");
    tools_.On("adb", {"-s", "X1", "shell", "rm"}).Prints("");
  }

  InstallResult Install(const InstallSettings& settings, const std::string& serial = "X1",
                        core::RunControl control = {}) {
    return InstallApk(runner_, tools_.ToolDir(), serial, apk_, settings, control,
                      [this](const InstallEvent& event) { events_.push_back(event); });
  }
  std::vector<Args> Adb() const { return tools_.CallsOf("adb"); }

  testing::FakeToolFolder tools_;
  testing::TempDir work_;
  core::ProcessCommandRunner runner_;
  std::string apk_;
  std::vector<InstallEvent> events_;
};

const Args kPush = {"-s", "X1", "push"};
const Args kRemove = {"-s", "X1", "shell", "rm", "/data/local/tmp/temp.apk"};

TEST_F(InstallRoutine, PushesInstallsAndCleansUpOnBothSides) {
  const InstallResult result = Install({" -g  -d ", false, false});
  EXPECT_EQ(result.end, InstallEnd::kInstalled) << result.log;
  EXPECT_EQ(result.package, "com.example.demo");
  const std::vector<Args> adb = Adb();
  ASSERT_EQ(adb.size(), 3u);
  ASSERT_EQ(adb[0].size(), 5u);
  EXPECT_EQ(Args(adb[0].begin(), adb[0].begin() + 3), kPush);
  EXPECT_EQ(adb[0][3], result.staging_path);
  EXPECT_EQ(adb[0][4], "/data/local/tmp/");
  EXPECT_EQ(adb[1], (Args{"-s", "X1", "shell", "pm", "install", "-g", "-d", "/data/local/tmp/temp.apk"}));
  EXPECT_EQ(adb[2], kRemove);
  // The copy sat in a private folder, not at a shared fixed path, and is gone.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, InstallEvent::Kind::kStaged);
  EXPECT_GT(events_[0].size_mb, 0.0);
  const std::filesystem::path staged(result.staging_path);
  EXPECT_EQ(staged.filename(), "temp.apk");
  EXPECT_NE(staged.parent_path(), std::filesystem::temp_directory_path());
  EXPECT_TRUE(result.staging_removed);
  EXPECT_FALSE(std::filesystem::exists(staged.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(apk_));
}

TEST_F(InstallRoutine, PackageManagerFailureQuotesItAndStillCleansUp) {
  tools_.On("adb", {"-s", "X1", "shell", "pm", "install"})
      .Prints("Failure [INSTALL_FAILED_VERSION_DOWNGRADE: Package Verification Result]\n")
      .Exits(1);
  const InstallResult result = Install({});
  EXPECT_EQ(result.end, InstallEnd::kFailed);
  EXPECT_NE(result.log.find("INSTALL_FAILED_VERSION_DOWNGRADE"), std::string::npos);
  EXPECT_EQ(Adb().back(), kRemove);
  EXPECT_EQ(Adb()[1], (Args{"-s", "X1", "shell", "pm", "install", "/data/local/tmp/temp.apk"}));
  EXPECT_TRUE(result.staging_removed);
  EXPECT_FALSE(std::filesystem::exists(result.staging_path));
}

TEST_F(InstallRoutine, NotAnApkOrNoDeviceRunsNothingOnADevice) {
  ASSERT_TRUE(testing::BuildNotAnApk(work_.File("notes.apk")));
  apk_ = work_.File("notes.apk");
  EXPECT_EQ(Install({}).end, InstallEnd::kNotApk);
  EXPECT_TRUE(Adb().empty());

  std::string error;
  ASSERT_TRUE(testing::BuildApk(testing::ApkSpec{}, apk_, &error)) << error;
  EXPECT_EQ(Install({}, "").end, InstallEnd::kNoDevice);
  EXPECT_TRUE(Adb().empty());
  EXPECT_TRUE(events_.empty());
}

TEST_F(InstallRoutine, ForceInstallOfAPackageNotInstalledGoesOn) {
  tools_.On("adb", {"-s", "X1", "uninstall"}).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n").Exits(1);
  const InstallResult result = Install({" -r ", true, false});
  EXPECT_EQ(result.end, InstallEnd::kInstalled) << result.log;
  const std::vector<Args> adb = Adb();
  ASSERT_EQ(adb.size(), 4u);
  EXPECT_EQ(adb[0], (Args{"-s", "X1", "uninstall", "com.example.demo"}));
  EXPECT_EQ(Args(adb[1].begin(), adb[1].begin() + 3), kPush);
}

TEST_F(InstallRoutine, AFailedPushEndsWithItsAnswerAndNoInstall) {
  tools_.On("adb", {"-s", "X1", "push"})
      .PrintsToStderr("adb: error: failed to get feature set: device 'X1' not found\n")
      .Exits(1);
  const InstallResult result = Install({});
  EXPECT_EQ(result.end, InstallEnd::kFailed);
  EXPECT_NE(result.log.find("device 'X1' not found"), std::string::npos);
  for (const Args& call : Adb()) EXPECT_EQ(std::find(call.begin(), call.end(), "install"), call.end());
  EXPECT_EQ(Adb().back(), kRemove);
  EXPECT_FALSE(std::filesystem::exists(result.staging_path));
}

TEST_F(InstallRoutine, WatchModeDisablesAndReenablesTheInstaller) {
  tools_.On("adb", {"-s", "X1", "shell", "pm", "disable-user"})
      .Prints("Package com.android.packageinstaller new state: disabled-user\n");
  tools_.On("adb", {"-s", "X1", "shell", "pm", "enable"})
      .Prints("Package com.android.packageinstaller new state: enabled\n");
  const InstallResult result = Install({"", false, true});
  EXPECT_EQ(result.end, InstallEnd::kInstalled);
  const std::vector<Args> adb = Adb();
  ASSERT_EQ(adb.size(), 5u);
  EXPECT_EQ(adb[0], (Args{"-s", "X1", "shell", "pm", "disable-user", "com.android.packageinstaller"}));
  EXPECT_EQ(adb[4], (Args{"-s", "X1", "shell", "pm", "enable", "com.android.packageinstaller"}));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].kind, InstallEvent::Kind::kWatchModeOn);
  EXPECT_NE(events_[0].text.find("disabled-user"), std::string::npos);
  EXPECT_NE(InstallOutcomeMessage(result).text.find("new state: enabled"), std::string::npos);
}

TEST_F(InstallRoutine, AHungPushIsCutShortAndCleanedUp) {
  testing::ReadyPipe ready(work_.File("ready"));
  ASSERT_TRUE(ready.ok());
  tools_.On("adb", {"-s", "X1", "push"}).WritesFile(ready.path(), "pushing").IgnoresTerm().Holds();
  core::CancelToken token;
  std::thread canceller([&] {
    ready.Wait();
    token.Cancel();
  });
  const InstallResult result = Install({}, "X1", core::RunControl{token, std::nullopt});
  canceller.join();
  EXPECT_EQ(result.end, InstallEnd::kFailed);
  EXPECT_NE(result.log.find("cancel"), std::string::npos) << result.log;
  EXPECT_TRUE(result.staging_removed);
  EXPECT_FALSE(std::filesystem::exists(result.staging_path));
}

}  // namespace
}  // namespace bw::apps
