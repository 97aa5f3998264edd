#include "updater/package_apply.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/program_lock.h"
#include "unit/updater/updater_fixture.h"
#include "updater/updater_paths.h"

namespace bw::updater {
namespace {

using testing::ApplyAndDieAfter;
using testing::ProgramFolder;
using testing::RealSevenZip;
using testing::Snapshot;
using Tree = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// The tree after a good update: the package's entries over the old ones, the package itself gone.
Tree Updated(const Tree& before, const Tree& content) {
  Tree after = before;
  for (const auto& [path, value] : content) after[path] = value;
  after.erase("update.7z");
  return after;
}

class PackageApply : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RealSevenZip().empty()) GTEST_SKIP() << "neither 7zz nor 7z is installed";
  }
  bool WorkDirGone() const { return !fs::exists(WorkDir(folder_.run_dir)); }
  ProgramFolder folder_;
};

TEST_F(PackageApply, ReplacesTheProgramFolderAndKeepsWhatThePackageDoesNotHold) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);
  const Tree content = Snapshot(folder_.content);

  const ApplyResult result = ApplyUpdate(folder_.run_dir);

  ASSERT_TRUE(result.applied) << result.message;
  EXPECT_EQ(Snapshot(folder_.run_dir), Updated(before, content));
  EXPECT_EQ(bw::testing::ReadTextFile((folder_.run_dir / "Data/Config/Option.ini").string()),
            "[user]\nsetting=1\n");
  EXPECT_TRUE(WorkDirGone());
}

TEST_F(PackageApply, RefusedPackagesLeaveTheFolderExactlyAsItWas) {
  struct RefusedCase {
    const char* name;
    std::function<bool(ProgramFolder&)> make_package;
  };
  const RefusedCase cases[] = {
      {"no main program",
       [](ProgramFolder& f) {
         f.FillContent();
         fs::remove(f.content / "bridgewick");
         return f.Pack();
       }},
      {"main program is a link",
       [](ProgramFolder& f) {
         f.FillContent();
         fs::remove(f.content / "bridgewick");
         fs::create_symlink("lib/core.txt", f.content / "bridgewick");
         return f.Pack();
       }},
      {"absolute entry",
       [](ProgramFolder& f) {
         f.FillContent();
         const std::string outside = (fs::path(f.base.path()) / "outside.txt").string();
         testing::WriteFile(outside, "outside");
         return f.Pack() &&
                RunTool(RealSevenZip(), {"a", "-spf", (f.run_dir / "update.7z").string(), outside})
                        .exit_code == 0;
       }},
      {"link out of the folder",
       [](ProgramFolder& f) {
         f.FillContent();
         fs::create_symlink("../../../escape", f.content / "lib" / "escape");
         return f.Pack();
       }},
      {"not an archive",
       [](ProgramFolder& f) {
         return testing::WriteFile(f.run_dir / "update.7z", "<html>not found</html>");
       }},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    ASSERT_TRUE(c.make_package(folder));
    const Tree before = Snapshot(folder.run_dir);
    const Tree base_before = Snapshot(folder.base.path());

    const ApplyResult result = ApplyUpdate(folder.run_dir);

    EXPECT_FALSE(result.applied);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(Snapshot(folder.run_dir), before);
    EXPECT_EQ(Snapshot(folder.base.path()), base_before) << "something was left beside the folder";
  }
}

// Holds a file so that it cannot be moved away: immutable for root, in a read-only folder for anyone else.
class Unmovable {
 public:
  explicit Unmovable(const fs::path& file) : file_(file) {
    if (geteuid() != 0) {
      fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
      read_only_dir_ = true;
      return;
    }
    fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      immutable_ = ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~Unmovable() {
    if (immutable_) {
      int flags = 0;
      ioctl(fd_, FS_IOC_GETFLAGS, &flags);
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
    if (read_only_dir_) fs::permissions(file_.parent_path(), fs::perms::owner_all);
  }
  bool held() const { return immutable_ || read_only_dir_; }

 private:
  fs::path file_;
  int fd_ = -1;
  bool immutable_ = false;
  bool read_only_dir_ = false;
};

TEST_F(PackageApply, AFileThatCannotBeReplacedRestoresEveryReplacedFile) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);
  // Sorted last, so the program and the lib files have been swapped before the failure.
  Unmovable unmovable(folder_.run_dir / "zz" / "last.txt");
  if (!unmovable.held()) GTEST_SKIP() << "this file system cannot make a file immutable";

  const ApplyResult result = ApplyUpdate(folder_.run_dir);

  EXPECT_FALSE(result.applied);
  EXPECT_NE(result.message.find("zz/last.txt"), std::string::npos) << result.message;
  EXPECT_EQ(Snapshot(folder_.run_dir), before);
  EXPECT_TRUE(WorkDirGone());
}

TEST_F(PackageApply, AnInterruptedUpdateIsUndoneOrFinishedByTheNextStart) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  const fs::path package_copy = fs::path(folder_.base.path()) / "package copy.7z";
  fs::copy_file(folder_.run_dir / "update.7z", package_copy);
  const Tree before = Snapshot(folder_.run_dir);
  const Tree updated = Updated(before, Snapshot(folder_.content));

  // Steps: 1 back up bridgewick, 2 place it, 3 make docs, ... ; -1 is the commit mark.
  for (int step : {1, 2, 5, 8, -1}) {
    SCOPED_TRACE(step);
    fs::remove(folder_.run_dir / "update.7z");
    fs::copy_file(package_copy, folder_.run_dir / "update.7z");
    ASSERT_EQ(Snapshot(folder_.run_dir), before);

    ASSERT_EQ(ApplyAndDieAfter(folder_.run_dir, step), 77);
    ASSERT_TRUE(fs::exists(JournalPath(folder_.run_dir)));
    if (step >= 2) {
      EXPECT_NE(Snapshot(folder_.run_dir), before) << "the kill should land half-way";
    }

    std::string message;
    ASSERT_TRUE(RecoverInterrupted(folder_.run_dir, &message)) << message;
    EXPECT_EQ(Snapshot(folder_.run_dir), step == -1 ? updated : before);
    EXPECT_TRUE(WorkDirGone());
    if (step == -1) break;
  }
}

TEST_F(PackageApply, ARecoveredFolderTakesTheNextUpdate) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);
  ASSERT_EQ(ApplyAndDieAfter(folder_.run_dir, 4), 77);

  // The next run finds the journal, undoes the half update, then applies the package whole.
  const ApplyResult result = ApplyUpdate(folder_.run_dir);

  ASSERT_TRUE(result.applied) << result.message;
  EXPECT_EQ(Snapshot(folder_.run_dir), Updated(before, Snapshot(folder_.content)));
}

TEST_F(PackageApply, WaitsUntilTheMainProgramHasEnded) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);
  auto running = std::make_unique<platform::ProgramRunLock>(folder_.run_dir.string());
  ASSERT_TRUE(running->held());

  std::promise<void> waiting;
  ApplyOptions options;
  options.on_waiting = [&waiting] { waiting.set_value(); };
  auto update = std::async(std::launch::async, [&] { return ApplyUpdate(folder_.run_dir, options); });
  ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(Snapshot(folder_.run_dir), before);

  running.reset();
  const ApplyResult result = update.get();
  ASSERT_TRUE(result.applied) << result.message;
  EXPECT_EQ(bw::testing::ReadTextFile((folder_.run_dir / "bridgewick").string()),
            testing::RecordingProgram("new"));
}

TEST(ProgramRunLock, HandsAnInterruptedUpdateToTheUpdaterWithTheLockReleased) {
  ProgramFolder folder;
  const fs::path marker = fs::path(folder.base.path()) / "updater ran";
  ASSERT_TRUE(testing::WriteFile(
      folder.run_dir / "Update",
      "#!/bin/sh\nif flock -n -x \"$(dirname \"$0\")/.bridgewick.lock\" true; then s=free; "
      "else s=held; fi\necho $s > \"" +
          marker.string() + ".tmp\"\nmv \"" + marker.string() + ".tmp\" \"" + marker.string() + "\"\n",
      true));
  {
    platform::ProgramRunLock lock(folder.run_dir.string());
    EXPECT_FALSE(lock.HandOverInterruptedUpdate()) << "no journal, nothing to hand over";
  }
  ASSERT_TRUE(testing::WriteFile(JournalPath(folder.run_dir), "B bridgewick\n"));
  platform::ProgramRunLock lock(folder.run_dir.string());
  ASSERT_TRUE(lock.held());
  ASSERT_TRUE(lock.HandOverInterruptedUpdate());
  EXPECT_FALSE(lock.held());
  for (int i = 0; i < 3000 && !fs::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(bw::testing::ReadTextFile(marker.string()), "free\n");
}

}  // namespace
}  // namespace bw::updater
