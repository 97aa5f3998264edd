/*
 * Tests copying an APK off a device into a local folder. SavedApkName picks the file name.
 * PullApkInto drives a scripted fake adb from FakeToolFolder, which records each call and can
 * write the file named by one of its arguments, print text or exit with a status. The tests check
 * the name chosen among files already present and that adb writes into a hidden temporary file
 * inside the target folder. They also check that a failed or missing adb gives kPullFailed with
 * adb's text in the log, and that no temporary or partial file remains after any tested outcome.
 */
#include "apps/apk_extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

namespace fs = std::filesystem;
using Outcome = ExtractResult::Outcome;

// A device path in the newer form, with '~~' and '=' inside folder names; the first rule below
// matches it exactly, so PullApkInto must hand it to adb unchanged as one argument.
const char kDevicePath[] = "/data/app/~~k==/com.x.y-1==/base.apk";

// Every file of the folder with its bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
  // Keyed by file name only; the map's ordering makes comparison with expected maps independent of
  // directory iteration order.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(folder))) {
    // directory_iterator also lists dot-files, which is what lets the tests see a leftover hidden
    // '.partial-' file.
    files[entry.path().filename().string()] = testing::ReadTextFile(entry.path().string());
  }
  return files;
}

// Count 1 gives the bare package name plus '.apk'; 2 and above insert ' (n)' before the extension,
// whatever the number of digits.
TEST(SavedApkName, PlainThenNumbered) {
  EXPECT_EQ(SavedApkName("com.x.y", 1), "com.x.y.apk");
  EXPECT_EQ(SavedApkName("com.x.y", 2), "com.x.y (2).apk");
  EXPECT_EQ(SavedApkName("com.x.y", 12), "com.x.y (12).apk");
}

class PullApkIntoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tools_.ok()); }

  // Pulls kDevicePath from serial X1 into the fixture's folder as package com.x.y, with the
  // default runner and an empty second argument.
  ExtractResult Pull() {
    return PullApkInto(core::DefaultRunner(), {}, tools_.ToolDir(), "X1", kDevicePath, out_.path(),
                       "com.x.y");
  }

  testing::FakeToolFolder tools_;
  testing::TempDir out_;
};

TEST_F(PullApkIntoTest, TakesTheFirstFreeNameAndReplacesNothing) {
  // adb writes the file it was asked for: the fourth argument after "-s X1 pull <device path>".
  tools_.On("adb", {"-s", "X1", "pull", kDevicePath})
      .WritesFile("{arg:4}", "pulled")
      .Prints(std::string(kDevicePath) + ": 1 file pulled, 0 skipped. 12.3 MB/s (6 bytes in 0.001s)\n");
  struct Case {
    std::map<std::string, std::string> before;
    const char* saved;
  };
  // Case 2: base.apk is no clash, only the plain name is, so (2). Case 3: plain, (2) and (4) are
  // taken, so the first gap (3) wins, not one past the highest.
  const Case cases[] = {
      {{}, "com.x.y.apk"},
      {{{"base.apk", "old base"}, {"com.x.y.apk", "old copy"}}, "com.x.y (2).apk"},
      {{{"com.x.y.apk", "1"}, {"com.x.y (2).apk", "2"}, {"com.x.y (4).apk", "4"}}, "com.x.y (3).apk"},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, so files saved by earlier cases do not count as existing names.
    testing::TempDir out;
    for (const auto& [name, bytes] : c.before) ASSERT_TRUE(testing::WriteTextFile(out.File(name), bytes));
    const ExtractResult result =
        PullApkInto(core::DefaultRunner(), {}, tools_.ToolDir(), "X1", kDevicePath, out.path(), "com.x.y");
    EXPECT_EQ(result.outcome, Outcome::kSaved) << result.log;
    EXPECT_EQ(result.saved_path, out.File(c.saved));
    // Existing files must keep their bytes: a pull adds exactly one file and overwrites none.
    std::map<std::string, std::string> want = c.before;
    want[c.saved] = "pulled";
    EXPECT_EQ(Contents(out.path()), want) << c.saved;  // also: no temporary file left
  }
}

TEST_F(PullApkIntoTest, PullsIntoAHiddenTemporaryFileOfTheFolder) {
  // Matching only '-s X1 pull', the rule writes into whatever local path adb was given, so the
  // test can inspect that path afterwards.
  tools_.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", "pulled");
  ASSERT_EQ(Pull().outcome, Outcome::kSaved);
  const auto calls = tools_.CallsOf("adb");
  ASSERT_EQ(calls.size(), 1u);
  // Five arguments: -s, X1, pull, the device path and the local target, which makes index 4 the
  // local path.
  ASSERT_EQ(calls[0].size(), 5u);
  const fs::path local = fs::path(calls[0][4]);
  EXPECT_EQ(local.parent_path(), fs::path(out_.path()));
  // rfind at position 0 is a starts-with test: a leading dot (hidden), the target name, then
  // '.partial-' and an unspecified tail.
  EXPECT_EQ(local.filename().string().rfind(".com.x.y.apk.partial-", 0), 0u) << calls[0][4];
}

TEST_F(PullApkIntoTest, FailedPullReportsAdbsAnswerAndLeavesNothing) {
  struct Case {
    const char* name;
    bool writes_part;  // adb got part of the file before it failed
    const char* stderr_text;
    int exit_code;
  };
  // An empty stderr text is always found by find, so the silent exit-1 case effectively checks
  // only the outcome and the folder.
  const Case cases[] = {
      {"no such file", false,
       "adb: error: failed to stat remote object '/data/app/x/base.apk': No such file or directory\n", 1},
      {"broken off", true, "adb: error: failed to copy '/data/app/x/base.apk': connection reset\n", 1},
      {"exit status only", true, "", 1},
  };
  for (const Case& c : cases) {
    tools_.ClearCalls();
    auto rule = tools_.On("adb", {"-s", "X1", "pull"});
    if (c.writes_part) rule.WritesFile("{arg:4}", "half");
    rule.PrintsToStderr(c.stderr_text).Exits(c.exit_code);
    // A copy already saved under the plain name must survive every failed pull untouched.
    ASSERT_TRUE(testing::WriteTextFile(out_.File("com.x.y.apk"), "kept"));
    const ExtractResult result = Pull();
    EXPECT_EQ(result.outcome, Outcome::kPullFailed) << c.name;
    EXPECT_NE(result.log.find(c.stderr_text), std::string::npos) << c.name << ": " << result.log;
    // Only the kept file remains: whatever half file adb wrote is gone.
    EXPECT_EQ(Contents(out_.path()), (std::map<std::string, std::string>{{"com.x.y.apk", "kept"}})) << c.name;
  }
}

TEST_F(PullApkIntoTest, AMissingAdbIsAFailedPull) {
  // With no adb in the tool folder nothing runs, yet the result is still kPullFailed with a
  // non-empty log.
  tools_.RemoveTool("adb");
  const ExtractResult result = Pull();
  EXPECT_EQ(result.outcome, Outcome::kPullFailed);
  EXPECT_FALSE(result.log.empty());
  EXPECT_TRUE(Contents(out_.path()).empty());
}

TEST_F(PullApkIntoTest, AnUnusableFolderIsNotSaved) {
  // The pulled file cannot be given a name where it landed: a relative folder is refused by the move.
  tools_.On("adb", {"-s", "X1", "pull"}).WritesFile("{arg:4}", "pulled");
  // Relative to the current directory, this names the same folder as out_, so any leftover would
  // still show up there.
  const std::string relative = fs::relative(fs::path(out_.path())).string();
  const ExtractResult result =
      PullApkInto(core::DefaultRunner(), {}, tools_.ToolDir(), "X1", kDevicePath, relative, "com.x.y");
  // adb itself succeeded here, so the outcome is kNotSaved rather than kPullFailed, and adb's
  // temporary must not remain.
  EXPECT_EQ(result.outcome, Outcome::kNotSaved);
  EXPECT_TRUE(Contents(out_.path()).empty());
}

}  // namespace
}  // namespace bw::apps
