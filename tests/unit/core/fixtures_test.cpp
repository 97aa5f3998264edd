// The test fixtures themselves: the fake tool folder and the APK builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/command_runner.h"
#include "core/tool_output.h"
#include "core/tools.h"
#include "fixtures/apk_builder.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::testing {
namespace {

using core::Command;
using core::CommandResult;
using core::RunCommand;

// Appends the tool name directly to ToolDir(), so that folder path must end with a separator for
// this to name a file inside it. The empty braces leave working_dir unset.
Command Tool(const FakeToolFolder& tools, const std::string& name, Args args) {
  return Command{tools.ToolDir() + name, std::move(args), {}};
}

// The checks below require the run directory to contain a space, a single quote and CJK
// characters, so any quoting mistake in the runner or the fake tools shows up as a wrongly
// recorded argument.
TEST(FakeToolFolderTest, LivesInATrickyRunDirAndRecordsArgumentsExactly) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  EXPECT_NE(tools.RunDir().find(' '), std::string::npos);
  EXPECT_NE(tools.RunDir().find('\''), std::string::npos);
  EXPECT_NE(tools.RunDir().find("中文"), std::string::npos);

  // Each argument stresses a different quoting hazard: spaces, both quote kinds, an empty word, a
  // newline, a tab, shell substitution syntax, multibyte text and a lone backslash. All must be
  // recorded byte for byte.
  const Args awkward = {"a b",       "it's",     "say \"hi\"", "",  "line1\nline2",
                        "tab\there", "$(x);`y`", "中文😀",      "\\"};
  ASSERT_TRUE(RunCommand(Tool(tools, "adb", awkward)).started());
  ASSERT_TRUE(RunCommand(Tool(tools, "fastboot", {"devices"})).started());
  Command in_folder = Tool(tools, "7z", {});
  // Starting this call in RunDir lets the last call record be checked for its working directory.
  in_folder.working_dir = tools.RunDir();
  ASSERT_TRUE(RunCommand(in_folder).started());

  Args adb_call = {"adb"};
  adb_call.insert(adb_call.end(), awkward.begin(), awkward.end());
  // Calls() holds every call in order with the tool name prepended, while CallsOf keeps only one
  // tool's calls and drops the name.
  EXPECT_EQ(tools.Calls(), (std::vector<Args>{adb_call, {"fastboot", "devices"}, {"7z"}}));
  EXPECT_EQ(tools.CallsOf("adb"), std::vector<Args>{awkward});
  EXPECT_EQ(tools.CallRecords().back().cwd, tools.RunDir());
  tools.ClearCalls();
  EXPECT_TRUE(tools.Calls().empty());
}

TEST(FakeToolFolderTest, AnswersFromRules) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // On matches by argument prefix. Stdout and stderr both land in output, stdout first, and the
  // exit status is returned as given.
  tools.On("adb", {"-s", "X1", "shell"}).Prints("out\n").PrintsToStderr("err\n").Exits(3);
  // OnExactly matches only the whole argument list, so one extra word falls back to the prefix
  // rule above, as the third call below shows.
  tools.OnExactly("adb", {"-s", "X1", "shell", "exact"}).Prints("exact\n");
  tools.On("adb", {"connect"}).Prints("authenticate\n").Times(2);
  tools.On("adb", {"connect"}).Prints("connected to x\n").Times(1);  // newer rule, used first

  CommandResult prefix = RunCommand(Tool(tools, "adb", {"-s", "X1", "shell", "getprop", "a"}));
  EXPECT_EQ(prefix.output, "out\nerr\n");
  EXPECT_EQ(prefix.exit_status, 3);
  EXPECT_EQ(RunCommand(Tool(tools, "adb", {"-s", "X1", "shell", "exact"})).output, "exact\n");
  EXPECT_EQ(RunCommand(Tool(tools, "adb", {"-s", "X1", "shell", "exact", "more"})).output, "out\nerr\n");

  std::vector<std::string> connects;
  // Four calls trace the rule order. The newer one-use rule answers first, then the older rule
  // answers twice, and once both are spent the fourth call falls through to the fake adb's default
  // refusal.
  for (int i = 0; i < 4; ++i) connects.push_back(RunCommand(Tool(tools, "adb", {"connect", "h:1"})).output);
  EXPECT_EQ(connects, (std::vector<std::string>{"connected to x\n", "authenticate\n", "authenticate\n",
                                                "failed to connect to 'h:1': Connection refused\n"}));
}

// Eight threads making four calls each (32 calls) race for a rule limited to seven uses. The
// counts prove that each use is handed out exactly once and that the other 25 calls get the
// default answer.
TEST(FakeToolFolderTest, LimitedRuleAnswersExactlyItsUsesUnderConcurrentCalls) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  constexpr int kUses = 7;
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 4;
  tools.On("adb", {"connect"}).Prints("limited\n").Times(kUses);
  std::atomic<int> limited{0};
  std::atomic<int> other{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCallsEach; ++i) {
        const std::string output = RunCommand(Tool(tools, "adb", {"connect", "h:1"})).output;
        // The output decides which shared atomic counter is incremented.
        ++(output == "limited\n" ? limited : other);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(limited.load(), kUses);
  EXPECT_EQ(other.load(), kThreads * kCallsEach - kUses);
}

TEST(FakeToolFolderTest, AdbReadsAnEmptySerialAsAnyDevice) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // {arg:2} is replaced by the third argument once an empty -s pair is dropped. For -s "" shell
  // getprop ro.serialno it yields ro.serialno.
  tools.On("adb", {"shell", "getprop"}).Prints("any device: {arg:2}\n");
  tools.On("adb", {"-s", "X1", "shell", "getprop"}).Prints("X1\n");
  // An empty serial after -s is dropped before rule matching, even among other options, but only
  // ahead of the command. After 'shell getprop' the words -s and "" are ordinary arguments, as the
  // last case shows.
  const struct {
    const char* name;
    Args args;
    std::string output;
  } cases[] = {
      {"empty serial", {"-s", "", "shell", "getprop", "ro.serialno"}, "any device: ro.serialno\n"},
      {"empty serial among options",
       {"-P", "5037", "-s", "", "reboot"},
       "error: no devices/emulators found\n"},
      {"no serial", {"shell", "getprop", "b"}, "any device: b\n"},
      {"named serial", {"-s", "X1", "shell", "getprop", "c"}, "X1\n"},
      {"empty serial, no rule", {"-s", "", "reboot"}, "error: no devices/emulators found\n"},
      {"empty word after the command", {"shell", "getprop", "-s", ""}, "any device: -s\n"},
  };
  std::vector<Args> sent;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunCommand(Tool(tools, "adb", c.args)).output, c.output);
    sent.push_back(c.args);
  }
  EXPECT_EQ(tools.CallsOf("adb"), sent);  // recorded exactly as given, "-s" "" included
}

TEST(FakeToolFolderTest, SevenZipHandsArchiveWorkToTheInstalledSevenZip) {
  // The test uses the first known 7-Zip path that exists. Without one, the fake 7z has nothing to
  // hand its work to, so the test is skipped.
  const auto real =
      std::find_if(std::begin(fake_tool::kRealSevenZipPaths), std::end(fake_tool::kRealSevenZipPaths),
                   [](const char* path) { return std::filesystem::exists(path); });
  if (real == std::end(fake_tool::kRealSevenZipPaths)) GTEST_SKIP() << "no 7-Zip installed";
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  ASSERT_TRUE(WriteTextFile(tools.RunDir() + "/in/文件 1.txt", "packed"));
  const std::string archive = tools.RunDir() + "/out 包.7z";
  Command add = Tool(tools, "7z", {"a", archive, "文件 1.txt"});
  add.working_dir = tools.RunDir() + "/in";
  const CommandResult added = RunCommand(add);
  ASSERT_EQ(added.exit_status, 0) << added.output;
  // The banner names the program that did the work: the first of the known places that exists.
  const std::string banner = RunCommand(Command{*real, {"i"}, {}}).output;
  // Only the first line of each output is compared. The search starts at 1, so a leading newline
  // is not taken as the end of the banner line.
  EXPECT_EQ(added.output.substr(0, added.output.find('\n', 1)), banner.substr(0, banner.find('\n', 1)));

  const CommandResult extracted =
      RunCommand(Tool(tools, "7z", {"x", archive, "-o" + tools.RunDir() + "/back", "-y"}));
  ASSERT_EQ(extracted.exit_status, 0) << extracted.output;
  EXPECT_EQ(ReadTextFile(tools.RunDir() + "/back/文件 1.txt"), "packed");
}

TEST(FakeToolFolderTest, PrintsDaemonChatterAndWritesFiles) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // WithDaemonStart puts the daemon start lines before the printed text, and ParseAdbDevices must
  // skip them to still find the one device.
  tools.On("adb", {"devices"}).WithDaemonStart().Prints("List of devices attached\nX1\tdevice\n\n");
  // An empty prefix matches any aria2c call. For a call of url, -d and folder, the file is written
  // into the folder and its text names the url.
  tools.On("aria2c", {}).WritesFile("{arg:2}/got.txt", "from {arg:0}").Prints("done\n");

  CommandResult devices = RunCommand(Tool(tools, "adb", {"devices"}));
  EXPECT_EQ(devices.output.rfind("* daemon not running; starting now at tcp:", 0), 0u) << devices.output;
  EXPECT_EQ(core::ParseAdbDevices(devices.output), (std::vector<core::ListedDevice>{{"X1", "device"}}));

  const std::string folder = tools.RunDir() + "/Data/下载";
  EXPECT_EQ(RunCommand(Tool(tools, "aria2c", {"http://127.0.0.1:1/a", "-d", folder})).output, "done\n");
  // The download folder is never created here, so a successful read shows that the fake wrote it,
  // missing folders included.
  EXPECT_EQ(ReadTextFile(folder + "/got.txt"), "from http://127.0.0.1:1/a");
}

TEST(FakeToolFolderTest, DefaultsAnswerLikeTheRealToolsWithoutADevice) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  struct Case {
    std::string tool;
    Args args;
    std::string output;
  };
  // With no rules, each fake answers as the real tool does with nothing attached. For example,
  // connect fills in port 5555, an empty port is a parse error, and fastboot devices prints
  // nothing.
  const std::vector<Case> cases = {
      {"adb", {"devices"}, "List of devices attached\n\n"},
      {"adb", {"-s", "nosuch", "shell", "getprop", "ro.product.model"}, "error: device 'nosuch' not found\n"},
      {"adb", {"shell", "du", "-sk", "/data/local/tmp/temp.apk"}, "error: no devices/emulators found\n"},
      {"adb", {"connect", "127.0.0.1"}, "failed to connect to '127.0.0.1:5555': Connection refused\n"},
      {"adb", {"connect", "127.0.0.1:"}, "bad port number '' in '127.0.0.1:'\n"},
      {"adb", {"pair", "127.0.0.1:1", "123456"}, "adb: unknown command pair\n"},
      {"adb",
       {"-s", "nosuch", "push", "/etc/hostname", "/data/local/tmp"},
       "adb: error: failed to get feature set: device 'nosuch' not found\n"},
      {"fastboot", {"devices"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RunCommand(Tool(tools, c.tool, c.args)).output, c.output) << c.args[0];

  // Version banners and usage texts are the real tools' own, where those are installed here.
  const std::vector<Case> banners = {
      {"adb", {"version"}, ""}, {"fastboot", {"--version"}, ""}, {"aapt", {"version"}, ""},
      {"aapt", {}, ""},         {"aria2c", {"-v"}, ""},          {"aria2c", {}, ""},
  };
  // A banner is compared only when the real tool exists under /usr/bin, and the expected text is
  // taken from that tool at run time.
  for (const Case& c : banners) {
    const std::string real = c.tool == "fastboot" ? "/usr/bin/fastboot" : "/usr/bin/" + c.tool;
    if (!std::filesystem::exists(real)) continue;
    std::string expected = RunCommand(Command{real, c.args, {}}).output;
    std::string got = RunCommand(Tool(tools, c.tool, c.args)).output;
    if (c.tool == "aria2c" && !c.args.empty()) {  // its last lines name the running kernel
      expected = expected.substr(0, expected.find("System:"));
      got = got.substr(0, got.find("System:"));
    }
    EXPECT_EQ(got, expected) << c.tool;
  }
  if (std::filesystem::exists("/usr/bin/7z")) {
    std::string real = RunCommand(Command{"/usr/bin/7z", {}, {}}).output;
    std::string fake = RunCommand(Tool(tools, "7z", {})).output;
    EXPECT_EQ(fake.substr(0, fake.find("p7zip")), real.substr(0, real.find("p7zip")));  // then a CPU line
  }
}

TEST(FakeToolFolderTest, StreamsChunksAndStaysUntilStopped) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // The rule prints one chunk, pauses, then prints a second one. Holds then keeps the fake
  // running, so only the callback can end the call.
  tools.On("adb", {"track-devices"}).Prints("0000").Sleeps(50).Prints("0015X1\tdevice\n").Holds();
  std::string seen;
  CommandResult result =
      core::RunCommandStreaming(Tool(tools, "adb", {"track-devices"}), [&](std::string_view chunk) {
        seen += chunk;
        return seen.find("X1") != std::string::npos;  // stop once the device is announced
      });
  // kStopped records that the callback, not the process, ended the run; seen holds both chunks
  // joined with nothing between them.
  EXPECT_EQ(result.end, core::RunEnd::kStopped);
  EXPECT_EQ(seen, "00000015X1\tdevice\n");
}

TEST(FakeToolFolderTest, ReleaseEndsHeldCalls) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // Holds keeps this call alive until Release, while HoldsUntil below waits instead for the gate
  // file to exist.
  tools.On("fastboot", {"-s", "FB1", "getvar"}).PrintsToStderr("< waiting for FB1 >\n").Holds();
  const std::string gate = tools.RunDir() + "/gate";
  tools.On("adb", {"nodaemon"}).HoldsUntil(gate);
  tools.On("adb", {"version"}).WritesFile(gate, "");  // the second call opens the first one's gate

  std::string held_output;
  std::thread held([&] {
    held_output = RunCommand(Tool(tools, "fastboot", {"-s", "FB1", "getvar", "x"})).output;
  });
  std::thread gated([&] { RunCommand(Tool(tools, "adb", {"nodaemon", "server"})); });
  RunCommand(Tool(tools, "adb", {"version"}));
  gated.join();  // returns only because the gate file now exists
  // The fastboot call is freed only here, and the stderr text it printed before holding is still
  // returned.
  tools.Release();
  held.join();
  EXPECT_EQ(held_output, "< waiting for FB1 >\n");
}

TEST(FakeToolFolderTest, AMissingToolCannotStart) {
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // Once the tool file is removed, RunTool reports that the tool did not start and gives an error
  // message rather than an exit status.
  tools.RemoveTool("scrcpy");
  core::ToolOutput output = core::RunTool(Tool(tools, "scrcpy", {"-v"}));
  EXPECT_FALSE(output.started);
  EXPECT_FALSE(output.error.empty());
}

// The apk tests need the installed aapt and the framework resource file named by BW_FRAMEWORK_RES;
// otherwise they skip.
bool AaptInstalled() {
  return std::filesystem::exists("/usr/bin/aapt") && std::filesystem::exists(BW_FRAMEWORK_RES);
}

TEST(ApkBuilderTest, BadgingShowsWhatWasBuilt) {
  if (!AaptInstalled()) GTEST_SKIP() << "aapt or the framework resources are not installed";
  FakeToolFolder tools;  // the fake aapt hands dumps to the real one, so the tricky path is exercised too
  ASSERT_TRUE(tools.ok());
  ApkSpec recipe;
  recipe.package = "com.example.labels";
  // The label mixes CJK, an emoji, both quote kinds, a backslash and '@', to check how each
  // survives the build and how aapt escapes it in the dump.
  recipe.label = "测试应用 😀 it's \"q\" \\ @";
  recipe.version_name = "1.2.3";
  recipe.version_code = 123;
  recipe.min_sdk = 21;
  recipe.target_sdk = 33;
  recipe.abis = {"arm64-v8a", "armeabi-v7a"};
  const std::string apk = tools.RunDir() + "/我的 'app'.apk";
  std::string error;
  ASSERT_TRUE(BuildApk(recipe, apk, &error)) << error;

  core::ToolOutput dump = core::RunTool(Command{tools.ToolDir() + "aapt", {"dump", "badging", apk}, {}});
  ASSERT_TRUE(dump.started);
  EXPECT_FALSE(core::BadgingFailed(dump.text));
  for (const std::string& line : {
           std::string("package: name='com.example.labels' versionCode='123' versionName='1.2.3'"),
           std::string("sdkVersion:'21'\n"),
           std::string("targetSdkVersion:'33'\n"),
           // aapt prints a double quote as \" and a backslash as \\ (a single quote stays as it is).
           std::string("application-label:'测试应用 😀 it's \\\"q\\\" \\\\ @'\n"),
           std::string("native-code: 'arm64-v8a' 'armeabi-v7a'\n"),
       }) {
    // Each expected line only has to appear somewhere in the dump. The first one has no newline
    // because more attributes follow on the same line.
    EXPECT_NE(dump.text.find(line), std::string::npos) << line << "\n--- in ---\n" << dump.text;
  }
}

TEST(ApkBuilderTest, PureJavaPackageHasNoNativeCode) {
  if (!AaptInstalled()) GTEST_SKIP() << "aapt or the framework resources are not installed";
  TempDir dir;
  std::string error;
  // A default ApkSpec builds a package labelled Demo with no abis, so its badging has no
  // native-code line.
  ASSERT_TRUE(BuildApk(ApkSpec{}, dir.File("plain.apk"), &error)) << error;
  core::ToolOutput dump = core::RunTool(Command{"aapt", {"dump", "badging", dir.File("plain.apk")}, {}});
  EXPECT_NE(dump.text.find("application-label:'Demo'\n"), std::string::npos) << dump.text;
  EXPECT_EQ(dump.text.find("native-code"), std::string::npos) << dump.text;
}

TEST(ApkBuilderTest, LanguageSplitIsASplitWithoutLabel) {
  if (!AaptInstalled()) GTEST_SKIP() << "aapt or the framework resources are not installed";
  TempDir dir;
  ApkSpec recipe;
  recipe.split_languages = {"zh"};
  const std::string apk = dir.File("base.apk");
  std::string error;
  ASSERT_TRUE(BuildApk(recipe, apk, &error)) << error;
  // SplitApkPath names the split file built beside the base apk for a language. Its badging
  // carries the base package name and split='config.zh' but no label.
  core::ToolOutput split = core::RunTool(Command{"aapt", {"dump", "badging", SplitApkPath(apk, "zh")}, {}});
  EXPECT_NE(split.text.find("package: name='com.example.demo'"), std::string::npos) << split.text;
  EXPECT_NE(split.text.find("split='config.zh'"), std::string::npos) << split.text;
  EXPECT_EQ(split.text.find("application-label:"), std::string::npos) << split.text;
}

TEST(ApkBuilderTest, NotAnApkFailsTheDump) {
  if (!AaptInstalled()) GTEST_SKIP() << "aapt or the framework resources are not installed";
  FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  const std::string fake = tools.RunDir() + "/fake.apk";
  // BadgingFailed must be true both for a file that is not an apk and for a path that does not
  // exist.
  ASSERT_TRUE(BuildNotAnApk(fake));
  EXPECT_TRUE(core::BadgingFailed(core::RunTool(core::AaptDumpBadging(tools.ToolDir(), fake)).text));
  EXPECT_TRUE(
      core::BadgingFailed(core::RunTool(core::AaptDumpBadging(tools.ToolDir(), fake + ".missing")).text));
}

}  // namespace
}  // namespace bw::testing
