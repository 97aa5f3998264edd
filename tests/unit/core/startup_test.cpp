/*
 * Tests the start-up path: StartUp filling Globals and writing the option file, EnsureToolkit
 * linking tools from PATH into a tool folder, ResolveRunDir, and the directory helpers. The fake
 * tools are tiny shell scripts in the temporary folder, and ScopedEnv narrows PATH to that folder
 * so no real system tool is reached.
 */
#include "core/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "core/settings.h"
#include "temp_dir.h"

namespace bw::core {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Remembers whether the variable existed, since restoring an empty value and removing the
    // variable are different outcomes.
    if (const char* old = getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  // Puts back the old value, or removes the variable if it was unset before the scope began.
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class StartUpTest : public ::testing::Test {
 protected:
  // An executable script standing in for a system tool.
  void MakeTool(const std::string& dir, const std::string& name) {
    CreateDirectoryTree(dir);
    std::ofstream(FsPath(dir + "/" + name)) << "#!/bin/sh\necho " << name << "\n";
    // owner_all makes the script executable, as a tool found on PATH would be.
    fs::permissions(FsPath(dir + "/" + name), fs::perms::owner_all);
  }

  testing::TempDir dir_;
  // Declared after dir_, so it is initialised from a temporary folder that already exists.
  const std::string root_ = dir_.path();
};

TEST_F(StartUpTest, EmptyRunDirGetsSettingsAndToolsFromTheSystem) {
  MakeTool(root_ + "/bin", "adb");
  MakeTool(root_ + "/bin", "aapt");
  MakeTool(root_ + "/bin", "7zz");
  ScopedEnv path("PATH", root_ + "/bin");
  // The space in the name checks that a run folder with blanks carries through to ToolDir.
  const std::string run_dir = root_ + "/run dir";
  CreateDirectoryTree(run_dir);

  Globals g;
  // With tools only on PATH and an empty run folder, StartUp reports the toolkit as linked from
  // the system and keeps the command-line arguments as given.
  EXPECT_EQ(StartUp(g, run_dir, {"a.apk"}), ToolkitState::kLinkedFromSystem);
  EXPECT_EQ(g.ToolDir, run_dir + "/ADB/");
  EXPECT_EQ(g.CommandLineArgs, std::vector<std::string>{"a.apk"});
  EXPECT_EQ(g.StartupOptionLines.size(), 10u);
  EXPECT_TRUE(FileExists(OptionFilePath(run_dir)));
  EXPECT_TRUE(FileExists(g.ToolDir + "adb"));
  EXPECT_TRUE(FileExists(g.ToolDir + "aapt"));
  EXPECT_TRUE(FileExists(g.ToolDir + "7z"));  // 7zz serves as 7z
  // fastboot was not on PATH at start-up, so it is simply absent rather than an error.
  EXPECT_FALSE(FileExists(g.ToolDir + "fastboot"));

  // A present adb means nothing is linked again, even if other tools are missing.
  MakeTool(root_ + "/bin", "fastboot");
  EXPECT_EQ(EnsureToolkit(g.ToolDir), ToolkitState::kPresent);
  EXPECT_FALSE(FileExists(g.ToolDir + "fastboot"));
}

TEST_F(StartUpTest, NoSystemToolsLeavesTheToolkitMissing) {
  ScopedEnv path("PATH", root_ + "/empty");
  // With nothing on PATH and no adb in the folder, the state is kMissing.
  EXPECT_EQ(EnsureToolkit(root_ + "/ADB/"), ToolkitState::kMissing);
}

TEST_F(StartUpTest, DanglingLinkIsReplaced) {
  MakeTool(root_ + "/bin", "adb");
  CreateDirectoryTree(root_ + "/ADB");
  // A link whose target does not exist counts as no adb, so EnsureToolkit links again instead of
  // reporting kPresent.
  fs::create_symlink("/nonexistent/adb", FsPath(root_ + "/ADB/adb"));
  ScopedEnv path("PATH", root_ + "/bin");
  EXPECT_EQ(EnsureToolkit(root_ + "/ADB/"), ToolkitState::kLinkedFromSystem);
}

TEST(ResolveRunDir, EnvironmentOverridesTheExecutableFolder) {
  {
    ScopedEnv run_dir(kRunDirVariable, "/some/where/");
    // The trailing separator is dropped from the variable's value.
    EXPECT_EQ(ResolveRunDir(), "/some/where");
  }
  // An empty value falls back to the folder of the running test binary, which is named unit_core.
  ScopedEnv run_dir(kRunDirVariable, "");
  const std::string dir = ResolveRunDir();
  EXPECT_TRUE(IsDirectory(dir));
  EXPECT_TRUE(FileExists(dir + "/unit_core"));
}

TEST(DirectoryTree, CreatesEveryLevelAndTellsDirectories) {
  testing::TempDir dir;
  const std::string root = dir.path();
  EXPECT_TRUE(CreateDirectoryTree(root + "/a/b/c"));
  EXPECT_TRUE(IsDirectory(root + "/a/b"));
  EXPECT_TRUE(CreateDirectoryTree(root + "/a/b/c/"));  // trailing separator, existing levels
  std::ofstream(FsPath(root + "/file")) << "x";
  EXPECT_FALSE(IsDirectory(root + "/file"));
  // A level that is a regular file makes creation fail instead of being replaced.
  EXPECT_FALSE(CreateDirectoryTree(root + "/file/sub"));
  // An empty path is not a directory.
  EXPECT_FALSE(IsDirectory(""));
}

}  // namespace
}  // namespace bw::core
