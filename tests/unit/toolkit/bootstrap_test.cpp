/*
 * Tests how a toolkit package is chosen, read from the manifest and installed. ClassifyWindows
 * maps bitness and Windows generation to a manifest index and notice, and ReadToolkitSource pulls
 * url, name and digest from that index. InstallToolkitTest uses the real aria2c and 7-Zip and a
 * local reference server. Package builds a .7z on the server and records its SHA-256, then Install
 * runs InstallToolkit against it, so each test calls Package before Install. The install tests
 * cover success, name mismatch, missing address, unpack failure, digest checks and share links.
 */
#include "toolkit/bootstrap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "fixtures/reference_server.h"
#include "platform/system.h"
#include "real_tools.h"
#include "toolkit/file_digest.h"

namespace bw::toolkit {
namespace {

namespace fs = std::filesystem;

// Each case gives the expected index and notice: 64-bit systems choose index 0 or 2 and 32-bit
// ones index 1 or 3, by generation.
TEST(ClassifyWindows, PicksTheEntryAndNoticeForEachKindOfWindows) {
  struct Case {
    bool is_64_bit;
    int generation;
    int index;
    const char* notice;
  };
  // The cases put the boundary between the generation WindowsGenerationFor gives for 6.3 build
  // 9600, which gets the older entry, and the one it gives for 6.4 build 9841, which gets the
  // newer one.
  const int win81 = platform::WindowsGenerationFor(6, 3, 9600);
  const int version_6_4 = platform::WindowsGenerationFor(6, 4, 9841);
  const Case cases[] = {
      {true, 9, 0, "您当前使用的操作系统为：\nWindows 10/11 64位"},
      {true, 8, 0, "您当前使用的操作系统为：\nWindows 10/11 64位"},
      {true, version_6_4, 0, "您当前使用的操作系统为：\nWindows 10/11 64位"},
      {true, win81, 2, "您当前使用的操作系统为：\nWindows 7/8/8.1 64位"},
      {true, 5, 2, "您当前使用的操作系统为：\nWindows 7/8/8.1 64位"},
      {false, 8, 1, "您当前使用的操作系统为：\nWindows 10/11 32位"},
      {false, 7, 3, "您当前使用的操作系统为：\nWindows 7/8/8.1 32位"},
      {false, 0, 3, "您当前使用的操作系统为：\nWindows 7/8/8.1 32位"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.is_64_bit) + " " + std::to_string(c.generation));
    // The pair is compared as one ToolkitChoice, so the index and the notice must both match.
    EXPECT_EQ(ClassifyWindows(c.is_64_bit, c.generation), (ToolkitChoice{c.index, c.notice}));
  }
}

// The first four entries are the Windows packages by index, and the entry kLinuxX8664Entry selects
// is the only one carrying a sha256.
TEST(ReadToolkitSource, ReadsTheEntryByIndex) {
  const std::string manifest = R"({"Toolkit":[
    {"url":"https://a/w10-64","name":"w10-64"},{"url":"https://a/w10-32","name":"w10-32"},
    {"url":"https://a/w7-64","name":"w7-64"},{"url":"https://a/w7-32","name":"w7-32"},
    {"url":"https://a/linux","name":"platform-tools-linux-x86_64","sha256":"AB01"}]})";
  EXPECT_EQ(ReadToolkitSource(manifest, 2).url, "https://a/w7-64");
  // An entry without a sha256 member reads as an empty digest, not as a failure.
  EXPECT_EQ(ReadToolkitSource(manifest, 2).sha256, "");
  EXPECT_EQ(ReadToolkitSource(manifest, kLinuxX8664Entry).name, "platform-tools-linux-x86_64");
  EXPECT_EQ(ReadToolkitSource(manifest, kLinuxX8664Entry).sha256, "AB01");
  // An index past the end, a negative index and a body that is not JSON all give an empty url
  // rather than throwing.
  EXPECT_EQ(ReadToolkitSource(manifest, 5).url, "");
  EXPECT_EQ(ReadToolkitSource(manifest, -1).url, "");
  EXPECT_EQ(ReadToolkitSource("<html>", 0).url, "");
}

// The Linux package made by the real 7-Zip and served by the reference server, installed into a tool folder
// that holds only aria2c and 7z.
class InstallToolkitTest : public ::testing::Test {
 protected:
  // run_dir_ is the tool folder with its trailing "/ADB/" cut off, so ".../ADB/" becomes "..." and
  // the downloaded archive lands beside the tool folder.
  void SetUp() override {
    if (!tools_.HasAria2() || !tools_.HasSevenZip()) GTEST_SKIP() << "aria2 or 7-Zip is not installed";
    tool_dir_ = tools_.ToolDir();
    run_dir_ = tool_dir_.substr(0, tool_dir_.size() - std::string("/ADB/").size());
    work_ = tools_.Scratch("work");
  }
  // Packs files (name → content) into content/packages/<archive>.7z on the server; its SHA-256 is kept for
  // Install.
  void Package(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files) {
    // Each file is written under work_/<archive> and 7z runs with that folder as its working
    // directory, so the archive stores bare names.
    const std::string inside = work_ + "/" + archive;
    std::vector<std::string> args = {"a", server_.ContentPath("packages/" + archive + ".7z")};
    for (const auto& [name, content] : files) {
      bw::testing::WriteTextFile(inside + "/" + name, content);
      args.push_back(name);
    }
    // The packages folder must exist before 7z writes the archive into it.
    fs::create_directories(server_.ContentPath("packages"));
    const core::CommandResult made = runner_.Run(core::Command{tool_dir_ + "7z", args, inside});
    ASSERT_EQ(made.exit_status, 0) << made.output;
    // args[1] is the archive path, so sha256_ always follows the most recent Package call.
    sha256_ = FileSha256(args[1]);
  }
  ToolkitInstall Install(const std::string& url, const std::string& name) {
    return Install(url, name, sha256_);
  }
  ToolkitInstall Install(const std::string& url, const std::string& name, const std::string& sha256) {
    // A direct URL must reach the download unchanged, so calling this resolver fails the test.
    auto no_share_link = [](std::string_view) -> std::string {
      ADD_FAILURE() << "a direct link must not be resolved";
      return {};
    };
    return InstallToolkit(runner_, run_dir_, tool_dir_, {url, name, sha256}, no_share_link, {}, nullptr);
  }

  testing::RealToolFolder tools_;
  bw::testing::ReferenceServer server_;
  core::ProcessCommandRunner runner_;
  std::string tool_dir_, run_dir_, work_;
  // Until Package runs, the digest is well formed but matches no archive.
  std::string sha256_ = std::string(64, '0');
};

// The package holds a fastboot that is already in the tool folder and an aria2c that the folder
// links to the real program. Unpacking with -aos must leave both alone and only add adb.
TEST_F(InstallToolkitTest, UnpacksThePackageKeepsExistingToolsAndDeletesTheArchive) {
  Package("platform-tools",
          {{"adb", "new adb"}, {"fastboot", "new fastboot"}, {"aria2c", "packaged aria2c"}});
  bw::testing::WriteTextFile(tool_dir_ + "fastboot", "mine");
  const ToolkitInstall result = Install(server_.Url("/packages/platform-tools.7z"), "platform-tools");
  ASSERT_EQ(result.end, ToolkitEnd::kInstalled) << result.message;
  EXPECT_EQ(bw::testing::ReadTextFile(tool_dir_ + "adb"), "new adb");
  EXPECT_EQ(bw::testing::ReadTextFile(tool_dir_ + "fastboot"), "mine");  // -aos
  EXPECT_TRUE(fs::is_symlink(tool_dir_ + "aria2c"));
  // A successful install removes the <name>.7z it downloaded into run_dir_.
  EXPECT_FALSE(fs::exists(run_dir_ + "/platform-tools.7z"));
}

// A wrong name, a name that climbs out of the folder and an empty name all count as a failed
// download. The manual link is the requested URL, and nothing is unpacked.
TEST_F(InstallToolkitTest, ANameThatDoesNotMatchTheFileIsAFailedDownload) {
  Package("platform-tools", {{"adb", "new adb"}});
  for (const char* name : {"other-name", "../platform-tools", ""}) {
    SCOPED_TRACE(name);
    const ToolkitInstall result = Install(server_.Url("/packages/platform-tools.7z"), name);
    EXPECT_EQ(result.end, ToolkitEnd::kDownloadFailed);
    EXPECT_EQ(result.message, "文件下载失败，即将跳转手动下载！");
    EXPECT_EQ(result.manual_link, server_.Url("/packages/platform-tools.7z"));
    EXPECT_FALSE(fs::exists(tool_dir_ + "adb"));
  }
}

// An empty URL is reported as no address. A 404 is reported as a failed download and leaves no
// partial archive behind.
TEST_F(InstallToolkitTest, MissingAddressAndMissingFileAreReportedApart) {
  const ToolkitInstall no_address = Install("", "platform-tools");
  EXPECT_EQ(no_address.end, ToolkitEnd::kNoAddress);
  EXPECT_EQ(no_address.message, "获取下载地址失败，请检查网络状况，或者尝试使用代理服务器！");
  const ToolkitInstall missing = Install(server_.Url("/packages/none.7z"), "none");
  EXPECT_EQ(missing.end, ToolkitEnd::kDownloadFailed);
  EXPECT_FALSE(fs::exists(run_dir_ + "/none.7z"));
}

// 7z itself succeeds here ("Everything is Ok"), so the failure is decided by the missing adb. The
// message starts with the archive path and a blank line, followed by the command (with -aos) and
// its output.
TEST_F(InstallToolkitTest, APackageWithoutAdbIsAnUnpackFailureThatShowsTheCommand) {
  Package("broken-tools", {{"readme.txt", "no adb here"}});
  const ToolkitInstall result = Install(server_.Url("/packages/broken-tools.7z"), "broken-tools");
  ASSERT_EQ(result.end, ToolkitEnd::kUnpackFailed) << result.message;
  EXPECT_EQ(result.message.rfind(
                "ADB组件解压失败，请手动将 " + run_dir_ + "/broken-tools.7z 解压到ADB目录！\n\n", 0),
            0u)
      << result.message;
  EXPECT_NE(result.message.find("Everything is Ok"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("-aos"), std::string::npos);
  EXPECT_TRUE(fs::exists(run_dir_ + "/broken-tools.7z"));  // kept for the user to unpack by hand
}

// Empty, non-hex and 63-character digests count as no digest, and a digest one character off
// counts as a mismatch. In every rejected case neither adb nor the archive remains.
TEST_F(InstallToolkitTest, APackageIsUnpackedOnlyWhenTheManifestsDigestMatches) {
  Package("platform-tools", {{"adb", "new adb"}});
  const std::string url = server_.Url("/packages/platform-tools.7z");
  std::string other = sha256_;
  // Swapping the first character between '0' and '1' keeps the digest hex and 64 long but
  // different.
  other[0] = other[0] == '0' ? '1' : '0';
  struct Case {
    std::string sha256;
    ToolkitEnd end;
    const char* why;
  };
  const Case cases[] = {
      {"", ToolkitEnd::kNoDigest, "没有ADB工具包的SHA-256校验值"},
      {"not hex", ToolkitEnd::kNoDigest, "没有ADB工具包的SHA-256校验值"},
      {sha256_.substr(1), ToolkitEnd::kNoDigest, "没有ADB工具包的SHA-256校验值"},
      {other, ToolkitEnd::kDigestMismatch, "校验失败（SHA-256不一致）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sha256);
    const ToolkitInstall result = Install(url, "platform-tools", c.sha256);
    EXPECT_EQ(result.end, c.end);
    EXPECT_NE(result.message.find(c.why), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(tool_dir_ + "adb"));
    EXPECT_FALSE(fs::exists(run_dir_ + "/platform-tools.7z"));
  }
  // An upper-case copy of the digest still installs, so the comparison ignores case.
  std::string upper = sha256_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Install(url, "platform-tools", upper).end, ToolkitEnd::kInstalled);
  EXPECT_EQ(bw::testing::ReadTextFile(tool_dir_ + "adb"), "new adb");
}

// A share link goes through the resolver first and the download uses the returned direct URL. The
// manual link still shows the share link the manifest gave.
TEST_F(InstallToolkitTest, AShareLinkIsResolvedFirst) {
  Package("platform-tools", {{"adb", "new adb"}});
  std::string asked;
  const std::string direct = server_.Url("/packages/platform-tools.7z");
  const ToolkitInstall result = InstallToolkit(
      runner_, run_dir_, tool_dir_, {"https://www.123pan.com/s/xyz", "platform-tools", sha256_},
      [&](std::string_view link) {
        asked = link;
        return direct;
      },
      {}, nullptr);
  EXPECT_EQ(asked, "https://www.123pan.com/s/xyz");
  EXPECT_EQ(result.end, ToolkitEnd::kInstalled) << result.message;
  EXPECT_EQ(result.manual_link, "https://www.123pan.com/s/xyz");
}

}  // namespace
}  // namespace bw::toolkit
