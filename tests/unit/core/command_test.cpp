/*
 * Checks how a Command is shown as shell text. ShellQuote leaves a word bare when all its
 * characters are harmless, and otherwise wraps it in single quotes. ToString joins the quoted
 * program and arguments with spaces. The last test hands that text to a real /bin/sh through
 * RunCommand and checks that each word comes back unchanged.
 */
#include "core/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_runner.h"

namespace bw::core {
namespace {

TEST(ShellQuoteTest, QuotesOnlyWhereNeeded) {
  // A single quote cannot appear inside single quotes, so it is written as close-quote,
  // backslash-quote, reopen: it's becomes 'it'\''s'.
  const struct {
    std::string word;
    std::string shown;
  } cases[] = {
      {"adb", "adb"},
      {"/usr/lib/android-sdk/platform-tools/adb", "/usr/lib/android-sdk/platform-tools/adb"},
      {"192.168.1.5:5555", "192.168.1.5:5555"},
      {"--user=0,a@b%c+d", "--user=0,a@b%c+d"},
      {"", "''"},
      {"with space", "'with space'"},
      {"it's", "'it'\\''s'"},
      {"$(id)", "'$(id)'"},
      {"a;b", "'a;b'"},
      {"中文", "'中文'"},
      {"*", "'*'"},
      {"~", "'~'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellQuote(c.word), c.shown) << c.word;
}

TEST(CommandTest, ToStringShowsProgramAndArguments) {
  const Command command{"/opt/my tools/adb", {"-s", "emulator-5554", "shell", "echo 'hi'"}, "/tmp"};
  EXPECT_EQ(command.ToString(), "'/opt/my tools/adb' -s emulator-5554 shell 'echo '\\''hi'\\'''");
  EXPECT_EQ((Command{"fastboot", {}, ""}.ToString()), "fastboot");
}

// The display line means the same words to a real POSIX shell, however odd the arguments.
TEST(CommandTest, ToStringReadsBackAsTheSameWordsInAShell) {
  const std::vector<std::string> words = {"plain", "",     "with space", "it's",      "''",         "\"x\"",
                                          "$(id)", "`id`", "a\\b",       "中文 参数", "two\nlines", "!"};
  // printf gets the format %s followed by a NUL escape and reuses it for each remaining argument,
  // so every word ends in a NUL. None of these words contains a NUL, though some contain newlines.
  Command shown{"printf", {"%s\\0"}, ""};
  shown.args.insert(shown.args.end(), words.begin(), words.end());
  const CommandResult result = RunCommand(Command{"/bin/sh", {"-c", shown.ToString()}, ""});
  ASSERT_EQ(result.end, RunEnd::kExited) << result.output;
  std::vector<std::string> read_back;
  std::size_t start = 0;
  for (std::size_t end; (end = result.output.find('\0', start)) != std::string::npos; start = end + 1) {
    read_back.push_back(result.output.substr(start, end - start));
  }
  EXPECT_EQ(read_back, words);
}

}  // namespace
}  // namespace bw::core
