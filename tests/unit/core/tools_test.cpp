#include "core/tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/adb_commands.h"
#include "core/tool_output.h"
#include "fixtures/loopback_port.h"

namespace bw::core {
namespace {

using Args = std::vector<std::string>;

const std::string kToolDir = "/opt/bw run 'dir'/ADB/";

TEST(PathArgumentTest, KeepsPathsFromPassingForOptions) {
  EXPECT_EQ(PathArgument("/home/u/a b.apk"), "/home/u/a b.apk");
  EXPECT_EQ(PathArgument("rel/x.img"), "rel/x.img");
  EXPECT_EQ(PathArgument("-w.img"), "./-w.img");
  EXPECT_EQ(PathArgument("--version"), "./--version");
  EXPECT_EQ(PathArgument(""), "");
}

TEST(FastbootCommandsTest, BuildsEachCommandLine) {
  struct Case {
    Command command;
    Args args;
  };
  const std::vector<Case> cases = {
      {FastbootDevices(kToolDir), {"devices"}},
      {FastbootVersion(kToolDir), {"--version"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.command.program, kToolDir + "fastboot");
    EXPECT_EQ(c.command.args, c.args) << c.command.ToString();
  }
}

TEST(AaptCommandsTest, DumpsBadgingOfOnePath) {
  Command dump = AaptDumpBadging(kToolDir, "/home/u/下载/my \"app\".apk");
  EXPECT_EQ(dump.program, kToolDir + "aapt");
  EXPECT_EQ(dump.args, (Args{"dump", "badging", "/home/u/下载/my \"app\".apk"}));
  EXPECT_EQ(AaptDumpBadging(kToolDir, "-x.apk").args, (Args{"dump", "badging", "./-x.apk"}));
  EXPECT_EQ(AaptVersion(kToolDir).args, (Args{"version"}));
}

// The decisions above rest on how the installed tools read their arguments; these check that on the real
// Debian tools, with no device involved.
bool RealToolsInstalled() {
  return std::filesystem::exists("/usr/bin/adb") && std::filesystem::exists("/usr/bin/fastboot");
}

TEST(RealToolsTest, FastbootStopsReadingOptionsAtDoubleDash) {
  if (!RealToolsInstalled()) GTEST_SKIP() << "adb and fastboot are not installed";
  // Without "--" fastboot finds --version even after the command word; with it, --version is an operand.
  ToolOutput reordered = RunTool(Command{"/usr/bin/fastboot", {"devices", "--version"}, {}});
  ToolOutput guarded = RunTool(Command{"/usr/bin/fastboot", {"--", "devices", "--version"}, {}});
  ASSERT_TRUE(reordered.started && guarded.started);
  EXPECT_NE(reordered.text.find("fastboot version"), std::string::npos);
  EXPECT_EQ(guarded.text.find("fastboot version"), std::string::npos);
}

// The real adb with its own server on a private port, ended after each test.
class RealAdbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RealToolsInstalled()) GTEST_SKIP() << "adb and fastboot are not installed";
    port_ = std::to_string(testing::FreeLoopbackPort());
  }
  void TearDown() override {
    if (!port_.empty()) RunTool(OnPrivateServer(AdbKillServer("/usr/bin/")));
  }
  Command OnPrivateServer(Command command) const {
    command.args.insert(command.args.begin(), {"-P", port_});
    return command;
  }
  std::string port_;
};

TEST_F(RealAdbTest, DevicesWithNoDeviceParsesToAnEmptyList) {
  ToolOutput first = RunTool(OnPrivateServer(AdbDevices("/usr/bin/")));  // starts the server: chatter first
  ToolOutput second = RunTool(OnPrivateServer(AdbDevices("/usr/bin/")));
  ASSERT_TRUE(first.started) << first.error;
  EXPECT_NE(first.text.find(kDevicesHeader), std::string::npos) << first.text;
  EXPECT_NE(second.text.find(kDevicesHeader), std::string::npos) << second.text;
  EXPECT_TRUE(ParseAdbDevices(first.text).empty()) << first.text;
  EXPECT_TRUE(ParseAdbDevices(second.text).empty()) << second.text;
}

// Had adb read "-d" as its own option (the USB device), it would not name it as the serial it looked for.
TEST_F(RealAdbTest, TakesASerialStartingWithDashAsTheSerial) {
  ToolOutput output = RunTool(OnPrivateServer(AdbGetprop("/usr/bin/", "-d", "ro.product.model")));
  ASSERT_TRUE(output.started) << output.error;
  EXPECT_NE(output.text.find("device '-d' not found"), std::string::npos) << output.text;
}

}  // namespace
}  // namespace bw::core
