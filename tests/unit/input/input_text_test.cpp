/*
 * Checks that text typed through "input text" is escaped so it reaches the device as one literal
 * shell word, refused when it cannot be typed, and that density input and wm output are judged
 * correctly. EscapeForInputText replaces each space with "%s" and leaves other characters alone.
 * core::AdbInputText then leaves plain words bare and wraps any other word in single quotes,
 * writing a quote inside as '\''.
 */
#include "input/input_text.h"

#include <gtest/gtest.h>

#include "core/adb_commands.h"
#include "input/input_commands.h"

namespace bw::input {
namespace {

// What the device's shell receives after "input text": the escaped text as one quoted word.
TEST(EscapeForInputText, SpacesBecomePercentSAndShellCharactersStayOneLiteralWord) {
  struct Case {
    const char* text;
    const char* escaped;
    const char* shell_word;
  };
  // Shell characters such as ";", "$(", backquotes and "&" stay in the text unchanged; only the
  // quoting makes them literal, and an empty text becomes ''.
  const Case cases[] = {
      {"hello", "hello", "hello"},
      {"a b  c", "a%sb%s%sc", "a%sb%s%sc"},
      {"it's", "it's", "'it'\\''s'"},
      {"say \"hi\"", "say%s\"hi\"", "'say%s\"hi\"'"},
      {"a;reboot", "a;reboot", "'a;reboot'"},
      {"$(reboot)", "$(reboot)", "'$(reboot)'"},
      {"`id`", "`id`", "'`id`'"},
      {"x & y", "x%s&%sy", "'x%s&%sy'"},
      {"100%", "100%", "100%"},
      {"50%off", "50%off", "50%off"},
      {"", "", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> escaped = EscapeForInputText(c.text);
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(*escaped, c.escaped);
    const core::Command command = core::AdbInputText("/t/ADB/", "X1", *escaped);
    EXPECT_EQ(command.args, (std::vector<std::string>{"-s", "X1", "shell", "input", "text", c.shell_word}));
  }
}

TEST(EscapeForInputText, RefusesWhatInputTextCannotType) {
  // Non-ASCII text, tabs, line breaks and DEL are refused. So is a literal "%s", which would be
  // typed as a space.
  for (const char* text : {"你好", "caf\xc3\xa9", "line\nbreak", "tab\there", "a%sb", "\x7f"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(EscapeForInputText(text).has_value());
  }
}

TEST(ParseBoxNumber, AcceptsOnlyWholeNumbersInRange) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // Only plain decimal digits with blanks around them are accepted. The cases take 50 and 1200 and
  // refuse 49 and 1201, which pins the bounds these constants give.
  const Case cases[] = {
      {"440", 440},
      {" 320 ", 320},
      {"50", 50},
      {"1200", 1200},
      {"49", std::nullopt},
      {"1201", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-300", std::nullopt},
      {"3.5", std::nullopt},
      {"0x1F", std::nullopt},
      {"4 40", std::nullopt},
      {"999999999999", std::nullopt},
      {"440; reboot", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseBoxNumber(c.text, kMinDensity, kMaxDensity), c.value);
  }
}

TEST(WmFailed, TellsFailuresFromQuietSuccess) {
  struct Case {
    const char* output;
    bool failed;
  };
  // Empty output and adb's daemon-start lines count as success; device errors, a Java number
  // error, a missing wm and an unknown command count as failure.
  const Case cases[] = {
      {"", false},
      {"* daemon not running; starting now at tcp:5037\n* daemon started successfully\n", false},
      {"error: device 'X1' not found\n", true},
      {"error: device offline\n", true},
      {"Error: bad number java.lang.NumberFormatException: For input string: \"abc\"\n", true},
      {"/system/bin/sh: wm: not found\n", true},
      {"Unknown command: density\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(WmFailed(c.output), c.failed);
  }
}

}  // namespace
}  // namespace bw::input
