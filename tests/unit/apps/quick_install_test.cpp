/*
 * Tests three helpers of the quick-install code: ApkPathForOneFile, which gives the ".apk" path
 * for a downloaded "app.apk.1"; RenameToApk, which moves such a file onto that name and overwrites
 * different existing bytes only when told to; and DeviceItems, which turns "adb devices" output
 * into list entries. The rename test works on real files in a temporary folder and checks both the
 * result code and what is left on disk.
 */
#include "apps/quick_install.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/temp_dir.h"

namespace bw::apps {
namespace {

// An empty want means no ".apk" name is offered; only a final name ending exactly in ".apk.1" with
// something before ".apk" gets one.
TEST(QuickInstallRename, CutsOnlyTheFileNamesEnding) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/home/u/Downloads/app.apk.1", "/home/u/Downloads/app.apk"},
      // A ".1" earlier in the path (a folder) never cuts it.
      {"/home/u/v2.1/app.apk.1", "/home/u/v2.1/app.apk"},
      {"/home/u/x.apk.1/app.apk.1", "/home/u/x.apk.1/app.apk"},
      {"/home/u/app.apk", ""},
      {"/home/u/app.apk.1.bak", ""},
      {"/home/u/x.apk.1/app.apk", ""},
      {".apk.1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ApkPathForOneFile(c.path), c.want) << c.path;
}

TEST(QuickInstallRename, NeverReplacesADifferentApkUnasked) {
  testing::TempDir dir;
  const std::string one = dir.File("app.apk.1");
  const std::string apk = dir.File("app.apk");
  ASSERT_TRUE(testing::WriteTextFile(one, "new bytes"));
  ASSERT_TRUE(testing::WriteTextFile(apk, "old bytes"));
  // Different bytes under the target name without permission: both files must stay as they were.
  EXPECT_EQ(RenameToApk(one, apk, false), ApkRename::kTargetDiffers);
  EXPECT_EQ(testing::ReadTextFile(apk), "old bytes");
  EXPECT_TRUE(std::filesystem::exists(one));

  // With permission the old file is overwritten and the ".1" file is gone.
  EXPECT_EQ(RenameToApk(one, apk, true), ApkRename::kDone);
  EXPECT_EQ(testing::ReadTextFile(apk), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(one));

  // The same bytes already under the .apk name: nothing to ask.
  ASSERT_TRUE(testing::WriteTextFile(one, "new bytes"));
  // Identical content counts as done even without permission, and the ".1" copy is still removed.
  EXPECT_EQ(RenameToApk(one, apk, false), ApkRename::kDone);
  EXPECT_FALSE(std::filesystem::exists(one));

  // A source that does not exist gives kFailed rather than kTargetDiffers.
  EXPECT_EQ(RenameToApk(dir.File("missing.apk.1"), dir.File("missing.apk"), false), ApkRename::kFailed);
}

TEST(QuickInstallDevices, KeepTheStateOfDevicesThatAreNotReady) {
  const std::string output =
      "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
      "List of devices attached\nX1\tdevice\n192.168.1.5:5555\tunauthorized\nEMU\toffline\n\n";
  // The daemon start lines before the header must not become entries.
  const std::vector<DeviceItem> items = DeviceItems(output);
  ASSERT_EQ(items.size(), 3u);
  // For a ready device the first field is the serial alone; for one that is not ready it is the
  // whole line, state included, as the next check shows.
  EXPECT_EQ(items[0], (DeviceItem{"X1", "X1", "device"}));
  EXPECT_EQ(items[1], (DeviceItem{"192.168.1.5:5555\tunauthorized", "192.168.1.5:5555", "unauthorized"}));
  EXPECT_EQ(items[2].serial, "EMU");
  // Output with the header and only a CRLF blank line, or no output at all, yields no entries.
  EXPECT_TRUE(DeviceItems("List of devices attached\r\n\r\n").empty());
  EXPECT_TRUE(DeviceItems("").empty());
}

}  // namespace
}  // namespace bw::apps
