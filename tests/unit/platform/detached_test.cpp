#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace bw::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Only a broken start takes this long; a working one answers far sooner.
constexpr auto kBrokenLimit = 30s;

class DetachedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bw-detached-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    Release();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Lets a child blocked on the hold FIFO end.
  void Release() {
    const int fd = ::open(Path("hold").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "\n", 1);
    ::close(fd);
  }

  // The file the child writes last, once it is there (renamed into place, so never half written).
  std::string WaitForFile(const std::string& name) const {
    const auto limit = std::chrono::steady_clock::now() + kBrokenLimit;
    while (!fs::exists(Path(name)) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(5ms);
    std::ifstream in(Path(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
};

// Children of ours that have ended but were not reaped.
int OurZombies() {
  int zombies = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  while (const dirent* entry = ::readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid …; comm may hold spaces, so read after its closing parenthesis.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && state == 'Z') ++zombies;
  }
  ::closedir(proc);
  return zombies;
}

TEST_F(DetachedTest, StartsOnItsOwnInTheFolderWithTheChangedEnvironment) {
  ASSERT_EQ(::mkfifo(Path("hold").c_str(), 0600), 0);
  const std::string script =
      "echo \"$$ $(pwd) $BW_MARK\" > started.tmp && mv started.tmp started && read line < hold";
  ProcessRequest request{"sh", {"-c", script}, dir_, {{"BW_MARK", "marked"}}};
  std::string error;
  ASSERT_TRUE(StartDetached(request, &error)) << error;
  EXPECT_EQ(error, "");

  std::istringstream started(WaitForFile("started"));
  long pid = 0;
  std::string folder;
  std::string mark;
  started >> pid >> folder >> mark;
  ASSERT_GT(pid, 0);
  EXPECT_EQ(folder, dir_);
  EXPECT_EQ(mark, "marked");
  // Still running (held), yet not ours to reap, and in a session of its own.
  EXPECT_EQ(::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0));
  EXPECT_EQ(OurZombies(), 0);
  Release();
}

TEST_F(DetachedTest, ReportsWhatKeptTheProgramFromStarting) {
  ASSERT_TRUE(std::ofstream(Path("not-executable")) << "echo never\n");
  ::chmod(Path("not-executable").c_str(), 0644);
  struct Case {
    ProcessRequest request;
    const char* reason;
  };
  const Case cases[] = {
      {{Path("missing"), {}, {}, {}}, "文件或文件夹不存在"},
      {{Path("not-executable"), {}, {}, {}}, "没有权限"},
      {{dir_, {}, {}, {}}, "没有权限"},  // a folder
      {{"/bin/sh", {}, Path("missing-folder"), {}}, "不是文件夹"},
      {{"bw-no-such-program-on-path", {}, {}, {}}, "找不到"},
      {{"", {}, {}, {}}, "no program"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(StartDetached(c.request, &error)) << c.request.program;
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.request.program;
    EXPECT_THAT(error, HasSubstr(c.request.program));
  }
  EXPECT_EQ(OurZombies(), 0);
}

}  // namespace
}  // namespace bw::platform
