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

// Packs the content with tar instead (7-Zip unpacks it as well), with extra arguments for tar.
bool Tar(ProgramFolder& f, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"-cf", (f.run_dir / kPackageName).string(), "-C", f.content.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(".");
  const ToolResult result = RunTool("/usr/bin/tar", args);
  return result.started && result.exit_code == 0;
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
      {"main program not executable",
       [](ProgramFolder& f) {
         f.FillContent();
         fs::permissions(f.content / "bridgewick", fs::perms::owner_read | fs::perms::owner_write);
         return f.Pack();
       }},
      {"name with a line break, packed with tar",
       [](ProgramFolder& f) {
         f.FillContent();
         testing::WriteFile(f.content / "m\nC", "forged");
         return Tar(f);
       }},
      {"tar hard link",
       [](ProgramFolder& f) {
         f.FillContent();
         fs::create_hard_link(f.content / "lib" / "core.txt", f.content / "lib" / "same.txt");
         return Tar(f);
       }},
      {"tar link, then a file through it",
       [](ProgramFolder& f) {
         f.FillContent();
         fs::create_symlink("lib", f.content / "link");
         testing::WriteFile(f.content / "a.txt", "through");
         return Tar(f, {"--transform=s,^./a.txt$,./link/a.txt,"});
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

// The number of swaps the update of `folder` makes, counted on a copy of it.
int SwapCount(void (*fill)(ProgramFolder&)) {
  ProgramFolder scratch;
  fill(scratch);
  if (!scratch.Pack()) return 0;
  int last = 0;
  ApplyOptions options;
  options.after_step = [&last](int step) { last = std::max(last, step); };
  return ApplyUpdate(scratch.run_dir, options).applied ? last : 0;
}

void ManyFiles(ProgramFolder& f) {
  f.FillContent();
  f.AddManyFiles(30);
}

// The folder and its work folder beside it, copied as they are: links as links, files with two names (one in
// each) still one file.
void CopyBoth(const fs::path& run_dir, const fs::path& to) {
  fs::create_directories(to);
  ASSERT_EQ(RunTool("/bin/cp", {"-a", run_dir.string(), WorkDir(run_dir).string(), to.string()}).exit_code,
            0);
}

void RestoreBoth(const fs::path& from, const fs::path& run_dir) {
  fs::remove_all(run_dir);
  fs::remove_all(WorkDir(run_dir));
  ASSERT_EQ(
      RunTool("/bin/cp", {"-a", (from / run_dir.filename()).string(),
                          (from / WorkDir(run_dir).filename()).string(), run_dir.parent_path().string()})
          .exit_code,
      0);
}

// Takes the folder killed during its update (saved in `killed`) through an undo killed after its first
// change, then after its second, … until an undo ends on its own. `after_kill` looks at the folder after each
// kill; then the undo is finished and the folder must be as `before`.
void KillTheUndoAfterEachChange(const fs::path& killed, const fs::path& run_dir, const Tree& before,
                                const std::function<void()>& after_kill) {
  for (int change = 1;; ++change) {
    SCOPED_TRACE("undo killed after change " + std::to_string(change));
    RestoreBoth(killed, run_dir);
    const int undo = testing::RecoverAndDieAfter(run_dir, change);
    ASSERT_NE(undo, -1);
    after_kill();
    std::string message;
    EXPECT_TRUE(RecoverInterrupted(run_dir, &message)) << message;
    const Tree after = Snapshot(run_dir);
    EXPECT_EQ(testing::Lost(before, after), 0);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(WorkDir(run_dir)));
    if (undo != 77) break;  // this undo ended before its `change`th change
    ASSERT_LT(change, 1000);
  }
}

// Each undo may itself be cut short, after any of its changes, and the next start must still bring back the
// folder exactly as it was: no change may be undone twice.
TEST_F(PackageApply, ARecoveryKilledAfterAnyOfItsChangesIsFinishedByTheNext) {
  const int swaps = SwapCount(ManyFiles);
  ASSERT_GT(swaps, 60);
  ManyFiles(folder_);
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);

  for (int applied : {swaps / 2, swaps}) {
    SCOPED_TRACE("update killed after swap " + std::to_string(applied));
    const fs::path killed = fs::path(folder_.base.path()) / ("killed after " + std::to_string(applied));
    ASSERT_EQ(ApplyAndDieAfter(folder_.run_dir, applied), 77);
    CopyBoth(folder_.run_dir, killed);
    KillTheUndoAfterEachChange(killed, folder_.run_dir, before, [] {});
  }
}

void WithUpdater(ProgramFolder& f) {
  f.FillContent();
  testing::WriteFile(f.run_dir / "Update", "old updater", true);
  testing::WriteFile(f.content / "Update", "new updater", true);
}

// Wherever the update or its undo is cut short, the program and the updater stay in the folder, so the next
// start of the program finds an updater to hand the journal to.
TEST_F(PackageApply, AtEveryKillTheProgramAndTheUpdaterAreInTheFolder) {
  const int swaps = SwapCount(WithUpdater);
  ASSERT_GT(swaps, 8);
  WithUpdater(folder_);
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);
  int kills_with_a_program_missing = 0;
  auto check = [this, &kills_with_a_program_missing] {
    int missing = 0;
    for (const char* name : {"bridgewick", "Update"}) missing += !fs::is_regular_file(folder_.run_dir / name);
    EXPECT_EQ(missing, 0);
    kills_with_a_program_missing += missing > 0;
  };

  for (int applied = 1; applied <= swaps; ++applied) {
    SCOPED_TRACE("update killed after swap " + std::to_string(applied));
    ASSERT_EQ(ApplyAndDieAfter(folder_.run_dir, applied), 77);
    check();
    const fs::path killed = fs::path(folder_.base.path()) / ("killed after " + std::to_string(applied));
    CopyBoth(folder_.run_dir, killed);
    KillTheUndoAfterEachChange(killed, folder_.run_dir, before, check);
  }
  EXPECT_EQ(kills_with_a_program_missing, 0);
}

TEST_F(PackageApply, AnUndoKilledAgainAndAgainStillEndsWithTheFolderAsItWas) {
  ManyFiles(folder_);
  ASSERT_TRUE(folder_.Pack());
  const Tree before = Snapshot(folder_.run_dir);
  ASSERT_EQ(ApplyAndDieAfter(folder_.run_dir, SwapCount(ManyFiles)), 77);

  // Every start makes one change of the undo and is killed: each must build on the last.
  int runs = 0;
  while (testing::RecoverAndDieAfter(folder_.run_dir, 1) == 77) ASSERT_LT(++runs, 1000);
  EXPECT_EQ(testing::Lost(before, Snapshot(folder_.run_dir)), 0);
  EXPECT_EQ(Snapshot(folder_.run_dir), before);
  EXPECT_TRUE(WorkDirGone());
}

// A saved copy that has gone (here deleted while the update runs) cannot be put back: the user is told which
// file is missing instead of "every file restored", and the journal stays for another attempt.
TEST_F(PackageApply, AFileThatCannotBeRestoredIsNamedAndNeverReportedRestored) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  Unmovable unmovable(folder_.run_dir / "zz" / "last.txt");
  if (!unmovable.held()) GTEST_SKIP() << "this file system cannot make a file immutable";
  ApplyOptions options;
  options.after_step = [this](int) {
    std::error_code ec;
    fs::remove(WorkDir(folder_.run_dir) / "backup" / "lib" / "core.txt", ec);
  };

  const ApplyResult result = ApplyUpdate(folder_.run_dir, options);

  EXPECT_FALSE(result.applied);
  EXPECT_EQ(result.message.find("所有文件已恢复原样"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("lib/core.txt"), std::string::npos) << result.message;
  EXPECT_TRUE(fs::exists(JournalPath(folder_.run_dir)));
}

TEST_F(PackageApply, WithoutThePackageALostFileIsReportedAndNothingCountsAsDone) {
  folder_.FillContent();
  ASSERT_TRUE(folder_.Pack());
  ASSERT_EQ(ApplyAndDieAfter(folder_.run_dir, 5), 77);
  fs::remove(folder_.run_dir / kPackageName);
  fs::remove(WorkDir(folder_.run_dir) / "backup" / "bridgewick");

  ApplyResult result = FinishInterrupted(folder_.run_dir);

  EXPECT_FALSE(result.applied);
  EXPECT_NE(result.message.find("bridgewick"), std::string::npos) << result.message;
  EXPECT_TRUE(fs::exists(JournalPath(folder_.run_dir)));
  // Asked again, the answer stays the same: the undo does not pretend on its second run either.
  result = FinishInterrupted(folder_.run_dir);
  EXPECT_FALSE(result.applied);
  EXPECT_NE(result.message.find("bridgewick"), std::string::npos) << result.message;
}

// A journal names only paths inside the folder; one that names another place is not acted on.
TEST_F(PackageApply, AJournalThatNamesAPlaceOutsideTheFolderIsNotFollowed) {
  const fs::path outside = fs::path(folder_.base.path()) / "outside.txt";
  ASSERT_TRUE(testing::WriteFile(outside, "keep me"));
  const Tree before = Snapshot(folder_.base.path());
  for (const std::string& line :
       {std::string("P ../outside.txt\n"), "P /" + outside.relative_path().string() + "\n",
        "D ../" + folder_.run_dir.filename().string() + "\n"}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(testing::WriteFile(JournalPath(folder_.run_dir), "B lib/core.txt\n" + line));
    std::string message;
    EXPECT_FALSE(RecoverInterrupted(folder_.run_dir, &message));
    EXPECT_FALSE(message.empty());
    fs::remove_all(WorkDir(folder_.run_dir));
    EXPECT_EQ(Snapshot(folder_.base.path()), before);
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
