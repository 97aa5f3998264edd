/*
 * Runs RunCli in-process against a FakeToolFolder whose scripted adb and fastboot are started by a
 * real ProcessCommandRunner, then checks the exit status, standard output and error text, and the
 * calls the fake tools recorded. Each test adds rules with On(...), and the tests rely on a later
 * rule taking over from an earlier one that matches the same call, as the screenshot and fastboot
 * tests do. Many checks assert that a refused or failed command made no device call, or no tool
 * call at all. JSON output is read back with net::JsonDocument by path.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/json_writer.h"
#include "core/command_runner.h"
#include "core/files.h"
#include "fixtures/apk_builder.h"
#include "fixtures/tool_folder.h"
#include "net/json_document.h"

namespace bw::cli {
namespace {

using testing::Args;
using testing::FakeToolFolder;

// Two ready devices, so no device is chosen without a serial; one device, so it is chosen.
constexpr const char* kTwoDevices = "List of devices attached\nA1\tdevice\nB2\tdevice\n\n";
constexpr const char* kOneDevice = "List of devices attached\nA1\tdevice\n\n";

// Each piece is built with an explicit length so the embedded zero bytes stay in the string.
std::string SmallPng() {
  // Signature, IHDR, IEND with their real CRCs: a complete PNG as screencap prints it.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         std::string(
             "\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89", 25) +
         std::string("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
}

// Fixture shared by the TEST_F cases: one fake tool folder and the runner that executes its tools,
// fresh for each test.
class CliTest : public ::testing::Test {
 protected:
  // Without a rule the fake adb answers as if no device were attached; these two devices are listed and
  // answer quietly.
  CliTest() {
    tools.On("adb", {"devices"}).Prints(kTwoDevices);
    tools.On("adb", {"-s", "A1"}).Prints("");
    tools.On("adb", {"-s", "B2"}).Prints("");
  }
  // android_serial is handed to the context as the ANDROID_SERIAL value would be; verify_device is
  // set to false for every run here.
  CliResult Run(const Args& args, std::optional<std::string> android_serial = std::nullopt) {
    CliContext context;
    context.android_serial = std::move(android_serial);
    // The real process runner is used, so each adb call really starts the fake tool and gets
    // recorded.
    context.runner = &runner;
    context.tool_dir = tools.ToolDir();
    context.run_dir = tools.RunDir();
    context.verify_device = false;
    return RunCli(args, context);
  }
  // Every adb call that named a device, with the serial it named.
  std::vector<std::string> SerialsNamed() const {
    std::vector<std::string> serials;
    for (const Args& call : tools.CallsOf("adb")) {
      for (size_t i = 0; i + 1 < call.size(); ++i) {
        if (call[i] == "-s") serials.push_back(call[i + 1]);
      }
      if (!call.empty() && call.back() == "-s") serials.push_back("<missing>");
    }
    return serials;
  }
  // The adb calls that went to a device (the listing left out).
  std::vector<Args> DeviceCalls() const {
    std::vector<Args> calls = tools.CallsOf("adb");
    // Every exact {"devices"} call is dropped, so an empty result proves no call reached a device;
    // fastboot calls never appear here.
    std::erase(calls, Args{"devices"});
    return calls;
  }

  FakeToolFolder tools;
  core::ProcessCommandRunner runner;
};

TEST_F(CliTest, DevicesListsEveryEntryAsJson) {
  // Replaces the fixture's listing: one ready device and one unauthorized, plus a fastboot device
  // after them.
  tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\nC3\tunauthorized\n\n");
  tools.On("adb", {"-s", "A1", "shell"}).Prints("Pixel 7\n");
  tools.On("fastboot", {"devices"}).Prints("F9\tfastboot\n");
  const CliResult result = Run({"devices"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  net::JsonDocument doc;
  ASSERT_TRUE(doc.Parse(result.out)) << result.out;
  // Fastboot entries are appended after the adb entries, giving three.
  ASSERT_EQ(doc.GetCount("devices"), 3);
  EXPECT_EQ(doc.GetText("devices[0].serial"), "A1");
  EXPECT_EQ(doc.GetText("devices[0].state"), "device");
  EXPECT_EQ(doc.GetText("devices[0].mode"), "adb");
  EXPECT_EQ(doc.GetText("devices[1].serial"), "C3");
  EXPECT_EQ(doc.GetText("devices[1].state"), "unauthorized");
  EXPECT_EQ(doc.GetText("devices[1].kind"), "unauthorized");
  EXPECT_EQ(doc.GetText("devices[2].serial"), "F9");
  EXPECT_EQ(doc.GetText("devices[2].mode"), "fastboot");

  // Plain fields, never the devices page's decorated text.
  EXPECT_EQ(doc.GetText("devices[0].text"), "A1\tdevice\tadb\tphone\tPixel 7");
  EXPECT_EQ(doc.GetText("devices[1].text"), "C3\tunauthorized\tadb\tunauthorized\t");
  EXPECT_EQ(doc.GetText("devices[2].text"), "F9\tfastboot\tfastboot\tfastboot\t");

  // With --text each entry's text field is printed on its own line instead of JSON.
  const CliResult text = Run({"--text", "devices"});
  EXPECT_EQ(text.status, kExitOk);
  EXPECT_EQ(text.out,
            "A1\tdevice\tadb\tphone\tPixel 7\nC3\tunauthorized\tadb\tunauthorized\t\n"
            "F9\tfastboot\tfastboot\tfastboot\t\n");
}

// A script must tell a broken adb from "nothing attached": adb's own words and status 1, never an empty
// list or "no device".
TEST_F(CliTest, AnAdbThatGivesNoListFailsWithItsOwnWords) {
  struct Case {
    const char* name;
    const char* stderr_text;
    int exit_code;
    const char* words;
  };
  const Case cases[] = {
      {"server will not start",
       "* daemon not running; starting now at tcp:5037\nADB server didn't ACK\n* failed to start daemon\n"
       "adb: cannot connect to daemon at tcp:5037: Connection refused\n",
       1, "adb: cannot connect to daemon at tcp:5037: Connection refused"},
      {"server breaks the protocol",
       "error: protocol fault (couldn't read status): Connection reset by peer\n", 1,
       "error: protocol fault (couldn't read status)"},
      {"no list though it exited with 0", "error: closed\n", 0, "error: closed"},
      {"silent", "", 1, "printed no device list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case makes the listing fail in its own way; the last case prints nothing at all and
    // exits 1.
    tools.On("adb", {"devices"}).PrintsToStderr(c.stderr_text).Exits(c.exit_code);
    // Both output forms and two device commands must all stop at the failed listing.
    for (const Args& args : std::vector<Args>{{"devices"}, {"--text", "devices"}, {"key", "3"}, {"info"}}) {
      SCOPED_TRACE(args.back());
      const CliResult result = Run(args);
      EXPECT_EQ(result.status, kExitFailed);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("adb gave no device list: "), std::string::npos) << result.err;
      // The message carries adb's own line for each case, or "printed no device list" when adb
      // said nothing.
      EXPECT_NE(result.err.find(c.words), std::string::npos) << result.err;
    }
    // No command got past the listing to a device.
    EXPECT_EQ(DeviceCalls(), std::vector<Args>{});
  }
  // Nothing attached is an answer.
  tools.On("adb", {"devices"}).Prints("List of devices attached\n\n");
  const CliResult none = Run({"devices"});
  EXPECT_EQ(none.status, kExitOk) << none.err;
  // A header with no entries is a valid empty list and exit 0.
  EXPECT_EQ(none.out, "{\"devices\":[]}\n");
}

TEST_F(CliTest, HelpAndVersionAnswerWithoutRunningAnything) {
  struct Case {
    Args args;
    int status;
    const char* out;  // part of standard output ("" for none)
  };
  const Case cases[] = {
      {{"--version"}, kExitOk, "bridgewick-cli V"},
      {{"key", "--version"}, kExitOk, "bridgewick-cli V"},
      {{"--help"}, kExitOk, "  fastboot-size [-s S]"},
      {{"help"}, kExitOk, "Exit status:"},
      {{"help", "key"}, kExitOk, "usage: bridgewick-cli [--text] key [-s S] CODE\n"},
      {{"key", "--help"}, kExitOk, "usage: bridgewick-cli [--text] key [-s S] CODE\n"},
      {{"-h", "install"}, kExitOk, "usage: bridgewick-cli [--text] install [-s S] [-g] [-r] [-d] FILE\n"},
      {{"reboot", "-s", "A1", "recovery", "--help"}, kExitOk, "TARGET"},
      {{"help", "fastboot-size"}, kExitOk, "fastboot mode"},
      {{"help", "nonsense"}, kExitUsage, ""},
      {{"nonsense", "--help"}, kExitUsage, ""},
      {{"help", "key", "text"}, kExitUsage, ""},
      {{}, kExitUsage, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.front() + " " + c.args.back());
    // Every case here, the usage errors included, must be answered before any tool is set up.
    const std::optional<CliResult> early = AnswerWithoutTools(c.args);
    ASSERT_TRUE(early.has_value());
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(early->status, c.status);
    // The early answer and the full run must print the same standard output.
    EXPECT_EQ(early->out, result.out);
    if (*c.out) {
      EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err, "");
    }
  }
  // A command's usage is its own, not the overview.
  EXPECT_EQ(Run({"help", "key"}).out.find("devices"), std::string::npos);
  // A real command gets no early answer; after "--" the "--help" is the text to send, not a
  // request for help.
  EXPECT_FALSE(AnswerWithoutTools({"key", "3"}).has_value());
  EXPECT_FALSE(AnswerWithoutTools({"text", "--", "--help"}).has_value());
  // None of the help, version or usage cases started a tool.
  EXPECT_EQ(tools.Calls(), std::vector<Args>{});
}

TEST_F(CliTest, AndroidSerialChoosesTheDeviceWhenNoSerialIsGiven) {
  tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\nB2\tdevice\nC3\toffline\n\n");
  struct Case {
    const char* name;
    Args args;
    std::optional<std::string> environment;
    int status;
    const char* serial;   // the device the key went to, when it went
    const char* message;  // part of standard error otherwise
  };
  const Case cases[] = {
      {"from the environment", {"key", "3"}, "B2", kExitOk, "B2", ""},
      {"-s wins", {"key", "-s", "A1", "3"}, "B2", kExitOk, "A1", ""},
      {"empty is none", {"key", "3"}, "", kExitNoDevice, "", "several devices are attached"},
      {"not attached",
       {"key", "3"},
       "Z9",
       kExitNoDevice,
       "",
       "device Z9 (from ANDROID_SERIAL) is not attached"},
      {"not ready", {"key", "3"}, "C3", kExitNoDevice, "", "C3 (from ANDROID_SERIAL) is offline"},
      {"no serial", {"key", "3"}, "A1 B2", kExitUsage, "", "ANDROID_SERIAL must be one device serial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools.ClearCalls();
    const CliResult result = Run(c.args, c.environment);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.status == kExitOk) {
      // A success makes exactly one device call, the key event to the expected serial.
      EXPECT_EQ(DeviceCalls(), (std::vector<Args>{{"-s", c.serial, "shell", "input", "keyevent", "3"}}));
    } else {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      EXPECT_EQ(DeviceCalls(), std::vector<Args>{});
    }
  }
  // The listing of every device takes no device, wherever ANDROID_SERIAL points.
  const CliResult devices = Run({"devices"}, "Z9");
  EXPECT_EQ(devices.status, kExitOk) << devices.err;
  // fastboot too: a device it does not list fails at once, without waiting on fastboot.
  tools.On("fastboot", {"devices"}).Prints("F9\tfastboot\n");
  tools.ClearCalls();
  const CliResult fastboot = Run({"fastboot-size"}, "X");
  EXPECT_EQ(fastboot.status, kExitNoDevice);
  EXPECT_NE(fastboot.err.find("device X (from ANDROID_SERIAL) is not attached in fastboot mode"),
            std::string::npos)
      << fastboot.err;
  // Only fastboot's listing ran; the unlisted serial failed without a getvar call.
  EXPECT_EQ(tools.CallsOf("fastboot"), std::vector<Args>{{"devices"}});
}

// Without -s and without ANDROID_SERIAL, the one ready device is used; any other count fails
// before a device call.
TEST_F(CliTest, WithoutSerialTheOneReadyDeviceIsUsedAndOtherwiseNothingRuns) {
  struct Case {
    const char* name;
    const char* listing;
    int status;
    const char* message;  // part of the error text, or the note on standard error ("" for none)
  };
  const Case cases[] = {
      {"one device", kOneDevice, kExitOk, ""},
      {"one ready, one offline", "List of devices attached\nB2\toffline\nA1\tdevice\n\n", kExitOk,
       "bridgewick-cli: using A1, the only device ready (B2 is offline)\n"},
      {"none", "List of devices attached\n\n", kExitNoDevice, "no device is attached"},
      {"several", kTwoDevices, kExitNoDevice, "several devices are attached (A1, B2)"},
      {"several and one offline", "List of devices attached\nA1\tdevice\nC3\toffline\nB2\tdevice\n\n",
       kExitNoDevice, "several devices are attached (A1, C3, B2)"},
      {"not authorised", "List of devices attached\nA1\tunauthorized\n\n", kExitNoDevice,
       "device A1 is unauthorized, not ready"},
      {"none ready", "List of devices attached\nA1\tunauthorized\nB2\toffline\n\n", kExitNoDevice,
       "no device is ready (A1 is unauthorized, B2 is offline)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools.ClearCalls();
    tools.On("adb", {"devices"}).Prints(c.listing);
    const CliResult result = Run({"key", "3"});
    EXPECT_EQ(result.status, c.status);
    if (c.status == kExitOk) {
      EXPECT_EQ(DeviceCalls(), (std::vector<Args>{{"-s", "A1", "shell", "input", "keyevent", "3"}}));
      EXPECT_EQ(result.err, c.message);
    } else {
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      EXPECT_EQ(result.out, "");
      // The listing is the only adb call made.
      EXPECT_EQ(tools.CallsOf("adb"), (std::vector<Args>{{"devices"}}));  // nothing reached a device
    }
  }
}

TEST_F(CliTest, AGivenSerialIsUsedWhenListedReadyAndAnEmptyOneNeverReachesAdb) {
  tools.On("adb", {"devices"}).Prints("List of devices attached\nA1\tdevice\nB2\tdevice\nC3\toffline\n\n");
  CliResult result = Run({"key", "-s", "B2", "4"});
  EXPECT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(tools.CallsOf("adb"),
            (std::vector<Args>{{"devices"}, {"-s", "B2", "shell", "input", "keyevent", "4"}}));

  // A serial that is not listed, or not ready, is "no device to work on", and nothing reaches a device.
  const struct {
    const char* serial;
    const char* message;
  } absent[] = {{"Z9", "device Z9 is not attached"}, {"C3", "device C3 is offline, not ready"}};
  for (const auto& c : absent) {
    SCOPED_TRACE(c.serial);
    tools.ClearCalls();
    result = Run({"key", "-s", c.serial, "4"});
    EXPECT_EQ(result.status, kExitNoDevice);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(DeviceCalls(), std::vector<Args>{});
  }

  tools.ClearCalls();
  // An empty serial, a blank one and a trailing -s with no value are usage errors.
  const std::vector<Args> refused = {
      {"key", "-s", "", "4"},           {"text", "-s", "", "hi"},
      {"reboot", "-s", "", "recovery"}, {"screenshot", "-s", "", "x.png"},
      {"key", "-s", " ", "4"},          {"key", "4", "-s"},
      {"fastboot-size", "-s", ""},
  };
  for (const Args& args : refused) {
    SCOPED_TRACE(args.front() + " " + std::to_string(args.size()));
    result = Run(args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err, "");
    EXPECT_EQ(result.out, "");
  }
  // Usage errors stop even the device listing.
  EXPECT_EQ(tools.Calls(), std::vector<Args>{});
}

TEST_F(CliTest, CommandsSendWhatThePagesSend) {
  struct Case {
    Args args;
    Args adb_call;
    const char* json;
  };
  // Text is wrapped in single quotes with each space written as %s, and reboot system sends a
  // plain "reboot" while poweroff sends "-p".
  const Case cases[] = {
      {{"key", "-s", "A1", "111"},
       {"-s", "A1", "shell", "input", "keyevent", "111"},
       R"({"serial":"A1","key":111,"sent":true})"},
      {{"text", "-s", "A1", "a b;$(x)&%"},
       {"-s", "A1", "shell", "input", "text", "'a%sb;$(x)&%'"},
       R"({"serial":"A1","text":"a b;$(x)&%","sent":true})"},
      {{"reboot", "-s", "A1", "recovery"},
       {"-s", "A1", "reboot", "recovery"},
       R"({"serial":"A1","target":"recovery","sent":true})"},
      {{"reboot", "-s", "A1", "system"},
       {"-s", "A1", "reboot"},
       R"({"serial":"A1","target":"system","sent":true})"},
      {{"reboot", "-s", "A1", "poweroff"},
       {"-s", "A1", "reboot", "-p"},
       R"({"serial":"A1","target":"poweroff","sent":true})"},
      {{"-s", "A1", "--", "text", "-x"},  // "--" lets a text begin with "-"
       {"-s", "A1", "shell", "input", "text", "-x"},
       R"({"serial":"A1","text":"-x","sent":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    tools.ClearCalls();
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    // Each success prints one JSON line with the serial and what was sent.
    EXPECT_EQ(result.out, std::string(c.json) + "\n");
    EXPECT_EQ(DeviceCalls(), std::vector<Args>{c.adb_call});
  }
}

TEST_F(CliTest, WrongInputIsRefusedBeforeAnythingRuns) {
  // Key codes must be non-negative numbers and exactly one; reboot takes only named targets; text
  // must not be empty, contain "%s" or, in this case, Chinese characters; devices takes no -s.
  const std::vector<Args> refused = {
      {},
      {"nonsense"},
      {"key", "-s", "A1", "home"},
      {"key", "-s", "A1", "-1"},
      {"key", "-s", "A1"},
      {"key", "-s", "A1", "3", "4"},
      {"reboot", "-s", "A1", "-p"},
      {"reboot", "-s", "A1", "sideways"},
      {"text", "-s", "A1", "中文"},
      {"text", "-s", "A1", "50%s"},
      {"text", "-s", "A1", ""},
      {"devices", "-s", "A1"},
      {"devices", "--bogus"},
  };
  for (const Args& args : refused) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args.front() + " " + args.back());
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_NE(result.err, "");
    EXPECT_EQ(result.out, "");
  }
  // Refused input runs no tool at all, not even the listing.
  EXPECT_EQ(tools.Calls(), std::vector<Args>{});
  const CliResult help = Run({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  // Scripts read the statuses there: each one the program gives is named.
  for (int status : {kExitOk, kExitFailed, kExitUsage, kExitNoDevice})
    EXPECT_NE(help.out.find("\n  " + std::to_string(status) + "  "), std::string::npos) << status;
}

TEST_F(CliTest, ToolFailuresGiveNonZeroWithTheToolsText) {
  tools.On("adb", {"-s", "A1", "shell", "input", "keyevent"})
      .PrintsToStderr("error: device 'A1' not found\n")
      .Exits(1);
  // This rule prints an error on standard output and exits normally, yet the test still expects a
  // failure carrying that text.
  tools.On("adb", {"-s", "A1", "shell", "input", "text"})
      .Prints("Exception occurred while executing 'text'\n");
  tools.On("adb", {"-s", "A1", "reboot"}).PrintsToStderr("error: closed\n").Exits(1);
  struct Case {
    Args args;
    const char* message;
  };
  const Case cases[] = {
      {{"key", "-s", "A1", "3"}, "device 'A1' not found"},
      {{"text", "-s", "A1", "hello"}, "Exception occurred"},
      {{"reboot", "-s", "A1", "bootloader"}, "error: closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // A missing adb is named as such, not taken for "no device".
  tools.RemoveTool("adb");
  for (const Args& args : std::vector<Args>{{"key", "-s", "A1", "3"}, {"key", "3"}, {"devices"}}) {
    const CliResult missing = Run(args);
    EXPECT_EQ(missing.status, kExitFailed);
    EXPECT_NE(missing.err.find("adb is not in the tool folder"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");
  }
}

// A tool that fails without a word still leaves a reason in the message.
TEST_F(CliTest, ASilentFailureStillSaysWhy) {
  tools.On("adb", {"devices"}).Prints(kOneDevice);
  // Every call to A1 exits 1 and prints nothing, so any reason must come from the CLI itself.
  tools.On("adb", {"-s", "A1"}).Exits(1);
  for (const Args& args : std::vector<Args>{{"key", "3"},
                                            {"reboot", "recovery"},
                                            {"screenshot", tools.RunDir() + "/x.png"},
                                            {"info"},
                                            {"apps", "--system"}}) {
    SCOPED_TRACE(args.front());
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, kExitFailed);
    ASSERT_GT(result.err.size(), 4u);
    // The error text must not end in a colon with nothing after it, which would be an empty
    // reason.
    EXPECT_NE(result.err.substr(result.err.size() - 3), ": \n") << result.err;
    EXPECT_NE(result.err.substr(result.err.size() - 2), ":\n") << result.err;
  }
}

TEST_F(CliTest, ScreenshotWritesThePictureToTheNamedFile) {
  tools.On("adb", {"devices"}).Prints(kOneDevice);
  // The saved file must equal the picture alone, with WithDaemonStart set on this rule.
  tools.On("adb", {"-s", "A1", "exec-out", "screencap", "-p"}).WithDaemonStart().Prints(SmallPng());
  const std::string target = tools.RunDir() + "/shot 1.png";
  const CliResult result = Run({"screenshot", target});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  std::string bytes;
  ASSERT_TRUE(core::ReadFileBytes(target, &bytes));
  EXPECT_EQ(bytes, SmallPng());
  net::JsonDocument doc;
  ASSERT_TRUE(doc.Parse(result.out));
  EXPECT_EQ(doc.GetText("file"), target);
  // road names how the picture was fetched; here it is exec-out.
  EXPECT_EQ(doc.GetText("road"), "exec-out");
  EXPECT_EQ(doc.GetText("bytes"), std::to_string(SmallPng().size()));

  // A device that gives no picture leaves the file as it was and says so.
  tools.On("adb", {"-s", "A1", "exec-out"}).PrintsToStderr("error: device offline\n").Exits(1);
  const CliResult failed = Run({"screenshot", "-s", "A1", target});
  EXPECT_EQ(failed.status, kExitFailed);
  EXPECT_NE(failed.err.find("device offline"), std::string::npos) << failed.err;
  ASSERT_TRUE(core::ReadFileBytes(target, &bytes));
  // The failed run left the earlier picture in place.
  EXPECT_EQ(bytes, SmallPng());
}

TEST_F(CliTest, FastbootSizeReadsTheAnswerOfTheOneFastbootDevice) {
  tools.On("fastboot", {"devices"}).Prints("F9\tfastboot\n");
  tools.On("fastboot", {"-s", "F9", "getvar", "partition-size:userdata"})
      .PrintsToStderr("partition-size:userdata: 0x1bc2ffb000\nFinished. Total time: 0.001s\n");
  CliResult result = Run({"fastboot-size"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  EXPECT_EQ(result.out, R"({"serial":"F9","userdata_gb":119.235653632,"userdata_text":"119.235653632"})"
                        "\n");
  EXPECT_EQ(Run({"--text", "fastboot-size", "-s", "F9"}).out, "119.235653632 GB\n");

  // Nothing listed: neither the one device nor the one named is there, and fastboot is not asked to wait.
  tools.On("fastboot", {"devices"}).Prints("");
  for (const Args& args : std::vector<Args>{{"fastboot-size"}, {"fastboot-size", "-s", "F9"}}) {
    tools.ClearCalls();
    result = Run(args);
    EXPECT_EQ(result.status, kExitNoDevice);
    EXPECT_NE(result.err.find("fastboot mode"), std::string::npos) << result.err;
    EXPECT_EQ(tools.CallsOf("fastboot"), std::vector<Args>{{"devices"}});
  }
  tools.On("fastboot", {"devices"}).Prints("F9\tfastboot\n");

  // A FAILED line from getvar, even without a non-zero exit, must give kExitFailed.
  tools.On("fastboot", {"-s", "F9", "getvar"}).PrintsToStderr("getvar:partition-size:userdata FAILED\n");
  result = Run({"fastboot-size", "-s", "F9"});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_NE(result.err.find("FAILED"), std::string::npos);
}

TEST(JsonString, EscapesWhatJsonNeedsAndReplacesBrokenUtf8) {
  EXPECT_EQ(JsonString("a\"b\\c\n\t\x01"), R"("a\"b\\c\n\t\u0001")");
  EXPECT_EQ(JsonString("中文"), "\"中文\"");
  // Each invalid byte becomes U+FFFD (EF BF BD), and valid multibyte text passes through
  // unchanged.
  EXPECT_EQ(JsonString("x\xff"
                       "y"),
            "\"x\xEF\xBF\xBDy\"");
  EXPECT_EQ(JsonString("\xe4\xb8"), "\"\xEF\xBF\xBD\"");  // a cut-off sequence is one bad character
  JsonWriter json;
  // The writer puts in the commas between values and between keys by itself.
  json.BeginObject()
      .Key("a")
      .BeginArray()
      .Integer(1)
      .Boolean(false)
      .Null()
      .EndArray()
      .Key("b")
      .Number(0.5)
      .EndObject();
  EXPECT_EQ(json.text(), R"({"a":[1,false,null],"b":0.5})");
}

}  // namespace
}  // namespace bw::cli

namespace bw::cli {
namespace {

TEST_F(CliTest, InstallCallsTheInstallRoutineWithTheChosenOptions) {
  testing::TempDir work;
  const std::string apk = work.File("demo app.apk");
  std::string error;
  // An APK is built with default fields; the name has a space, so paths with spaces are covered.
  ASSERT_TRUE(testing::BuildApk(testing::ApkSpec{}, apk, &error)) << error;
  tools.On("adb", {"-s", "A1", "push"}).Prints("temp.apk: 1 file pushed, 0 skipped.\n");
  tools.On("adb", {"-s", "A1", "shell", "pm", "install"}).Prints("Success\n");
  tools.On("adb", {"-s", "A1", "shell", "getprop", "ro.product.name"}).Prints("raven\n");

  CliResult result = Run({"install", "-s", "A1", "-g", "-d", apk});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  net::JsonDocument doc;
  ASSERT_TRUE(doc.Parse(result.out)) << result.out;
  EXPECT_EQ(doc.GetText("result"), "installed");
  EXPECT_EQ(doc.GetText("package"), "com.example.demo");
  EXPECT_EQ(doc.GetText("watch_mode"), "false");
  const std::vector<Args> adb = tools.CallsOf("adb");
  // The options reach the package manager, which installs the run's own pushed file.
  const auto push = std::find_if(adb.begin(), adb.end(),
                                 [](const Args& call) { return call.size() == 5 && call[2] == "push"; });
  ASSERT_NE(push, adb.end());
  // pm install gets -g and -d in the order given, followed by the pushed device path.
  EXPECT_NE(
      std::find(adb.begin(), adb.end(), Args{"-s", "A1", "shell", "pm", "install", "-g", "-d", push->at(4)}),
      adb.end());

  // The package manager's refusal: non-zero with its text.
  tools.On("adb", {"-s", "A1", "shell", "pm", "install"})
      .Prints("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\n");
  result = Run({"install", "-s", "A1", apk});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_NE(result.err.find("INSTALL_FAILED_VERSION_DOWNGRADE"), std::string::npos) << result.err;

  // A file that is not an APK is said to be one before any device is looked for, whatever is attached;
  // a missing one runs nothing.
  ASSERT_TRUE(testing::WriteTextFile(work.File("notes.apk"), "plain text"));
  // The APK check comes first, whatever the listing says and whether or not a serial is given.
  for (const char* listing : {kOneDevice, kTwoDevices, "List of devices attached\n\n"}) {
    tools.On("adb", {"devices"}).Prints(listing);
    for (const Args& args : std::vector<Args>{{"install", "-s", "A1", work.File("notes.apk")},
                                              {"install", work.File("notes.apk")}}) {
      SCOPED_TRACE(std::string(listing) + " " + std::to_string(args.size()));
      tools.ClearCalls();
      result = Run(args);
      EXPECT_EQ(result.status, kExitFailed);
      EXPECT_NE(result.err.find("not-apk"), std::string::npos) << result.err;
      // Not even the device listing ran.
      EXPECT_EQ(tools.CallsOf("adb"), std::vector<Args>{});
    }
  }
  tools.ClearCalls();
  result = Run({"install", "-s", "A1", work.File("missing.apk")});
  // A missing file and an unknown option are usage errors and run no tool.
  EXPECT_EQ(result.status, kExitUsage);
  EXPECT_EQ(Run({"install", "-s", "A1", "-x", apk}).status, kExitUsage);
  EXPECT_EQ(tools.Calls(), std::vector<Args>{});
}

TEST_F(CliTest, InfoOfAnUnreachableDeviceFailsWithTheReason) {
  tools.On("adb", {"-s", "B2"}).PrintsToStderr("error: device 'B2' not found\n").Exits(1);
  // B2 is in the fixture's listing, so the failure of its shell call is kExitFailed, not
  // kExitNoDevice.
  CliResult result = Run({"info", "-s", "B2"});  // listed, gone by the time it is asked
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("no device information"), std::string::npos) << result.err;

  // Z9 is not listed, so it is a missing device.
  result = Run({"info", "-s", "Z9"});
  EXPECT_EQ(result.status, kExitNoDevice);
  EXPECT_NE(result.err.find("device Z9 is not attached"), std::string::npos) << result.err;
}

TEST_F(CliTest, SystemAppsAreListedWithTheirLabelAndItsSource) {
  // CRLF line ends are handled, and the "bad;name" entry is dropped from the result.
  tools.On("adb", {"-s", "A1", "shell"})
      .Prints("package:com.android.settings\r\npackage:bad;name\r\npackage:com.android.phone\r\n");
  const CliResult result = Run({"apps", "-s", "A1", "--system"});
  ASSERT_EQ(result.status, kExitOk) << result.err;
  net::JsonDocument doc;
  ASSERT_TRUE(doc.Parse(result.out)) << result.out;
  EXPECT_EQ(doc.GetText("system"), "true");
  ASSERT_EQ(doc.GetCount("apps"), 2);
  EXPECT_EQ(doc.GetText("apps[0].package"), "com.android.settings");
  // The label comes from the package name, as label_source says.
  EXPECT_EQ(doc.GetText("apps[0].label"), "SETTINGS");
  EXPECT_EQ(doc.GetText("apps[0].label_source"), "name");
  EXPECT_EQ(doc.GetText("apps[1].package"), "com.android.phone");

  // Failure of the package listing on B2 carries adb's text.
  tools.On("adb", {"-s", "B2", "shell"}).PrintsToStderr("error: device offline\n").Exits(1);
  const CliResult failed = Run({"apps", "-s", "B2", "--system"});
  EXPECT_EQ(failed.status, kExitFailed);
  EXPECT_NE(failed.err.find("device offline"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace bw::cli
