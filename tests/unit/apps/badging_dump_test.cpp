/*
 * Tests reading an app's badging, the output of 'aapt d badging'. BaseApkPath picks the install
 * file from 'pm path' output. DumpInstalledBadging checks the package name, asks pm for the path,
 * then runs /data/local/tmp/aapt on the device with that path quoted by QuoteForDeviceShell;
 * DumpLocalBadging runs aapt on a local file. A RunControl cancel stops both before any call or
 * ends a call that is still running. InstalledInfoText formats a dump and names why fields could
 * not be read.
 */
#include "apps/badging_dump.h"

#include <gtest/gtest.h>

#include <thread>

#include "apps/apk_badge.h"
#include "core/command_runner.h"
#include "core/device_quote.h"
#include "fixtures/apk_builder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::apps {
namespace {

using testing::Args;

TEST(BaseApkPath, PrefersTheBaseFileOfASplitInstall) {
  struct Case {
    const char* output;
    const char* want;
  };
  // The base.apk line wins wherever it is listed; otherwise the first 'package:' line is taken,
  // other lines are skipped, and no package line gives empty.
  const Case cases[] = {
      {"package:/data/app/~~Xy==/com.x-Ab==/base.apk\n", "/data/app/~~Xy==/com.x-Ab==/base.apk"},
      {"package:/data/app/com.x-1/base.apk\r\npackage:/data/app/com.x-1/split_config.arm64_v8a.apk\r\n"
       "package:/data/app/com.x-1/split_config.zh.apk\r\n",
       "/data/app/com.x-1/base.apk"},
      // The base file listed last (some systems sort the list).
      {"package:/data/app/com.x-1/split_config.xxhdpi.apk\npackage:/data/app/com.x-1/base.apk",
       "/data/app/com.x-1/base.apk"},
      {"package:/system/app/Browser/Browser.apk\r\r\n", "/system/app/Browser/Browser.apk"},
      {"* daemon started successfully\npackage:/data/app/a.apk\npackage:/data/app/b.apk\n",
       "/data/app/a.apk"},
      {"", ""},
      {"error: no devices/emulators found\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BaseApkPath(c.output), c.want) << c.output;
}

class InstalledBadging : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tools_.ok()); }

  // What the real aapt prints for a package built with recipe.
  std::string RealDump(const testing::ApkSpec& recipe, const std::string& name) {
    std::string error;
    EXPECT_TRUE(testing::BuildApk(recipe, work_.File(name), &error)) << error;
    // Runs the real aapt from /usr/bin on the built file, so the fake device answers with genuine
    // aapt output.
    return DumpLocalBadging(core::DefaultRunner(), "/usr/bin/", work_.File(name));
  }

  testing::FakeToolFolder tools_;
  testing::TempDir work_;
};

TEST_F(InstalledBadging, ReadsTheBaseFileSoTheLabelSurvives) {
  testing::ApkSpec recipe;
  recipe.package = "com.example.split";
  recipe.label = "分包应用";
  recipe.split_languages = {"fr"};
  const std::string base_dump = RealDump(recipe, "base.apk");
  const std::string split_dump = DumpLocalBadging(core::DefaultRunner(), "/usr/bin/",
                                                  testing::SplitApkPath(work_.File("base.apk"), "fr"));
  const std::string dir = "/data/app/~~q==/com.example.split-1==/";
  tools_.On("adb", {"-s", "X1", "shell", "pm", "path", "com.example.split"})
      .Prints("package:" + dir + "base.apk\npackage:" + dir + "split_config.fr.apk\n");
  // Rules must match the quoted form, because each path reaches the device shell as one word
  // quoted by QuoteForDeviceShell.
  const std::string base = core::QuoteForDeviceShell(dir + "base.apk");
  const std::string split = core::QuoteForDeviceShell(dir + "split_config.fr.apk");
  tools_.On("adb", {"-s", "X1", "shell", "/data/local/tmp/aapt", "d", "badging", base}).Prints(base_dump);
  tools_.On("adb", {"-s", "X1", "shell", "/data/local/tmp/aapt", "d", "badging", split}).Prints(split_dump);

  const std::string output =
      DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "X1", "com.example.split");
  EXPECT_EQ(ParseBadging(output).label, "分包应用") << output;
  const std::vector<Args> calls = tools_.CallsOf("adb");
  // Two calls only: pm path, then aapt on the base file; the listed split file is never dumped.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], (Args{"-s", "X1", "shell", "/data/local/tmp/aapt", "d", "badging", base}));
}

TEST_F(InstalledBadging, InvalidNamesRunNothing) {
  // Shell characters, a single segment, empty text, a space, a leading '-' and backticks are all
  // refused before any adb call.
  for (const char* name : {"com.x;reboot", "$(id)", "com", "", "com.x reboot", "-f.x", "com.x`id`"}) {
    EXPECT_EQ(DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "X1", name), "") << name;
  }
  EXPECT_TRUE(tools_.Calls().empty());
}

TEST_F(InstalledBadging, DevicePathReachesTheDeviceShellQuoted) {
  tools_.On("adb", {"-s", "X1", "shell", "pm", "path", "com.x"})
      .Prints("package:/data/app/x;reboot $(id)/base.apk\n");
  DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "X1", "com.x");
  const std::vector<Args> calls = tools_.CallsOf("adb");
  ASSERT_EQ(calls.size(), 2u);
  // A pm path holding ';', a space and '$(' arrives single-quoted whole as the last argument.
  EXPECT_EQ(calls[1].back(), "'/data/app/x;reboot $(id)/base.apk'");
}

TEST_F(InstalledBadging, PackageWithoutPathGivesPmsAnswerAndNoSecondCall) {
  // No rule: the fake adb answers as the real one does when the device is gone.
  const std::string output = DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "X1", "com.x.y");
  // With no path, no aapt call follows; the returned text is adb's error, and formatting it gives
  // the empty-field text below.
  EXPECT_NE(output.find("error:"), std::string::npos) << output;
  EXPECT_EQ(tools_.CallsOf("adb").size(), 1u);
  EXPECT_EQ(FormatApkInfo(ParseBadging(output)),
            "应用名：\n包名：\n软件版本：()\n最低兼容：(Android ?)\n最优支持：(Android ?)\n架构：32位");
}

TEST_F(InstalledBadging, NoSerialOrACancelledRunAsksNoDevice) {
  EXPECT_EQ(DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "", "com.x.y"), "");
  // An empty serial returns empty at once; below, a control cancelled beforehand makes both dump
  // functions return empty without a single tool call, though a pm rule exists.
  core::RunControl cancelled{core::CancelToken(), std::nullopt};
  cancelled.cancel->Cancel();
  tools_.On("adb", {"-s", "X1", "shell", "pm", "path"}).Prints("package:/data/app/x/base.apk\n");
  EXPECT_EQ(DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "X1", "com.x.y", cancelled), "");
  EXPECT_EQ(DumpLocalBadging(core::DefaultRunner(), tools_.ToolDir(), work_.File("a.apk"), cancelled), "");
  EXPECT_TRUE(tools_.Calls().empty());
}

TEST_F(InstalledBadging, CancelEndsAHungDeviceTool) {
  testing::ReadyPipe held(work_.File("held"));
  ASSERT_TRUE(held.ok());
  tools_.On("adb", {"-s", "X1", "shell", "pm", "path"}).Prints("package:/data/app/x/base.apk\n");
  tools_.On("adb", {"-s", "X1", "shell", "/data/local/tmp/aapt"})
      .Prints("package: name='com.x.y'\n")
      .WritesFile(held.path(), "held")
      .Holds();
  const core::RunControl control{core::CancelToken(), std::nullopt};
  std::string output;
  std::thread lookup([&] {
    output = DumpInstalledBadging(core::DefaultRunner(), tools_.ToolDir(), "X1", "com.x.y", control);
  });
  // Wait returns what the held tool wrote, so the cancel is sent only once the second call is
  // running.
  const std::string reached = held.Wait();
  control.cancel->Cancel();
  lookup.join();  // returns only because the cancel reached the held tool
  EXPECT_EQ(reached, "held");
  // What it printed until then is kept.
  EXPECT_EQ(ParseBadging(output).package_name, "com.x.y") << output;
  EXPECT_EQ(tools_.CallsOf("adb").size(), 2u);
}

TEST(InstalledInfoText, SaysWhatCouldNotBeReadInsteadOfBlankFields) {
  const std::string kNoAapt = "设备上没有可运行的 aapt";
  const std::string badging =
      "package: name='com.example.app' versionCode='7' versionName='1.2'\n"
      "sdkVersion:'21'\ntargetSdkVersion:'33'\napplication-label:'Demo'\nnative-code: 'arm64-v8a'\n";
  // The text for an empty dump, which the not-installed case must reproduce.
  const std::string blank = FormatApkInfo(ParseBadging(""));
  const struct {
    const char* name;
    std::string dump;
    bool has_path;
    std::string want_start;
    std::string want_reason;  // the last line's cause; empty when the fields were read or nothing was
  } cases[] = {
      {"read on the device", badging, true, "应用名：Demo\n包名：com.example.app\n软件版本：1.2(7)", ""},
      {"not installed", "", false, blank, ""},
      {"no aapt for the ABI", "/system/bin/sh: /data/local/tmp/aapt: inaccessible or not found\n", true,
       "应用名：（无法读取）\n包名：com.example.app\n软件版本：（无法读取）", kNoAapt},
      {"aapt that cannot run", "/system/bin/sh: /data/local/tmp/aapt: can't execute: Exec format error\n",
       true, "应用名：（无法读取）\n包名：com.example.app\n", kNoAapt},
      // aapt ran: its reason is shown, not a missing aapt.
      {"aapt that cannot read the file",
       "W/ziparchive(4242): Unable to open '/data/app/com.example.app-1/base.apk': Permission denied\n"
       "ERROR: dump failed because no AndroidManifest.xml found\n",
       true, "应用名：（无法读取）\n包名：com.example.app\n",
       "设备上的 aapt 无法读取该应用的安装包：ERROR: dump failed because no AndroidManifest.xml found"},
      {"corrupt manifest", "ERROR: AndroidManifest.xml is corrupt", true, "应用名：（无法读取）\n",
       "无法读取该应用的安装包：ERROR: AndroidManifest.xml is corrupt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = InstalledInfoText("com.example.app", c.dump, c.has_path);
    EXPECT_TRUE(text.starts_with(c.want_start)) << text;
    // The '架构：32位' line appears exactly when has_path is false.
    EXPECT_EQ(text.find("架构：32位") != std::string::npos, !c.has_path) << text;
    // The missing-aapt reason appears only where the shell could not find or execute aapt; when
    // aapt ran, its own ERROR line is shown instead.
    EXPECT_EQ(text.find(kNoAapt) != std::string::npos, c.want_reason == kNoAapt) << text;
    if (!c.want_reason.empty()) {
      EXPECT_NE(text.find(c.want_reason), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace bw::apps
