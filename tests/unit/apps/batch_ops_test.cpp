/*
 * Tests for the batch runner over a fake adb folder: each test registers canned adb answers, runs
 * RunBatch over a list of package names and checks the per-package outcomes, the adb calls
 * actually made and the summary text from BatchSummaryText. Freeze, uninstall and extract are
 * driven through the BatchTest fixture, which points every run at the fake tools and serial X1.
 * Cancellation is tested two ways: through the before-package callback, and through a CancelToken
 * fired from the main thread while RunBatch blocks on a held adb call in another thread.
 */
#include "apps/batch_ops.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

using State = BatchOutcome::State;
using testing::Args;

// Builds the adb arguments for a device shell command on serial X1; the serial must match the one
// Run puts in the settings, or no registered answer would match.
Args Shell(std::vector<std::string> words) {
  Args args = {"-s", "X1", "shell"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

// Settings with only the batch kind chosen; Run fills in the tool folder and serial.
BatchSettings Kind(BatchKind kind) {
  BatchSettings settings;
  settings.kind = kind;
  return settings;
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tools_.ok()); }
  // Every batch here goes through the real process runner to the fake adb, with an empty run
  // control; before, when given, is called with each package's index and name.
  std::vector<BatchOutcome> Run(BatchSettings settings, const std::vector<std::string>& packages,
                                std::function<bool(int, const std::string&)> before = {}) {
    settings.tool_dir = tools_.ToolDir();
    settings.serial = "X1";
    return RunBatch(core::DefaultRunner(), {}, settings, packages, before);
  }
  testing::FakeToolFolder tools_;
};

// Freeze is expected to try pm disable first and fall back to pm disable-user, judging success by
// the "new state" line rather than by the exit status.
TEST_F(BatchTest, FreezeJudgesEachPackageByTheNewStateAndListsTheFailure) {
  // For these two packages plain disable is refused with a SecurityException on stderr, so only
  // the disable-user fallback can make them succeed.
  for (const char* name : {"com.a.one", "com.a.three"}) {
    tools_.On("adb", Shell({"pm", "disable", name}))
        .PrintsToStderr("Exception occurred while executing 'disable':\njava.lang.SecurityException: no\n");
    tools_.On("adb", Shell({"pm", "disable-user", name}))
        .Prints(std::string("Package ") + name + " new state: disabled-user\n");
  }
  // Prefix answer with no package name; com.a.one and com.a.three are expected to succeed, so the
  // test relies on their own answers above being used for them and this one reaching only
  // com.a.two.
  tools_.On("adb", Shell({"pm", "disable"})).PrintsToStderr("Error: Unknown package: com.a.two\n");
  const auto outcomes =
      Run(Kind(BatchKind::kFreeze), {"com.a.one", "com.a.two", "com.x;reboot", "com.a.three"});
  // One outcome per input, in input order, including the rejected name.
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].state, State::kDone);
  EXPECT_EQ(outcomes[1].state, State::kFailed);
  EXPECT_NE(outcomes[1].text.find("Unknown package"), std::string::npos) << outcomes[1].text;
  EXPECT_EQ(outcomes[2].state, State::kFailed);
  EXPECT_EQ(outcomes[2].text, "非法的软件包名！");
  EXPECT_EQ(outcomes[3].state, State::kDone);
  // The name holding a shell separator must be rejected before any adb call, so no argument of any
  // call may contain its tail.
  for (const Args& call : tools_.CallsOf("adb")) {
    for (const std::string& arg : call) EXPECT_EQ(arg.find("reboot"), std::string::npos);
  }
  const std::string summary = BatchSummaryText(BatchKind::kFreeze, outcomes);
  // rfind with position 0 is a starts-with check: the heading plus two successes and two failures
  // must open the summary.
  EXPECT_EQ(summary.rfind("已冻结全部选中应用！\n成功 2 个，失败 2 个。", 0), 0u) << summary;
  // Each failed package is listed on its own line as name, a tab and its error text.
  EXPECT_NE(summary.find("\ncom.a.two\t失败：Error: Unknown package: com.a.two"), std::string::npos)
      << summary;
}

// Uninstall tries adb uninstall first; a refused package is checked with pm path, which sorts it
// into not installed, system app or refused user app.
TEST_F(BatchTest, UninstallRemovesSystemAppsOnlyWhenAllowed) {
  tools_.On("adb", {"-s", "X1", "uninstall", "com.a.user"}).Prints("Success\n");
  tools_.On("adb", {"-s", "X1", "uninstall", "com.a.sys"}).Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
  tools_.On("adb", Shell({"pm", "path", "com.a.sys"})).Prints("package:/system/app/Sys/Sys.apk\n");
  tools_.On("adb", {"-s", "X1", "uninstall", "com.a.gone"})
      .Prints("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
  // pm path failing makes com.a.gone read as not installed.
  tools_.On("adb", Shell({"pm", "path", "com.a.gone"})).Exits(1);
  // A user app the package manager refuses (a device administrator) is installed and listed too.
  tools_.On("adb", {"-s", "X1", "uninstall", "com.a.admin"})
      .Prints("Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]\n");
  // A /data/app path marks this as a user app, so its refusal text is reported as adb printed it.
  tools_.On("adb", Shell({"pm", "path", "com.a.admin"})).Prints("package:/data/app/admin/base.apk\n");
  // Prefix answer for removal from user 0, reached only in the second run once system removal is
  // allowed.
  tools_.On("adb", Shell({"pm", "uninstall", "--user", "0"})).Prints("Success\n");

  BatchSettings settings = Kind(BatchKind::kUninstall);
  settings.system_apps = {"com.a.sys"};
  auto outcomes = Run(settings, {"com.a.user", "com.a.sys", "com.a.gone", "com.a.admin"});
  EXPECT_EQ(outcomes[0].state, State::kDone);
  EXPECT_EQ(outcomes[1].state, State::kFailed);
  EXPECT_EQ(outcomes[1].text, "系统应用，未卸载：Failure [DELETE_FAILED_INTERNAL_ERROR]");
  EXPECT_EQ(outcomes[2].state, State::kFailed);
  EXPECT_EQ(outcomes[2].text, "该应用未安装！");
  EXPECT_EQ(outcomes[3].state, State::kFailed);
  EXPECT_EQ(outcomes[3].text, "Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]");
  // Any extra call, such as the pm uninstall registered above, would raise this count.
  EXPECT_EQ(tools_.CallsOf("adb").size(), 7u);  // no removal of the system app

  // Allowed: the system app is removed for the first user; the refused user app is still only reported.
  tools_.ClearCalls();
  settings.allow_system_removal = true;
  outcomes = Run(settings, {"com.a.sys", "com.a.admin"});
  EXPECT_EQ(outcomes[0].state, State::kDone);
  EXPECT_EQ(outcomes[0].text, "系统应用，已为当前用户卸载");
  EXPECT_EQ(outcomes[1].state, State::kFailed);
  EXPECT_EQ(outcomes[1].text, "Failure [DELETE_FAILED_DEVICE_POLICY_MANAGER]");
  std::vector<Args> removals;
  for (const Args& call : tools_.CallsOf("adb")) {
    // Indexes 0 to 2 are "-s", the serial and "shell", so the device command starts at index 3.
    if (call.size() > 4 && call[3] == "pm" && call[4] == "uninstall") removals.push_back(call);
  }
  EXPECT_EQ(removals, (std::vector<Args>{Shell({"pm", "uninstall", "--user", "0", "com.a.sys"})}));
}

TEST_F(BatchTest, ExtractSavesEachApkAndReportsTheFailedPull) {
  testing::TempDir out;
  tools_.On("adb", Shell({"pm", "path", "com.a.one"})).Prints("package:/data/app/one/base.apk\n");
  tools_.On("adb", Shell({"pm", "path", "com.a.two"})).Prints("package:/data/app/two/base.apk\n");
  // The fake writes "one" to the path in the call's argument 4, the local destination after the
  // remote path, so reading the file back proves where the APK was saved.
  tools_.On("adb", {"-s", "X1", "pull", "/data/app/one/base.apk"}).WritesFile("{arg:4}", "one");
  tools_.On("adb", {"-s", "X1", "pull", "/data/app/two/base.apk"})
      .PrintsToStderr("adb: error: failed to copy '/data/app/two/base.apk': connection reset\n")
      .Exits(1);
  BatchSettings settings = Kind(BatchKind::kExtract);
  settings.folder = out.path();
  const auto outcomes = Run(settings, {"com.a.one", "com.a.two"});
  EXPECT_EQ(outcomes[0].state, State::kDone);
  // A finished extract reports the saved file's path as its text.
  EXPECT_EQ(outcomes[0].text, out.File("com.a.one.apk"));
  EXPECT_EQ(testing::ReadTextFile(out.File("com.a.one.apk")), "one");
  EXPECT_EQ(outcomes[1].state, State::kFailed);
  EXPECT_NE(outcomes[1].text.find("connection reset"), std::string::npos);
  // A failed pull must leave no file behind under the package's name.
  EXPECT_FALSE(std::filesystem::exists(out.File("com.a.two.apk")));
}

TEST_F(BatchTest, CancelStopsBeforeTheNextPackage) {
  tools_.On("adb", Shell({"pm", "disable-user"})).Prints("Package x new state: disabled-user\n");
  std::vector<int> seen;
  const auto outcomes = Run(Kind(BatchKind::kFreeze), {"com.a.one", "com.a.two", "com.a.three"},
                            [&](int index, const std::string&) {
                              seen.push_back(index);
                              return index < 1;
                            });
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].state, State::kDone);
  EXPECT_EQ(outcomes[1].state, State::kNotRun);
  EXPECT_EQ(outcomes[2].state, State::kNotRun);
  // Two calls are the two freeze steps for com.a.one alone; nothing is sent after the stop.
  EXPECT_EQ(tools_.CallsOf("adb").size(), 2u);
  const std::string summary = BatchSummaryText(BatchKind::kFreeze, outcomes);
  EXPECT_EQ(summary.rfind("操作已取消", 0), 0u) << summary;
  // Packages never reached are listed with the not-processed label.
  EXPECT_NE(summary.find("com.a.three\t未处理"), std::string::npos);
}

// The call for com.a.two signals through a pipe and never exits, so only the cancel token can end
// it.
TEST_F(BatchTest, CancelEndsTheRunningCallAndReportsThePackageInHandAsCancelled) {
  testing::ReadyPipe ready(tools_.RunDir() + "/held");
  ASSERT_TRUE(ready.ok());
  tools_.On("adb", Shell({"pm", "disable-user"})).Prints("Package x new state: disabled-user\n");
  tools_.On("adb", Shell({"pm", "disable", "com.a.two"})).WritesFile(ready.path(), "held").Holds();
  BatchSettings settings = Kind(BatchKind::kFreeze);
  // Set here by hand because this test calls RunBatch directly to pass its own cancel token.
  settings.tool_dir = tools_.ToolDir();
  settings.serial = "X1";
  core::CancelToken token;
  std::vector<BatchOutcome> outcomes;
  // RunBatch blocks inside the held call, so it must run off the main thread; outcomes is read
  // only after join.
  std::thread batch([&] {
    outcomes = RunBatch(core::DefaultRunner(), core::RunControl{token, std::nullopt}, settings,
                        {"com.a.one", "com.a.two", "com.a.three"}, {});
  });
  // Waiting for the pipe makes sure the cancel lands while com.a.two's call is running, not before
  // it starts.
  ASSERT_EQ(ready.Wait(), "held");
  token.Cancel();  // the held call is never released: only the cancel can end it
  batch.join();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].state, State::kDone);
  EXPECT_EQ(outcomes[1].state, State::kCancelled);
  EXPECT_EQ(outcomes[2].state, State::kNotRun);
  // No call after the cancel: not the second half of the freeze, not the next package.
  EXPECT_EQ(tools_.CallsOf("adb").size(), 3u);
  const std::string summary = BatchSummaryText(BatchKind::kFreeze, outcomes);
  EXPECT_EQ(summary.rfind("操作已取消", 0), 0u) << summary;
  // The package cut off mid-call gets the interrupted label, distinct from not processed.
  EXPECT_NE(summary.find("com.a.two\t已中断"), std::string::npos) << summary;
}

// With no package left unrun, the cancelled heading must still come from the one interrupted
// outcome.
TEST(BatchSummaryTest, AnInterruptedLastPackageStillReadsAsCancelled) {
  const std::vector<BatchOutcome> outcomes = {{"com.a.one", State::kDone, {}},
                                              {"com.a.two", State::kCancelled, "cancelled"}};
  const std::string summary = BatchSummaryText(BatchKind::kUninstall, outcomes);
  EXPECT_EQ(summary.rfind("操作已取消", 0), 0u) << summary;
  EXPECT_NE(summary.find("已中断 1 个"), std::string::npos) << summary;
}

}  // namespace
}  // namespace bw::apps
