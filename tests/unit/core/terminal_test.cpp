/*
 * Tests program and terminal lookup against a fake file system that is just a set of executable
 * paths. FindProgram searches the tool folder before PATH. FindTerminal tries a fixed list of
 * terminals on the PATH value it is given and builds the launch: the program, terminal-specific
 * arguments that set the working folder and run the given words, the working folder, and a PATH
 * value with the tool folder in front.
 */
#include "core/terminal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace bw::core {
namespace {

using Args = std::vector<std::string>;

// Contains a space and ends in a separator; the expected results show the separator dropped and
// the space kept inside one argument.
const std::string kToolDir = "/opt/bw run/ADB/";

// A fake file system: the set of executable paths.
struct FakeFiles {
  std::set<std::string> executables;
  IsExecutable Check() const {
    // Captures this, so the checker must not outlive the FakeFiles it came from.
    return [this](const std::string& path) { return executables.count(path) > 0; };
  }
};

TEST(FindProgram, ToolFolderFirstThenPath) {
  struct Case {
    std::set<std::string> executables;
    std::string path_value;
    std::string found;
  };
  // Cases in order: tool folder beats PATH, PATH order, a trailing separator on an entry, relative
  // and empty entries, only the exact name, and an empty PATH; an empty found means not found.
  const std::vector<Case> cases = {
      {{kToolDir + "scrcpy", "/usr/bin/scrcpy"}, "/usr/bin", kToolDir + "scrcpy"},
      {{"/usr/bin/scrcpy"}, "/usr/local/bin:/usr/bin", "/usr/bin/scrcpy"},
      {{"/usr/local/bin/scrcpy", "/usr/bin/scrcpy"}, "/usr/local/bin/:/usr/bin", "/usr/local/bin/scrcpy"},
      {{"bin/scrcpy", "/usr/bin/scrcpy"}, "bin::/usr/bin", "/usr/bin/scrcpy"},  // relative entries skipped
      {{"/usr/bin/adb"}, "/usr/bin", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    FakeFiles files{c.executables};
    EXPECT_EQ(FindProgram("scrcpy", kToolDir, c.path_value, files.Check()), c.found) << c.path_value;
  }
}

TEST(FindTerminal, FirstTerminalOnPathOpenedInTheToolFolder) {
  struct Case {
    std::set<std::string> executables;
    std::string program;
    Args args;
  };
  // Within each case the first path is the terminal tried earlier, so the later one listed beside
  // it must lose; x-terminal-emulator and xterm get no working-folder argument.
  const std::vector<Case> cases = {
      {{"/usr/bin/x-terminal-emulator", "/usr/bin/xterm"}, "/usr/bin/x-terminal-emulator", {}},
      {{"/usr/bin/gnome-terminal", "/usr/bin/xterm"},
       "/usr/bin/gnome-terminal",
       {"--working-directory=/opt/bw run/ADB"}},
      {{"/usr/bin/konsole"}, "/usr/bin/konsole", {"--workdir", "/opt/bw run/ADB"}},
      {{"/bin/xfce4-terminal"}, "/bin/xfce4-terminal", {"--working-directory=/opt/bw run/ADB"}},
      {{"/bin/xterm"}, "/bin/xterm", {}},
  };
  for (const Case& c : cases) {
    FakeFiles files{c.executables};
    const std::optional<TerminalLaunch> launch =
        FindTerminal(kToolDir, kToolDir, "/usr/bin:/bin", files.Check());
    ASSERT_TRUE(launch.has_value()) << c.program;
    EXPECT_EQ(launch->program, c.program);
    EXPECT_EQ(launch->args, c.args) << c.program;
    EXPECT_EQ(launch->working_dir, "/opt/bw run/ADB");
    EXPECT_EQ(launch->path_value, "/opt/bw run/ADB:/usr/bin:/bin");
  }
  // An xterm inside the tool folder is not found, because terminals are looked up only on the PATH
  // value passed in.
  FakeFiles none{{"/usr/bin/adb", kToolDir + "xterm"}};
  EXPECT_FALSE(FindTerminal(kToolDir, kToolDir, "/usr/bin:/bin", none.Check()).has_value());
  // The message names every terminal that was looked for, in the order tried.
  EXPECT_EQ(
      NoTerminalMessage(),
      "找不到终端程序：请安装x-terminal-emulator、gnome-terminal、konsole、xfce4-terminal或xterm中的一个。");
}

TEST(FindTerminal, RunsTheGivenWordsInTheWorkingFolder) {
  const Args run = {"sh", "/r/ext/run.sh"};
  struct Case {
    std::string program;
    Args args;
  };
  const std::vector<Case> cases = {
      {"/usr/bin/x-terminal-emulator", {"-e", "sh", "/r/ext/run.sh"}},
      {"/usr/bin/gnome-terminal", {"--working-directory=/r", "--", "sh", "/r/ext/run.sh"}},
      {"/usr/bin/konsole", {"--workdir", "/r", "-e", "sh", "/r/ext/run.sh"}},
      {"/usr/bin/xfce4-terminal", {"--working-directory=/r", "-x", "sh", "/r/ext/run.sh"}},
      {"/usr/bin/xterm", {"-e", "sh", "/r/ext/run.sh"}},
  };
  for (const Case& c : cases) {
    FakeFiles files{{c.program}};
    // The first argument gives the working folder and the second the tool folder, which goes first
    // in the PATH value; the run words follow each terminal's own run flag, -e, -- or -x.
    const std::optional<TerminalLaunch> launch =
        FindTerminal("/r/", "/r/ADB/", "/usr/bin", files.Check(), run);
    ASSERT_TRUE(launch.has_value()) << c.program;
    EXPECT_EQ(launch->program, c.program);
    EXPECT_EQ(launch->args, c.args);
    EXPECT_EQ(launch->working_dir, "/r");
    EXPECT_EQ(launch->path_value, "/r/ADB:/usr/bin");
  }
}

}  // namespace
}  // namespace bw::core
