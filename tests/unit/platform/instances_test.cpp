/*
 * Checks RuntimeFolder and InstanceRecord. RuntimeFolder creates or reuses a per-user folder under
 * XDG_RUNTIME_DIR and returns "" when that folder is not private to this user. InstanceRecord lets
 * each running copy that shares the folder see the others. The fixture points XDG_RUNTIME_DIR at a
 * temporary folder and restores it afterwards.
 */
#include "platform/instances.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/temp_dir.h"

namespace bw::platform {
namespace {

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    // had_ tells an unset variable from an empty one, so TearDown can unset it rather than set it
    // to empty.
    had_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", base_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_) {
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // The effective user id ends the name, e.g. "-1000" for user id 1000.
  std::string Expected() const { return base_.path() + "/bridgewick-" + std::to_string(::geteuid()); }

  testing::TempDir base_{false};
  std::string saved_;
  bool had_ = false;
};

TEST_F(RuntimeFolderTest, IsMadePrivateAndRefusedWhenNotSafelyOurs) {
  ASSERT_EQ(RuntimeFolder(), Expected());
  struct stat info {};
  ASSERT_EQ(::stat(Expected().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(RuntimeFolder(), Expected());  // found again

  // Open to others: someone else could have placed a socket there.
  ASSERT_EQ(::chmod(Expected().c_str(), 0755), 0);
  EXPECT_EQ(RuntimeFolder(), "");
  std::filesystem::remove_all(Expected());
  // A link to a private folder elsewhere.
  testing::TempDir elsewhere(false);
  ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0700), 0);
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), Expected().c_str()), 0);
  // The link is refused even though it leads to a folder with mode 0700.
  EXPECT_EQ(RuntimeFolder(), "");
}

TEST_F(RuntimeFolderTest, EachCopySeesTheOthersUntilTheyEnd) {
  const std::string folder = RuntimeFolder();
  ASSERT_FALSE(folder.empty());
  InstanceRecord first(folder);
  ASSERT_TRUE(first.held());
  EXPECT_FALSE(first.OthersRunning());
  auto second = std::make_unique<InstanceRecord>(folder);
  ASSERT_TRUE(second->held());
  EXPECT_TRUE(first.OthersRunning());
  EXPECT_TRUE(second->OthersRunning());
  EXPECT_TRUE(first.OthersRunning());  // asking keeps the record held
  // Destroying the second record releases it, so the first again sees no others.
  second.reset();
  EXPECT_FALSE(first.OthersRunning());

  // An empty folder gives a record that is never held and reports no others.
  InstanceRecord nowhere("");
  EXPECT_FALSE(nowhere.held());
  EXPECT_FALSE(nowhere.OthersRunning());
}

}  // namespace
}  // namespace bw::platform
