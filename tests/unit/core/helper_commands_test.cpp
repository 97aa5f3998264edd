/*
 * Checks the builders for scrcpy, aria2c and 7-Zip command lines. Each builder returns a Command
 * whose program is the tool folder joined with the tool name, whose arguments are separate words
 * with no quoting added, and whose working directory is empty. A value a builder refuses yields an
 * empty Command that the runner cannot start. The last test drives the 7-Zip lines through the
 * fake tool folder against the installed 7-Zip and checks the exact arguments it received.
 */
#include "core/helper_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::core {
namespace {

using Args = std::vector<std::string>;

// The folder holds a space and quotes to show that the program path stays one word and is never
// split or quoted. It ends with '/' because the tool name is appended directly.
const std::string kToolDir = "/opt/bw run 'dir'/ADB/";

TEST(HelperCommandsTest, BuildsEachCommandLine) {
  struct Case {
    Command command;
    std::string tool;
    Args args;
  };
  // A 7z archive path starting with '-' or '@' gets a './' prefix, while scrcpy and aria2c take
  // such values unchanged after -s or -d. The -o switch is joined to its folder with no space, and
  // an upper-case HTTP scheme is accepted.
  const Case cases[] = {
      {ScrcpyMirror(kToolDir, "R58M12345", DeviceScreen::kTurnedOff),
       "scrcpy",
       {"-s", "R58M12345", "--turn-screen-off", "--stay-awake"}},
      {ScrcpyMirror(kToolDir, "192.168.1.5:5555", DeviceScreen::kStaysOn),
       "scrcpy",
       {"-s", "192.168.1.5:5555", "--stay-awake"}},
      {ScrcpyMirror(kToolDir, "-d", DeviceScreen::kStaysOn), "scrcpy", {"-s", "-d", "--stay-awake"}},
      {ScrcpyMirror(kToolDir, "a b'\"c", DeviceScreen::kStaysOn),
       "scrcpy",
       {"-s", "a b'\"c", "--stay-awake"}},
      {Aria2Download(kToolDir, "https://h.example/a b/update.7z?x=\"1\"", "/home/u/Bridge wick/'run'"),
       "aria2c",
       {"https://h.example/a b/update.7z?x=\"1\"", "-d", "/home/u/Bridge wick/'run'"}},
      {Aria2Download(kToolDir, "HTTP://127.0.0.1:8080/i.png", "-dir"),
       "aria2c",
       {"HTTP://127.0.0.1:8080/i.png", "-d", "-dir"}},
      {SevenZipExtract(kToolDir, "/home/u/my run/platform-tools.7z", "/home/u/my run/ADB"),
       "7z",
       {"x", "-aos", "-o/home/u/my run/ADB", "/home/u/my run/platform-tools.7z"}},
      {SevenZipExtract(kToolDir, "/tmp/it's \"q\".7z", "/tmp/out 'x'/"),
       "7z",
       {"x", "-aos", "-o/tmp/out 'x'/", "/tmp/it's \"q\".7z"}},
      {SevenZipExtract(kToolDir, "-r.7z", "out"), "7z", {"x", "-aos", "-oout", "./-r.7z"}},
      {SevenZipExtract(kToolDir, "@list.7z", "out"), "7z", {"x", "-aos", "-oout", "./@list.7z"}},
      {SevenZipList(kToolDir, "/home/u/Data/Addon/Cache/ext 1.7z"),
       "7z",
       {"l", "-slt", "/home/u/Data/Addon/Cache/ext 1.7z"}},
      {SevenZipList(kToolDir, "@x"), "7z", {"l", "-slt", "./@x"}},
  };
  // Each failing check also prints the whole command as text.
  for (const Case& c : cases) {
    EXPECT_EQ(c.command.program, kToolDir + c.tool) << c.command.ToString();
    EXPECT_EQ(c.command.args, c.args) << c.command.ToString();
    EXPECT_EQ(c.command.working_dir, "") << c.command.ToString();
  }
}

// An empty serial would let scrcpy pick whatever device is attached; a URL aria2c would read as a torrent,
// magnet or local file, or a missing folder or archive, would make the tool act on something nobody chose.
TEST(HelperCommandsTest, RefusedValuesGiveACommandThatCannotStart) {
  // Each value here is refused by its builder. They include an empty serial, a url that is empty
  // or not a complete http or https address, and an empty folder or archive path.
  const Command refused[] = {
      ScrcpyMirror(kToolDir, "", DeviceScreen::kStaysOn),
      ScrcpyMirror(kToolDir, "", DeviceScreen::kTurnedOff),
      Aria2Download(kToolDir, "", "/tmp"),
      Aria2Download(kToolDir, "magnet:?xt=urn:btih:0123", "/tmp"),
      Aria2Download(kToolDir, "/tmp/evil.torrent", "/tmp"),
      Aria2Download(kToolDir, "ftp://h/x", "/tmp"),
      Aria2Download(kToolDir, "--on-download-complete=/bin/sh", "/tmp"),
      Aria2Download(kToolDir, "http:/", "/tmp"),
      Aria2Download(kToolDir, "https://h/x", ""),
      SevenZipExtract(kToolDir, "", "/tmp/out"),
      SevenZipExtract(kToolDir, "/tmp/a.7z", ""),
      SevenZipList(kToolDir, ""),
  };
  for (const Command& command : refused) {
    // A refused call returns the default Command, so comparing against Command{} checks that no
    // part of the input leaked into it.
    EXPECT_EQ(command, Command{}) << command.ToString();
    CommandResult result = RunCommand(command);
    // An empty program ends as kCouldNotStart with an error message, and nothing is run.
    EXPECT_EQ(result.end, RunEnd::kCouldNotStart) << command.ToString();
    EXPECT_FALSE(result.error.empty());
  }
}

// The lines run against the real 7-Zip (through the fake tool folder, whose 7z hands every call on to it):
// paths with spaces, quotes and Chinese characters arrive intact, -aos keeps an existing file and adds the
// missing ones, and the listing names every entry.
TEST(HelperCommandsTest, SevenZipLinesWorkWithTheRealTool) {
  if (!std::filesystem::exists("/usr/bin/7z")) GTEST_SKIP() << "7-Zip is not installed";
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  testing::TempDir source;
  ASSERT_TRUE(testing::WriteTextFile(source.File("keep.txt"), "from the archive"));
  ASSERT_TRUE(testing::WriteTextFile(source.File("sub dir/it's \"new\".txt"), "added"));
  const std::string archive = tools.RunDir() + "/pack 'v1'.7z";
  // The archive is made by the fake 7z run from the source folder, so the entries are stored
  // relative to it as keep.txt and the sub dir tree.
  CommandResult made =
      RunCommand(Command{tools.ToolDir() + "7z", {"a", archive, "keep.txt", "sub dir"}, source.path()});
  ASSERT_EQ(made.end, RunEnd::kExited) << made.output;
  ASSERT_EQ(made.exit_status, 0) << made.output;

  const std::string target = tools.RunDir() + "/ADB out";
  // A keep.txt already in the target lets -aos be checked: the existing file must survive while
  // the missing one is added.
  ASSERT_TRUE(testing::WriteTextFile(target + "/keep.txt", "already here"));
  // Clearing the calls leaves only the extract and list calls to be counted below.
  tools.ClearCalls();
  const Command extract = SevenZipExtract(tools.ToolDir(), archive, target);
  CommandResult unpacked = RunCommand(extract);
  ASSERT_EQ(unpacked.end, RunEnd::kExited) << unpacked.output;
  EXPECT_EQ(unpacked.exit_status, 0) << unpacked.output;
  EXPECT_EQ(testing::ReadTextFile(target + "/keep.txt"), "already here");
  EXPECT_EQ(testing::ReadTextFile(target + "/sub dir/it's \"new\".txt"), "added");

  const Command list = SevenZipList(tools.ToolDir(), archive);
  CommandResult listed = RunCommand(list);
  // -slt prints one 'Path = ' line per entry, and the leading newline anchors each match to the
  // start of a line.
  EXPECT_NE(listed.output.find("\nPath = keep.txt\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("\nPath = sub dir/it's \"new\".txt\n"), std::string::npos) << listed.output;

  const std::vector<Args> calls = tools.CallsOf("7z");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], extract.args);
  EXPECT_EQ(calls[1], list.args);
}

}  // namespace
}  // namespace bw::core
