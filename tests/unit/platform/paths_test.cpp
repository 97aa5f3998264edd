/*
 * Checks the path rules for both flavours and the helpers that read the environment, the file
 * system and the time zone. The rule functions take an explicit PathFlavor; their one-argument
 * forms follow the native flavour, which is POSIX on this build. Tests that change HOME, XDG or TZ
 * variables affect the whole process.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system.h"

namespace bw::platform {
namespace {

constexpr PathFlavor kPosix = PathFlavor::kPosix;
constexpr PathFlavor kWindows = PathFlavor::kWindows;

TEST(PathRules, AbsolutePaths) {
  struct Case {
    const char* path;
    bool posix;
    bool windows;
  };
  // POSIX needs a leading slash. Windows needs either a drive letter, a colon and a separator, or
  // two leading separators followed by a name. That makes "C:tools", a digit drive and three
  // backslashes relative, and leaves "//host/share" absolute in both flavours.
  const Case cases[] = {
      {"/usr/bin", true, false},
      {"/", true, false},
      {"usr/bin", false, false},
      {"", false, false},
      {"./x", false, false},
      {"C:\\Tools", false, true},
      {"c:/tools", false, true},
      {"C:", false, false},
      {"C:tools", false, false},
      {"1:\\x", false, false},
      {"\\\\host\\share", false, true},
      {"//host/share", true, true},
      {"\\x", false, false},
      {"\\\\\\x", false, false},
      {"~/bin", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsolutePath(c.path, kPosix), c.posix) << c.path;
    EXPECT_EQ(IsAbsolutePath(c.path, kWindows), c.windows) << c.path;
  }
  EXPECT_EQ(IsAbsolutePath("/usr"), true);  // this build's own rule
}

TEST(PathRules, SearchPathSplitsOnTheFlavoursSeparatorAndDropsEmptyEntries) {
  struct Case {
    const char* value;
    PathFlavor flavor;
    std::vector<std::string> want;
  };
  // Empty entries are dropped wherever they fall, e.g. "::/a::b:" gives {"/a", "b"}. A list read
  // in the wrong flavour splits only on that flavour's separator, so POSIX cuts Windows drives at
  // the colon.
  const Case cases[] = {
      {"/usr/bin:/bin", kPosix, {"/usr/bin", "/bin"}},
      {"", kPosix, {}},
      {":", kPosix, {}},
      {"::/a::b:", kPosix, {"/a", "b"}},
      {"/only", kPosix, {"/only"}},
      {"C:\\Windows;C:\\Tools", kPosix, {"C", "\\Windows;C", "\\Tools"}},
      {"C:\\Windows;C:\\Tools", kWindows, {"C:\\Windows", "C:\\Tools"}},
      {";;C:\\a;", kWindows, {"C:\\a"}},
      {"/usr/bin:/bin", kWindows, {"/usr/bin:/bin"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitSearchPath(c.value, c.flavor), c.want) << c.value;
  EXPECT_EQ(SearchPathSeparator(), ':');
}

TEST(PathRules, ExecutableNames) {
  struct Case {
    const char* tool;
    const char* posix;
    const char* windows;
  };
  // Windows adds .exe unless the name already ends in it, in any letter case. The name ".exe"
  // alone still gets one, and only the end counts, so "tool.exe.bak" gets one too. POSIX names
  // pass unchanged.
  const Case cases[] = {
      {"adb", "adb", "adb.exe"},         {"adb.exe", "adb.exe", "adb.exe"},
      {"ADB.EXE", "ADB.EXE", "ADB.EXE"}, {"7z", "7z", "7z.exe"},
      {".exe", ".exe", ".exe.exe"},      {"tool.exe.bak", "tool.exe.bak", "tool.exe.bak.exe"},
      {"aapt", "aapt", "aapt.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExecutableName(c.tool, kPosix), c.posix) << c.tool;
    EXPECT_EQ(ExecutableName(c.tool, kWindows), c.windows) << c.tool;
  }
  EXPECT_EQ(ExecutableName("adb"), "adb");
}

TEST(PathRules, Separators) {
  EXPECT_TRUE(IsDirSeparator('/', kPosix));
  EXPECT_FALSE(IsDirSeparator('\\', kPosix));
  EXPECT_TRUE(IsDirSeparator('\\', kWindows));
  EXPECT_TRUE(IsDirSeparator('/', kWindows));
  EXPECT_FALSE(IsDirSeparator(':', kWindows));
  EXPECT_EQ(PreferredDirSeparator(kPosix), '/');
  EXPECT_EQ(PreferredDirSeparator(kWindows), '\\');
  EXPECT_EQ(NativePathFlavor(), kPosix);
}

TEST(IsExecutableFile, OnlyFilesThisProcessMayRun) {
  char pattern[] = "/tmp/bw-paths-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string runnable = dir + "/run";
  const std::string plain = dir + "/plain";
  std::ofstream(runnable) << "#!/bin/sh\n";
  std::ofstream(plain) << "text\n";
  ASSERT_EQ(::chmod(runnable.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  // The file needs an execute bit this process can use; mode 0644 fails.
  EXPECT_TRUE(IsExecutableFile(runnable));
  EXPECT_FALSE(IsExecutableFile(plain));
  EXPECT_FALSE(IsExecutableFile(dir));  // a folder has the x bit too
  EXPECT_FALSE(IsExecutableFile(dir + "/missing"));
  EXPECT_FALSE(IsExecutableFile(""));
  std::filesystem::remove_all(dir);
}

TEST(UserFolders, XdgWhenAbsoluteElseBelowHome) {
  setenv("HOME", "/home/u/", 1);
  setenv("XDG_CONFIG_HOME", "/xdg/config/", 1);
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  // A trailing slash on an absolute XDG value is dropped.
  EXPECT_EQ(UserConfigDir(), "/xdg/config");
  EXPECT_EQ(UserDataDir(), "/xdg/data");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  setenv("XDG_DATA_HOME", "", 1);
  // Relative or empty XDG values fall back below HOME, whose trailing slash is dropped: "/home/u/"
  // gives "/home/u/.config".
  EXPECT_EQ(UserConfigDir(), "/home/u/.config");
  EXPECT_EQ(UserDataDir(), "/home/u/.local/share");
  setenv("HOME", "/", 1);
  unsetenv("XDG_DATA_HOME");
  // A HOME of "/" joins without a doubled slash.
  EXPECT_EQ(UserDataDir(), "/.local/share");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(EnvironmentValue, TellsAnEmptyValueFromAMissingOne) {
  setenv("BW_TEST_VALUE", "有值 with space", 1);
  EXPECT_EQ(EnvironmentValue("BW_TEST_VALUE"), std::optional<std::string>("有值 with space"));
  setenv("BW_TEST_VALUE", "", 1);
  // An empty value is present and comes back as an empty string, unlike an unset one.
  EXPECT_EQ(EnvironmentValue("BW_TEST_VALUE"), std::optional<std::string>(""));
  unsetenv("BW_TEST_VALUE");
  EXPECT_EQ(EnvironmentValue("BW_TEST_VALUE"), std::nullopt);
}

TEST(LocalTime, UsesTheSystemsTimeZone) {
  const char* saved = getenv("TZ");
  // The value is copied before setenv, which may overwrite the string getenv returned.
  const std::string previous = saved != nullptr ? saved : "";
  setenv("TZ", "UTC-8", 1);  // POSIX sign: eight hours east
  tzset();
  const std::tm local = LocalTime(0);
  EXPECT_EQ(local.tm_year, 70);
  EXPECT_EQ(local.tm_mday, 1);
  // With TZ UTC-8, time 0 reads as hour 8 on day 1; tm_year counts from 1900, so 70 is the epoch's
  // year.
  EXPECT_EQ(local.tm_hour, 8);
  if (saved != nullptr) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // tzset runs again so later tests see the restored zone.
  tzset();
}

}  // namespace
}  // namespace bw::platform
