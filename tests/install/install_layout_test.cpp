// Installs this build with `cmake --install` and starts the installed program from a read-only prefix
// (installed mode) and from a writable folder (portable mode), each with system tools standing in on PATH.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/settings.h"
#include "fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using bw::testing::ReadTextFile;
using bw::testing::TempDir;
using bw::testing::WriteTextFile;

// What every file and folder under root looks like: path → size and change time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    entries[entry.path().string()] = std::to_string(info.st_size) + "@" +
                                     std::to_string(info.st_ctim.tv_sec) + "." +
                                     std::to_string(info.st_ctim.tv_nsec);
  }
  return entries;
}

void MakeExecutable(const std::string& path, const std::string& script) {
  ASSERT_TRUE(WriteTextFile(path, script));
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// Waits for a condition, checking often; false when it did not come within the limit.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(120)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

class InstallLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    prefix_ = root_ + "/prefix";
    tools_ = root_ + "/system tools";
    calls_ = root_ + "/adb calls";
    data_home_ = root_ + "/xdg data";
    const std::string install = std::string("'") + BW_CMAKE + "' --install '" + BW_BUILD_DIR +
                                "' --prefix '" + prefix_ + "' > '" + root_ + "/install.log' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << ReadTextFile(root_ + "/install.log");
    // The system's tools: adb answers the program's start-up calls and records them; track-devices and the
    // server stay until the program ends them.
    MakeExecutable(tools_ + "/adb",
                   "#!/bin/sh\n"
                   "echo \"$*\" >> '" +
                       calls_ +
                       "'\n"
                       "case \"$1\" in\n"
                       "  devices) printf 'List of devices attached\\n\\n' ;;\n"
                       "  track-devices|nodaemon|server) exec /bin/sleep 600 ;;\n"
                       "esac\n");
    for (const char* name : {"fastboot", "aapt", "aria2c", "7zz"}) {
      MakeExecutable(tools_ + "/" + name, "#!/bin/sh\nexit 0\n");
    }
  }

  // Starts the program, waits until its window watches the devices (or it ends), then asks it to close.
  // Returns how it ended.
  std::string RunProgram(const std::string& program) {
    const pid_t pid = fork();
    if (pid == 0) {
      unsetenv("BRIDGEWICK_RUN_DIR");
      setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
      setenv("HOME", (root_ + "/home").c_str(), 1);
      setenv("PATH", tools_.c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return "could not start";
    int status = 0;
    bool ended = false;
    const bool watching = WaitFor([&] {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      return ended || ReadTextFile(calls_).find("track-devices") != std::string::npos;
    });
    if (ended) return "ended by itself with status " + std::to_string(status);
    kill(pid, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(60))) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return "did not close";
    }
    return watching ? "ran" : "never watched the devices";
  }

  void ExpectToolFolderLinksTheSystemTools(const std::string& tool_dir) {
    for (const auto& [link, target] :
         std::vector<std::pair<std::string, std::string>>{{"adb", "adb"},
                                                          {"fastboot", "fastboot"},
                                                          {"aapt", "aapt"},
                                                          {"aria2c", "aria2c"},
                                                          {"7z", "7zz"}}) {
      SCOPED_TRACE(link);
      std::error_code ec;
      EXPECT_TRUE(fs::is_symlink(tool_dir + link, ec));
      EXPECT_EQ(fs::read_symlink(tool_dir + link, ec), fs::path(tools_ + "/" + target));
    }
  }

  TempDir dir_{false};
  std::string root_, prefix_, tools_, calls_, data_home_;
};

TEST_F(InstallLayoutTest, InstalledProgramKeepsItsDataInTheUsersDataFolder) {
  const std::string program = prefix_ + "/bin/bridgewick";
  ASSERT_TRUE(fs::exists(program));
  ASSERT_TRUE(fs::exists(prefix_ + "/share/bridgewick/installed"));
  // Read-only for everyone; root could still write, which the snapshot below catches.
  for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
    if (!entry.is_symlink()) {
      fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
  }
  fs::permissions(prefix_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto before = Snapshot(prefix_);

  EXPECT_EQ(RunProgram(program), "ran");

  const std::string data = data_home_ + "/bridgewick";
  EXPECT_EQ(ReadTextFile(bw::core::OptionFilePath(data)), bw::core::DefaultOptionText());
  ExpectToolFolderLinksTheSystemTools(data + "/ADB/");
  EXPECT_EQ(Snapshot(prefix_), before);  // nothing written beside the executable, or anywhere in the prefix
  EXPECT_FALSE(fs::exists(root_ + "/home/.local/share/bridgewick"));

  fs::permissions(prefix_, fs::perms::owner_all, fs::perm_options::add);  // so the folder can be removed
  for (const auto& entry : fs::recursive_directory_iterator(prefix_)) {
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
  }
}

TEST_F(InstallLayoutTest, ProgramInAWritableFolderRunsPortable) {
  const std::string folder = root_ + "/portable";
  fs::create_directories(folder);
  fs::copy_file(prefix_ + "/bin/bridgewick", folder + "/bridgewick");

  EXPECT_EQ(RunProgram(folder + "/bridgewick"), "ran");

  EXPECT_EQ(ReadTextFile(bw::core::OptionFilePath(folder)), bw::core::DefaultOptionText());
  ExpectToolFolderLinksTheSystemTools(folder + "/ADB/");
  EXPECT_FALSE(fs::exists(data_home_));
}

}  // namespace
