#include "system/system_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace bw::system {
namespace {

using Args = std::vector<std::string>;

const std::string kToolDir = "/opt/bw run/ADB/";

TEST(SystemCommandsTest, EachRebootTargetSendsItsSubCommand) {
  const std::vector<Args> tails = {
      {"reboot"},        {"reboot", "recovery"}, {"reboot", "bootloader"},  {"reboot", "fastboot"},
      {"reboot", "edl"}, {"reboot", "download"}, {"reboot", "autodloader"}, {"reboot", "-p"},
  };
  ASSERT_EQ(tails.size(), kRebootTargets.size());
  for (int i = 0; i < static_cast<int>(tails.size()); ++i) {
    const core::Command command = AdvancedRebootCommand(kToolDir, "R5 8", i);
    Args expected = {"-s", "R5 8"};
    expected.insert(expected.end(), tails[static_cast<size_t>(i)].begin(),
                    tails[static_cast<size_t>(i)].end());
    EXPECT_EQ(command.program, kToolDir + "adb") << i;
    EXPECT_EQ(command.args, expected) << i;
    EXPECT_TRUE(AdvancedRebootCommand(kToolDir, "", i).program.empty()) << i;
  }
  for (int index : {-1, 8, 100})
    EXPECT_EQ(AdvancedRebootCommand(kToolDir, "R58", index), core::Command{}) << index;
}

TEST(SystemCommandsTest, CaptivePortalAddressIsASettingWithAGenerate204Default) {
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

}  // namespace
}  // namespace bw::system
