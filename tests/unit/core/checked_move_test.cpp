/*
 * Tests TargetPathPlausible, which judges a destination path by Windows or POSIX rules, and
 * MoveFileIfValid, which moves a file only to a plausible, unused name inside a folder that
 * exists. Each MoveFileIfValid test gets a fresh temporary folder holding a source file
 * "base.apk"; TearDown removes the whole folder.
 */
#include "core/checked_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bw::core {
namespace {

namespace fs = std::filesystem;

TEST(TargetPathPlausibleTest, DriveRuleForWindowsPaths) {
  struct Case {
    std::string target;
    bool plausible;
  };
  // A Windows target needs a drive letter, a separator and a file name. It is rejected when
  // relative, when the drive is a digit, when it ends in a separator, when drive-relative
  // ("D:a.apk"), when it is a share path, when empty, or when it is a bare root. Non-ASCII text
  // and spaces in the name are accepted.
  const std::vector<Case> cases = {
      {"D:\\out\\a.apk", true},
      {"d:/out/a.apk", true},
      {"C:\\Data\\Screenshot\\screen2024年10月27日 14时05分09秒.png", true},
      {"D:\\a.apk", true},
      {"out\\a.apk", false},
      {"1:\\a.apk", false},
      {"D:\\out\\", false},
      {"D:\\out/", false},
      {"D:\\out\\a?.apk", false},
      {"D:a.apk", false},
      {"\\\\server\\share\\a.apk", false},
      {"", false},
      {"D:\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TargetPathPlausible(c.target, PathStyle::kWindows), c.plausible) << c.target;
  }
  // Each of the seven characters, ':' included, is rejected inside the file name. A colon is
  // accepted only right after the drive letter.
  for (char bad : std::string("?<>*|:\"")) {
    EXPECT_FALSE(TargetPathPlausible(std::string("D:\\out\\a") + bad + ".apk", PathStyle::kWindows)) << bad;
  }
}

TEST(TargetPathPlausibleTest, AbsolutePathRuleForPosixPaths) {
  struct Case {
    std::string target;
    bool plausible;
  };
  // A POSIX target must be absolute and end in a file name. A backslash, or a Windows path, is
  // refused.
  const std::vector<Case> cases = {
      {"/out/a.apk", true},
      {"/a.apk", true},
      {"/home/u/截图/screen2024年10月27日 14时05分09秒.png", true},
      {"out/a.apk", false},
      {"./a.apk", false},
      {"/out/", false},
      {"/", false},
      {"", false},
      {"/out/a?.apk", false},
      {"/out/a\\b.apk", false},
      {"D:\\out\\a.apk", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TargetPathPlausible(c.target, PathStyle::kPosix), c.plausible) << c.target;
  }
  for (char bad : std::string("?\\<>*|:\"")) {
    EXPECT_FALSE(TargetPathPlausible(std::string("/out/a") + bad + ".apk", PathStyle::kPosix)) << bad;
  }
}

class MoveFileIfValidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the buffer, so pattern holds the created name afterwards.
    std::string pattern = (fs::temp_directory_path() / "bw_move_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    source_ = dir_ / "base.apk";
    Write(source_, "apk bytes");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  static void Write(const fs::path& path, const std::string& content) {
    // The temporary stream writes and closes at the end of the statement, so the file is complete
    // before the next line.
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  fs::path source_;
};

TEST_F(MoveFileIfValidTest, MovesToAPlausibleTarget) {
  fs::create_directory(dir_ / "out");
  const fs::path target = dir_ / "out" / "com.example 应用.apk";
  EXPECT_TRUE(MoveFileIfValid(source_.string(), target.string()));
  EXPECT_FALSE(fs::exists(source_));
  EXPECT_EQ(Read(target), "apk bytes");
}

TEST_F(MoveFileIfValidTest, RefusalsLeaveTheSourceInPlace) {
  fs::create_directory(dir_ / "out");
  const std::string out = (dir_ / "out").string();
  // After each refused target the source must still hold its bytes, and "out" must stay empty.
  const std::vector<std::string> refused = {
      "out/a.apk",                            // relative
      out + "/",                              // no file name
      out + "/a?.apk",                        // forbidden character
      out + "/a:b.apk",                       // forbidden character
      (dir_ / "missing" / "a.apk").string(),  // plausible, but the folder does not exist
  };
  for (const std::string& target : refused) {
    EXPECT_FALSE(MoveFileIfValid(source_.string(), target)) << target;
    EXPECT_EQ(Read(source_), "apk bytes") << target;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(MoveFileIfValidTest, NeverReplacesAnExistingTarget) {
  const fs::path target = dir_ / "taken.apk";
  Write(target, "older file");
  EXPECT_FALSE(MoveFileIfValid(source_.string(), target.string()));
  EXPECT_EQ(Read(target), "older file");
  EXPECT_EQ(Read(source_), "apk bytes");

  // A dangling link also occupies the name.
  const fs::path link = dir_ / "link.apk";
  // exists() follows a link and reports false for a dangling one, yet the name is taken. The move
  // must refuse and leave the link in place.
  fs::create_symlink(dir_ / "nowhere", link);
  EXPECT_FALSE(MoveFileIfValid(source_.string(), link.string()));
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(MoveFileIfValidTest, MissingSourceFails) {
  EXPECT_FALSE(MoveFileIfValid((dir_ / "absent.apk").string(), (dir_ / "a.apk").string()));
  EXPECT_FALSE(fs::exists(dir_ / "a.apk"));
}

// The fallback for moves between file systems runs only where the machine has a second one at hand.
TEST_F(MoveFileIfValidTest, MovesAcrossFileSystemsByCopying) {
  struct stat tmp_stat {};
  struct stat shm_stat {};
  // Comparing st_dev shows whether /dev/shm lies on a different file system than the temporary
  // folder. The test is skipped when it does not, or when /dev/shm is not writable.
  if (stat(dir_.c_str(), &tmp_stat) != 0 || stat("/dev/shm", &shm_stat) != 0 ||
      tmp_stat.st_dev == shm_stat.st_dev || access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  // The pid in the name keeps parallel test runs apart; the file is removed at the end.
  const fs::path target = fs::path("/dev/shm") / ("bw_move_" + std::to_string(getpid()) + ".apk");
  EXPECT_TRUE(MoveFileIfValid(source_.string(), target.string()));
  EXPECT_FALSE(fs::exists(source_));
  EXPECT_EQ(Read(target), "apk bytes");
  std::error_code ec;
  fs::remove(target, ec);
}

}  // namespace
}  // namespace bw::core
