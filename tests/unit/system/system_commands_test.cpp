/*
 * Checks the adb command builders and output readers of system_commands. It covers the exact
 * argument list for each reboot target, the captive-portal address fallback, which adb outputs
 * count as failures, and the root check. The root check is tested from both ends.
 * RunRootCheckInMksh runs the generated shell words in a real mksh with a scripted su, to see what
 * a device would print. ReadRootCheck is then fed captured outputs, to see how such a print is
 * read back. Every builder takes the tool folder and a serial and yields a core::Command, which
 * the tests compare field by field.
 */
#include "system/system_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"

namespace bw::system {
namespace {

using Args = std::vector<std::string>;

// The trailing slash matters because the program is expected to be exactly kToolDir + "adb". The
// space shows the folder is used verbatim.
const std::string kToolDir = "/opt/bw run/ADB/";

TEST(SystemCommandsTest, EachRebootTargetSendsItsSubCommand) {
  // The order must match kRebootTargets, since index i selects target i; the size assertion keeps
  // them in step.
  const std::vector<Args> tails = {
      {"reboot"},        {"reboot", "recovery"}, {"reboot", "bootloader"},  {"reboot", "fastboot"},
      {"reboot", "edl"}, {"reboot", "download"}, {"reboot", "autodloader"}, {"reboot", "-p"},
  };
  ASSERT_EQ(tails.size(), kRebootTargets.size());
  for (int i = 0; i < static_cast<int>(tails.size()); ++i) {
    // The serial "R5 8" holds a space and must still arrive as the single argument after "-s".
    const core::Command command = AdvancedRebootCommand(kToolDir, "R5 8", i);
    Args expected = {"-s", "R5 8"};
    expected.insert(expected.end(), tails[static_cast<size_t>(i)].begin(),
                    tails[static_cast<size_t>(i)].end());
    EXPECT_EQ(command.program, kToolDir + "adb") << i;
    EXPECT_EQ(command.args, expected) << i;
    // An empty serial yields a Command with an empty program, meaning there is nothing to run.
    EXPECT_TRUE(AdvancedRebootCommand(kToolDir, "", i).program.empty()) << i;
  }
  // Indices outside 0..7, here -1, one past the end (8) and 100, yield a default-constructed
  // Command.
  for (int index : {-1, 8, 100})
    EXPECT_EQ(AdvancedRebootCommand(kToolDir, "R58", index), core::Command{}) << index;
}

TEST(SystemCommandsTest, CaptivePortalAddressIsASettingWithAGenerate204Default) {
  // A null or empty setting falls back to the default; any other text is returned as given.
  EXPECT_EQ(CaptivePortalCheckUrl(nullptr), kDefaultCaptivePortalCheckUrl);
  EXPECT_EQ(CaptivePortalCheckUrl(""), kDefaultCaptivePortalCheckUrl);
  EXPECT_EQ(CaptivePortalCheckUrl("https://example.org/generate_204"), "https://example.org/generate_204");
  EXPECT_TRUE(std::string(kDefaultCaptivePortalCheckUrl).ends_with("/generate_204"));
}

TEST(SystemCommandsTest, JudgesAdbAnswers) {
  struct Case {
    std::string output;
    bool failed;
  };
  // The successful outputs of an install and a push must not count as failures, including "0
  // skipped", and neither must empty output. Failures come from adb, the device shell, su and a
  // Java exception, some with CRLF line ends.
  const std::vector<Case> cases = {
      {"", false},
      {"- Copying zip to temp directory\n- Installing MyModule\n- Done\n", false},
      {"/sdcard/x.zip: 1 file pushed, 0 skipped. 35.1 MB/s (1024 bytes in 0.000s)\n", false},
      {"adb: error: failed to get feature set: device 'X1' not found\n", true},
      {"error: no devices/emulators found\n", true},
      {"error: device unauthorized.\r\nThis adb server's $ADB_VENDOR_KEYS is not set\r\n", true},
      {"/system/bin/sh: su: inaccessible or not found\n", true},
      {"Permission denied\n", true},
      {"Exception occurred while executing 'put':\njava.lang.SecurityException: denied\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(AdbAnswerFailed(c.output), c.failed) << c.output;
}

// The root check as a device runs it: the words after "shell", joined as adb joins them, in a real mksh
// whose PATH holds only the stand-in su (none when su_body is empty). Returns what it printed.
std::string RunRootCheckInMksh(const std::string& su_body) {
  const bw::testing::TempDir bin;
  // With an empty su_body no su is written, so the folder on PATH holds nothing and su cannot be
  // found.
  if (!su_body.empty()) {
    const std::string su = bin.File("su");
    // The stand-in answers only the question the check asks.
    EXPECT_TRUE(bw::testing::WriteTextFile(
        su,
        "#!/bin/sh\n[ \"$#\" = 2 ] && [ \"$1\" = -c ] && [ \"$2\" = id ] || { echo \"bad: $*\"; exit 2; }\n" +
            su_body));
    // owner_all makes the script executable, so mksh can run it from PATH.
    std::filesystem::permissions(su, std::filesystem::perms::owner_all);
  }
  const core::Command check = RootCheckCommand(kToolDir, "R58");
  // The first three words are the adb part; everything after "shell" is what the device runs.
  EXPECT_EQ(std::vector<std::string>(check.args.begin(), check.args.begin() + 3),
            (Args{"-s", "R58", "shell"}));
  std::string device_line;
  // Joined with single spaces into one command line, e.g. words {"a", "b"} become "a b".
  for (size_t i = 3; i < check.args.size(); ++i) device_line += (i > 3 ? " " : "") + check.args[i];
  const core::CommandResult result = core::DefaultRunner().Run(
      {"/usr/bin/env", {"PATH=" + bin.path(), "/usr/bin/mksh", "-c", device_line}, ""}, {});
  EXPECT_EQ(result.end, core::RunEnd::kExited);
  // Exit status 0 in every case, including a missing or refusing su, so only the printed verdict
  // tells the answer.
  EXPECT_EQ(result.exit_status, 0) << result.output;
  return result.output;
}

TEST(RootCheckTest, OnlySuAnsweringUidZeroIsRootAndOnlyTheVerdictIsPrinted) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/mksh"));
  struct Case {
    const char* name;
    std::string su_body;  // "" = no su on the device
    RootAnswer answer;
  };
  std::string noisy;
  // 5,000 lines of chatter before the uid line check that su's own output never reaches the
  // verdict.
  for (int i = 0; i < 5000; ++i) noisy += "echo 'warning: line " + std::to_string(i) + " of a chatty su'\n";
  const std::vector<Case> cases = {
      {"magisk grants", "echo 'uid=0(root) gid=0(root) groups=0(root) context=u:r:magisk:s0'\n",
       RootAnswer::kRoot},
      {"chatty su grants", noisy + "echo 'uid=0(root) gid=0(root)'\n", RootAnswer::kRoot},
      {"magisk denies", "echo 'Permission denied' >&2\nexit 1\n", RootAnswer::kNoRoot},
      {"no su", "", RootAnswer::kNoRoot},
      {"userdebug su", "echo \"su: invalid uid/gid '-c'\" >&2\nexit 1\n", RootAnswer::kNoRoot},
      {"su without root", "echo 'uid=2000(shell) gid=2000(shell)'\n", RootAnswer::kNoRoot},
      {"uid 0 only as text", "echo 'uid=01(x)'\n", RootAnswer::kNoRoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = RunRootCheckInMksh(c.su_body);
    // Exactly one line is printed, kRootYes or kRootNo plus "\n", with none of su's output.
    EXPECT_EQ(output, std::string(c.answer == RootAnswer::kRoot ? kRootYes : kRootNo) + "\n");
    EXPECT_EQ(ReadRootCheck(output), c.answer);
  }
}

TEST(RootCheckTest, ReadsTheVerdictLineOnly) {
  struct Case {
    std::string output;
    RootAnswer answer;
  };
  // The verdict is read with LF, CRLF or extra CRs, and after adb daemon lines even without a
  // final newline. Error outputs give kNoAnswer rather than kNoRoot. A line must be the verdict
  // exactly, so "yesterday" or an "x" prefix does not match.
  const std::vector<Case> cases = {
      {"bw-root:yes\n", RootAnswer::kRoot},
      {"bw-root:yes\r\n", RootAnswer::kRoot},
      {"bw-root:no\r\r\n", RootAnswer::kNoRoot},
      {"* daemon not running; starting now at tcp:5037\n* daemon started successfully\nbw-root:yes",
       RootAnswer::kRoot},
      {"", RootAnswer::kNoAnswer},
      {"error: device offline\n", RootAnswer::kNoAnswer},
      {"adb: error: failed to get feature set: device 'X1' not found\n", RootAnswer::kNoAnswer},
      {"/system/bin/sh: su: inaccessible or not found\n", RootAnswer::kNoAnswer},
      {"bw-root:yesterday\nxbw-root:no\n", RootAnswer::kNoAnswer},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadRootCheck(c.output), c.answer) << c.output;
}

}  // namespace
}  // namespace bw::system
