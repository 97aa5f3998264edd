#include "core/device_quote.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"

namespace bw::core {
namespace {

TEST(QuoteForDeviceShellTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string value;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"com.example.app", "com.example.app"},
      {"/data/local/tmp/temp.apk", "/data/local/tmp/temp.apk"},
      {"-r", "-r"},
      {"1080", "1080"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"中文", "'中文'"},
      {"$HOME", "'$HOME'"},
      {"~", "'~'"},
      {"a*", "'a*'"},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteForDeviceShell(c.value), c.quoted) << c.value;
}

// The device's shell is a POSIX shell; the host's /bin/sh parses quoting the same way. "set --" makes it
// split the line into words without running any of them, so a value that escaped its quotes would show
// up as extra words or as a command that ran (the marker file).
TEST(QuoteForDeviceShellTest, HostileValuesStayOneInertWord) {
  testing::TempDir dir(false);  // a plain path, so an escaped "touch" would hit the marker itself
  ASSERT_FALSE(dir.path().empty());
  const std::string marker = dir.File("ran");
  const std::vector<std::string> values = {
      "x; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "a'b\"c",
      "'; touch " + marker + "; echo '",
      "x && touch " + marker,
      "x | touch " + marker,
      "line1\ntouch " + marker,
      "> " + marker,
      "中文 😀 \\ $PATH *",
      "",
  };
  for (const std::string& value : values) {
    const std::string line =
        "set -- pm path " + QuoteForDeviceShell(value) + "; printf '%s\\0' \"$#\" \"$3\"";
    CommandResult result = RunCommand(Command{"/bin/sh", {"-c", line}, {}});
    ASSERT_TRUE(result.started()) << result.error;
    EXPECT_EQ(result.output, std::string("3") + '\0' + value + '\0') << value;
    EXPECT_FALSE(std::ifstream(marker).good()) << "ran: " << value;
  }
}

TEST(IsAndroidPackageNameTest, FollowsTheGrammar) {
  struct Case {
    std::string name;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"com.example.app", true},
      {"a.b", true},
      {"com.Example_1.x9", true},
      {"com.example.Error_2", true},
      {"android", true},  // the framework: the one package of one segment
      {"com", false},     // one segment
      {"androidx", false},
      {"Android", false},
      {"", false},
      {"com.", false},  // empty segment
      {".com.example", false},
      {"com..example", false},
      {"com.1example", false},  // segment starts with a digit
      {"1com.example", false},
      {"com._example", false},
      {"com.exa-mple", false},
      {"com.example;reboot", false},
      {"com.example $(id)", false},
      {"$(id)", false},
      {"com.example/", false},
      {"-k.example", false},
      {"com.例子", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAndroidPackageName(c.name), c.valid) << c.name;
}

}  // namespace
}  // namespace bw::core
