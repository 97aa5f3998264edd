/*
 * Checks how each tool's version reader cuts the version out of that tool's banner, and how
 * ProbeVersions runs the tools in a folder of fake tools and joins their answers into one caption.
 * A tool that is missing, hangs past the deadline, or is never started because the probe was
 * cancelled leaves its own field empty, while the other fields are still filled.
 */
#include "core/tool_versions.h"

#include <gtest/gtest.h>

#include "fake_tool/real_outputs.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

TEST(ToolVersionParsers, ReadTheRealToolsOutputs) {
  EXPECT_EQ(AdbVersionText(fake_tool::kAdbVersion), "29.0.6-debian");
  EXPECT_EQ(AdbVersionText("Android Debug Bridge version 1.0.41\r\nVersion 33.0.3-8952118\r\n"),
            "33.0.3-8952118");
  EXPECT_EQ(ScrcpyVersionText("scrcpy 2.4 <https://github.com/Genymobile/scrcpy>\n"), "2.4");
  // aria2's version keeps the line end before "Copyright"; the caption relies on it.
  EXPECT_EQ(Aria2VersionText(fake_tool::kAria2Version), "1.36.0\n");
  // The archiver's banner is cut to the bracketed width and the version, and the trailing space is
  // kept.
  EXPECT_EQ(SevenZipVersionText(fake_tool::kSevenZipBanner), "[64] 26.02 ");
  // All four parsers take the same text argument, so one loop checks that empty output and a
  // shell's not-found message give no version.
  for (auto parse : {AdbVersionText, ScrcpyVersionText, Aria2VersionText, SevenZipVersionText}) {
    EXPECT_EQ(parse(""), "");
    EXPECT_EQ(parse("sh: 1: not found\n"), "");
  }
}

TEST(ProbeVersions, AsksEachToolAndLeavesMissingOnesEmpty) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  tools.RemoveTool("scrcpy");
  const ToolVersions versions = ProbeVersions(DefaultRunner(), tools.ToolDir());
  EXPECT_EQ(versions.adb, "29.0.6-debian");
  EXPECT_EQ(versions.scrcpy, "");
  EXPECT_EQ(versions.aria2, "1.36.0\n");
  EXPECT_EQ(versions.seven_zip, "[64] 26.02 ");
  // The caption puts a line end after the version line, after adb and after scrcpy, but none after
  // aria2, whose value already ends in one. The empty scrcpy therefore leaves two line ends in a
  // row.
  EXPECT_EQ(VersionCaption(versions), "V1.3.3.241027_Release\n29.0.6-debian\n\n1.36.0\n[64] 26.02 ");
  EXPECT_EQ(tools.CallsOf("adb"), std::vector<testing::Args>{{"version"}});
  EXPECT_EQ(tools.CallsOf("aria2c"), std::vector<testing::Args>{{"-v"}});
  // 7z is run with no arguments, because its banner alone carries the version.
  EXPECT_EQ(tools.CallsOf("7z"), std::vector<testing::Args>{{}});
}

TEST(ProbeVersions, AToolThatHangsGivesNoVersionOnceItsDeadlinePasses) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // Prints a version, then never ends: a half answer from a hung tool is not shown either.
  tools.On("scrcpy", {"-v"}).Prints("scrcpy 2.4 <https://github.com/Genymobile/scrcpy>\n").Holds();
  RunControl control;
  control.deadline = std::chrono::milliseconds(300);
  // The hung scrcpy gets no version, but adb and 7z still report theirs.
  const ToolVersions versions = ProbeVersions(DefaultRunner(), tools.ToolDir(), control);
  EXPECT_EQ(versions.scrcpy, "");
  EXPECT_EQ(versions.adb, "29.0.6-debian");
  EXPECT_EQ(versions.seven_zip, "[64] 26.02 ");
}

TEST(ProbeVersions, ACancelledProbeRunsNothing) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  CancelToken token;
  token.Cancel();
  // The token is cancelled before the probe, so no tool is started. The caption is then only the
  // version line followed by three line ends.
  const ToolVersions versions = ProbeVersions(DefaultRunner(), tools.ToolDir(), RunControl{token, {}});
  EXPECT_EQ(VersionCaption(versions), "V1.3.3.241027_Release\n\n\n");
  EXPECT_TRUE(tools.Calls().empty());
}

}  // namespace
}  // namespace bw::core
