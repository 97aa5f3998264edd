/*
 * Checks the system facts the program reads. These include a generation index for Windows version
 * numbers, Windows facts that read zero off Windows, and special folder paths chosen by index. It
 * also covers FindOnPath and RenameNoReplace, which moves a file only when the target name is
 * free.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace bw::platform {
namespace {

TEST(WindowsGeneration, VersionTable) {
  struct Case {
    int major, minor, build, want;
  };
  // Known major and minor pairs map to fixed indices; major 10 is split by build, with 22631
  // giving 9 and 19045 or 0 giving 8. Unknown pairs such as 5.3 or 6.5 give 0.
  const Case cases[] = {
      {4, 0, 0, 0},      {5, 0, 2195, 1},   {5, 1, 2600, 2}, {5, 2, 3790, 3}, {5, 3, 0, 0},
      {6, 0, 6000, 4},   {6, 1, 7601, 5},   {6, 2, 9200, 6}, {6, 3, 9600, 7}, {6, 4, 9841, 8},
      {10, 0, 19045, 8}, {10, 0, 22631, 9}, {10, 0, 0, 8},   {6, 5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsGenerationFor(c.major, c.minor, c.build), c.want)
        << c.major << "." << c.minor << " " << c.build;
  }
}

TEST(PlatformFacts, MeanNothingWindowsOffWindows) {
  EXPECT_EQ(WindowsVersion(), 0);
  EXPECT_EQ(WindowsGeneration(), 0);
  EXPECT_EQ(IsWindows64Bit(), sizeof(void*) == 8);  // this machine runs a 64-bit build on a 64-bit system
}

TEST(SpecialFolderPath, EveryNameHasALinuxMeaning) {
  // Every index from 1 to kSpecialFolderCount yields an absolute path with no trailing slash,
  // except the root itself.
  for (int i = 1; i <= kSpecialFolderCount; ++i) {
    const std::string path = SpecialFolderPath(i, "/run/dir");
    EXPECT_FALSE(path.empty()) << SpecialFolderName(i);
    EXPECT_EQ(path.front(), '/') << SpecialFolderName(i);
    EXPECT_TRUE(path == "/" || path.back() != '/') << path;
  }
  // 0 and 44 fall outside the table and give "".
  EXPECT_EQ(SpecialFolderPath(0, "/r"), "");
  EXPECT_EQ(SpecialFolderPath(44, "/r"), "");
  EXPECT_EQ(SpecialFolderName(43), "程序运行目录");
  // Index 43 is the run folder passed in, with its trailing slash dropped.
  EXPECT_EQ(SpecialFolderPath(43, "/run/dir/"), "/run/dir");
}

TEST(SpecialFolderPath, EnvironmentWinsThenXdg) {
  setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
  unsetenv("APPDATA");
  unsetenv("AppData");
  EXPECT_EQ(SpecialFolderPath(1, "/r"), "/xdg/config");
  setenv("APPDATA", "/from/env/", 1);
  EXPECT_EQ(SpecialFolderPath(1, "/r"), "/from/env");
  unsetenv("APPDATA");
  setenv("HOME", "/home/u", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SpecialFolderPath(1, "/r"), "/home/u/.config");
  EXPECT_EQ(SpecialFolderPath(38, "/r"), "/home/u");  // USERPROFILE
}

TEST(FindOnPath, FindsExecutablesOnly) {
  const std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", "/nonexistent:/bin:/usr/bin", 1);
  EXPECT_FALSE(FindOnPath("sh").empty());
  EXPECT_EQ(FindOnPath("no-such-tool-bw"), "");
  // A name that is already a path gives "", and a missing entry such as /nonexistent is passed
  // over.
  EXPECT_EQ(FindOnPath("/bin/sh"), "");
  // A relative entry is never searched: a link made from it would depend on where the program started.
  setenv("PATH", ".:bin", 1);
  EXPECT_EQ(FindOnPath("sh"), "");
  setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
}  // namespace bw::platform

namespace bw::platform {
namespace {

TEST(RenameNoReplace, NeverReplacesAnExistingTarget) {
  // The folder name holds a space, so every path passed also contains one.
  char pattern[] = "/tmp/bw rename XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const auto write = [](const std::string& path, const char* text) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  };
  const auto read = [](const std::string& path) {
    // Reads at most 64 bytes, enough for these one-letter files; a missing file reads as
    // "<missing>".
    std::string text(64, '\0');
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr) return std::string("<missing>");
    text.resize(fread(text.data(), 1, text.size(), f));
    fclose(f);
    return text;
  };
  write(dir + "/a", "A");
  write(dir + "/b", "B");
  // The existing target blocks the move, and both files keep their contents.
  EXPECT_EQ(RenameNoReplace(dir + "/a", dir + "/b"), RenameResult::kTargetExists);
  EXPECT_EQ(read(dir + "/a"), "A");
  EXPECT_EQ(read(dir + "/b"), "B");
  EXPECT_EQ(RenameNoReplace(dir + "/a", dir + "/c"), RenameResult::kDone);
  EXPECT_EQ(read(dir + "/a"), "<missing>");
  EXPECT_EQ(read(dir + "/c"), "A");
  // A missing source gives kFailed, not kTargetExists.
  EXPECT_EQ(RenameNoReplace(dir + "/missing", dir + "/d"), RenameResult::kFailed);
  for (const char* name : {"/b", "/c"}) unlink((dir + name).c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace bw::platform
