/*
 * Runs ExtractArchive and ListArchive end to end with real 7-Zip binaries, once for /usr/bin/7zz
 * and once for /usr/bin/7z, skipping whichever is absent. Each test builds archives with "7z a"
 * from files laid out in a scratch work folder. It extracts each into its own fresh target and
 * checks the ArchiveEnd, the files written and the error text. Unsafe or cancelled archives must
 * leave the target empty. Error texts may hold no English word apart from the paths and targets
 * they name.
 */
#include "toolkit/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "fixtures/own_language.h"
#include "fixtures/temp_dir.h"
#include "real_tools.h"

namespace bw::toolkit {
namespace {

namespace fs = std::filesystem;

// Sorted paths relative to folder, found recursively; an empty result means nothing was written
// there.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(item.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Archives made by the real 7-Zip from files laid out in a work folder, each unpacked into its own target.
class ArchiveTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The parameter picks the 7-Zip binary that this instance's tool folder uses.
  ArchiveTest() : tools_(GetParam()) {}
  void SetUp() override {
    if (!tools_.HasSevenZip()) GTEST_SKIP() << GetParam() << " is not installed";
    work_ = tools_.Scratch("work");
    bw::testing::WriteTextFile(work_ + "/inside/good.txt", "good\n");
    bw::testing::WriteTextFile(work_ + "/inside/sub/deeper/a.txt", "a\n");
    // evil.txt sits one level above "inside", where archives are made, so "../evil.txt" names it.
    bw::testing::WriteTextFile(work_ + "/evil.txt", "evil\n");
  }
  // Runs "7z a ARGS…" in work_/inside.
  void Make(const std::vector<std::string>& args) {
    // The working folder is work_/inside, so the relative names in args resolve there.
    core::Command command{tools_.ToolDir() + "7z", {"a"}, work_ + "/inside"};
    command.args.insert(command.args.end(), args.begin(), args.end());
    const core::CommandResult made = runner_.Run(command);
    ASSERT_EQ(made.exit_status, 0) << made.output;
  }
  std::string Target(const std::string& name) { return tools_.Scratch("targets/" + name); }

  testing::RealToolFolder tools_;
  std::string work_;
  core::ProcessCommandRunner runner_;
};

TEST_P(ArchiveTest, UnpacksAPlainArchiveAndKeepsExistingFiles) {
  const std::string archive = work_ + "/plain.7z";
  // Stores good.txt, sub, sub/deeper and sub/deeper/a.txt, the four entries counted below.
  Make({archive, "good.txt", "sub"});
  const std::string target = Target("plain");
  bw::testing::WriteTextFile(target + "/good.txt", "mine\n");

  const ArchiveResult result =
      ExtractArchive(runner_, tools_.ToolDir(), archive, target, "sub/deeper/a.txt", {});
  ASSERT_EQ(result.end, ArchiveEnd::kDone) << result.error << "\n" << result.output;
  EXPECT_EQ(bw::testing::ReadTextFile(target + "/sub/deeper/a.txt"), "a\n");
  EXPECT_EQ(bw::testing::ReadTextFile(target + "/good.txt"), "mine\n");  // -aos: the existing file wins
  EXPECT_EQ(result.entries.size(), 4u);

  // A link that stays inside is unpacked as a link; a 7z archive keeps its target as content.
  fs::create_symlink("good.txt", work_ + "/inside/inlink");
  const std::string linked = work_ + "/linked.7z";
  // -snl stores the link itself rather than the file it points to.
  Make({"-snl", linked, "inlink", "good.txt"});
  const std::string link_target = Target("linked");
  const ArchiveResult with_link =
      ExtractArchive(runner_, tools_.ToolDir(), linked, link_target, "inlink", {});
  ASSERT_EQ(with_link.end, ArchiveEnd::kDone) << with_link.error << "\n" << with_link.output;
  // The link is recreated with its relative target unchanged.
  EXPECT_EQ(fs::read_symlink(link_target + "/inlink"), "good.txt");

  // 7z's success, but not the file the caller needs.
  const ArchiveResult missing =
      ExtractArchive(runner_, tools_.ToolDir(), archive, Target("missing"), "adb", {});
  EXPECT_EQ(missing.end, ArchiveEnd::kMissingFile) << missing.output;
}

TEST_P(ArchiveTest, RefusesEscapingEntriesBeforeWritingAnything) {
  struct Case {
    const char* name;
    std::vector<std::string> make;
    std::string entry;
    std::string reason;
  };
  const std::string absolute_evil = work_ + "/evil.txt";
  const Case cases[] = {
      {"dotdot.7z", {"-spf", "../evil.txt", "good.txt"}, "../evil.txt", "跳出了目标文件夹"},
      {"absolute.7z", {"-spf", absolute_evil}, absolute_evil, "绝对路径"},
      {"link.7z", {"-snl", "outlink", "good.txt"}, "outlink", "目标文件夹之外的链接：/etc/passwd"},
      {"link.tar", {"-snl", "outlink", "good.txt"}, "outlink", "目标文件夹之外的链接：/etc/passwd"},
  };
  fs::create_symlink("/etc/passwd", work_ + "/inside/outlink");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = work_ + "/" + c.name;
    std::vector<std::string> args = c.make;
    // Puts the archive path after a leading switch, e.g. {"-spf", archive, "../evil.txt",
    // "good.txt"}.
    args.insert(args.begin() + (args.front() == "-spf" || args.front() == "-snl" ? 1 : 0), archive);
    Make(args);
    const std::string target = Target(c.name);
    const ArchiveResult result = ExtractArchive(runner_, tools_.ToolDir(), archive, target, "", {});
    EXPECT_EQ(result.end, ArchiveEnd::kUnsafeEntry) << result.output;
    ASSERT_TRUE(result.unsafe.has_value());
    EXPECT_EQ(result.unsafe->path, c.entry);
    EXPECT_NE(result.error.find(c.entry), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    // English may appear only inside the archive path, the entry and the link target that the
    // error quotes.
    EXPECT_EQ(bw::testing::EnglishWordIn(result.error, {archive, c.entry, "/etc/passwd"}), "")
        << result.error;
    // Nothing reached the target, and the file outside was not overwritten.
    EXPECT_TRUE(Tree(target).empty());
    EXPECT_EQ(bw::testing::ReadTextFile(absolute_evil), "evil\n");
  }
}

TEST_P(ArchiveTest, ReportsUnreadableArchivesAndAMissingTool) {
  bw::testing::WriteTextFile(work_ + "/junk.7z", "junk\n");
  const ArchiveResult junk =
      ExtractArchive(runner_, tools_.ToolDir(), work_ + "/junk.7z", Target("junk"), "", {});
  // A file that is not an archive and a missing file both end as kUnreadable.
  EXPECT_EQ(junk.end, ArchiveEnd::kUnreadable) << junk.output;
  const ArchiveResult absent = ListArchive(runner_, tools_.ToolDir(), work_ + "/absent.7z", {});
  EXPECT_EQ(absent.end, ArchiveEnd::kUnreadable) << absent.output;
  // A scratch folder with no 7z in it gives kToolMissing instead of a run failure.
  const ArchiveResult no_tool = ListArchive(runner_, tools_.Scratch("empty") + "/", work_ + "/junk.7z", {});
  EXPECT_EQ(no_tool.end, ArchiveEnd::kToolMissing) << no_tool.error;
  // Shown behind Chinese captions (an extension's or the tool package's installation).
  for (const ArchiveResult* failed : {&junk, &absent, &no_tool}) {
    EXPECT_EQ(bw::testing::EnglishWordIn(failed->error, {work_ + "/junk.7z", work_ + "/absent.7z"}), "")
        << failed->error;
  }
}

TEST_P(ArchiveTest, ACancelledCallWritesNothing) {
  const std::string archive = work_ + "/plain.7z";
  Make({archive, "good.txt"});
  core::CancelToken token;
  // Cancelled before the call, so extraction must stop before writing anything.
  token.Cancel();
  core::RunControl control;
  control.cancel = token;
  const std::string target = Target("cancelled");
  const ArchiveResult result = ExtractArchive(runner_, tools_.ToolDir(), archive, target, "", control);
  EXPECT_EQ(result.end, ArchiveEnd::kCancelled) << result.error;
  EXPECT_TRUE(Tree(target).empty());
}

INSTANTIATE_TEST_SUITE_P(RealSevenZip, ArchiveTest, ::testing::Values("/usr/bin/7zz", "/usr/bin/7z"),
                         [](const auto& param_info) {
                           // Instance names must be identifiers, so each path maps to a fixed
                           // name.
                           return param_info.param == "/usr/bin/7zz" ? "SevenZipZ" : "P7zip";
                         });

}  // namespace
}  // namespace bw::toolkit
