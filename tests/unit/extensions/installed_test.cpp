#include "extensions/installed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../net/loopback_server.h"
#include "addon_archives.h"
#include "extensions/catalogue.h"
#include "fixtures/temp_dir.h"

namespace bw::extensions {
namespace {

namespace fs = std::filesystem;
using bw::testing::ReadTextFile;
using bw::testing::WriteTextFile;

// A run directory whose tool folder's 7z is the real one.
class ExtensionInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!archives_.ok()) GTEST_SKIP() << "7-Zip is not installed";
    fs::create_directories(dir_.File("ADB"));
    fs::create_symlink(testing::RealSevenZipProgram(), dir_.File("ADB/7z"));
    if (fs::exists("/usr/bin/aria2c")) fs::create_symlink("/usr/bin/aria2c", dir_.File("ADB/aria2c"));
  }
  std::string RunDir() const { return dir_.path(); }
  std::string ToolDir() const { return dir_.File("ADB/"); }

  bw::testing::TempDir dir_;
  testing::AddonArchives archives_;
  core::ProcessCommandRunner runner_;
};

TEST_F(ExtensionInstallTest, InstallsAnArchiveAndKeepsFilesAlreadyThere) {
  const std::string first =
      archives_.Make("v1.7z", "My_Tool", "echo one\n", {{"Data/Addon/Installed/My_Tool/conf", "v1"}});
  InstallResult result = InstallArchive(runner_, ToolDir(), RunDir(), first, {});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.folders, std::vector<std::string>{"My_Tool"});
  EXPECT_EQ(ReadTextFile(RunDir() + "/Data/Addon/Installed/My_Tool/run.sh"), "echo one\n");
  EXPECT_TRUE(fs::exists(RunDir() + "/Data/Addon/ICON/My_Tool.ico"));

  WriteTextFile(RunDir() + "/Data/Addon/Installed/My_Tool/conf", "the user's settings");
  const std::string second =
      archives_.Make("v2.7z", "My_Tool", "echo two\n", {{"Data/Addon/Installed/My_Tool/conf", "v2"}});
  result = InstallArchive(runner_, ToolDir(), RunDir(), second, {});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(ReadTextFile(RunDir() + "/Data/Addon/Installed/My_Tool/conf"), "the user's settings");
  EXPECT_EQ(ReadTextFile(RunDir() + "/Data/Addon/Installed/My_Tool/run.sh"), "echo one\n");
}

TEST_F(ExtensionInstallTest, RefusesArchivesThatClimbOutOrHoldNoExtension) {
  const std::string root = archives_.Folder("hostile/inside");
  WriteTextFile(root + "/Data/Addon/Installed/X/run.sh", "x");
  WriteTextFile(archives_.Folder("hostile") + "/evil.sh", "evil");
  WriteTextFile(root + "/readme.txt", "no extension here");
  struct Case {
    std::string archive;
    const char* why;
  };
  const Case cases[] = {
      {archives_.Pack("climb.7z", root, {"Data", "../evil.sh"}, true), "程序目录之外"},
      {archives_.Pack("plain.7z", root, {"readme.txt"}), "没有扩展"},
      {archives_.Folder("missing.7z"), ""},
  };
  WriteTextFile(RunDir() + "/not-an-archive.7z", "text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    const InstallResult result = InstallArchive(runner_, ToolDir(), RunDir(), c.archive, {});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.why), std::string::npos) << result.error;
    EXPECT_FALSE(fs::exists(RunDir() + "/Data/Addon/Installed/X"));
    EXPECT_FALSE(fs::exists(dir_.File("../evil.sh")));
  }
}

TEST_F(ExtensionInstallTest, InstallsFromADirectLinkAndDeletesTheCache) {
  if (!fs::exists(ToolDir() + "aria2c")) GTEST_SKIP() << "aria2 is not installed";
  const std::string archive = archives_.Make("store.7z", "Store_Tool", "echo store\n");
  const std::string bytes = ReadTextFile(archive);
  bw::net::testing::LoopbackServer server;
  server.server().Get("/pkg/Store_Tool.7z", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(bytes, "application/x-7z-compressed");
  });
  server.Start();
  net::CurlWebClient web;
  const InstallResult result = InstallFromStore(
      web, runner_, ToolDir(), RunDir(), server.Url("/pkg/Store_Tool.7z"), net::CloudDriveSettings{}, {});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(fs::exists(RunDir() + "/Data/Addon/Installed/Store_Tool/run.sh"));
  EXPECT_TRUE(fs::exists(RunDir() + "/Data/Addon/ICON/Store_Tool.ico"));
  EXPECT_FALSE(fs::exists(RunDir() + "/Data/Addon/Cache"));

  const InstallResult missing = InstallFromStore(web, runner_, ToolDir(), RunDir(),
                                                 server.Url("/pkg/none.7z"), net::CloudDriveSettings{}, {});
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(fs::exists(RunDir() + "/Data/Addon/Cache"));
}

TEST(InstalledList, SortedWithSpacesForUnderscoresAndIconsWhereTheyExist) {
  bw::testing::TempDir dir;
  for (const char* folder : {"b_tool", "A_Tool", "a_tool", "中文"}) {
    fs::create_directories(dir.File(std::string("Data/Addon/Installed/") + folder));
  }
  WriteTextFile(dir.File("Data/Addon/Installed/not-a-folder"), "");
  WriteTextFile(dir.File("Data/Addon/ICON/b_tool.ico"), "icon");
  const std::vector<InstalledExtension> list = ListInstalledExtensions(dir.path());
  ASSERT_EQ(list.size(), 4u);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.display_name);
  EXPECT_EQ(names, (std::vector<std::string>{"A Tool", "a tool", "b tool", "中文"}));
  EXPECT_EQ(list[2].icon_path, dir.File("Data/Addon/ICON/b_tool.ico"));
  EXPECT_EQ(list[0].icon_path, "");
  EXPECT_EQ(list[2].path, dir.File("Data/Addon/Installed/b_tool"));
  EXPECT_TRUE(ListInstalledExtensions(dir.File("nowhere")).empty());
}

TEST(InstalledList, DeleteAndClearCache) {
  bw::testing::TempDir dir;
  WriteTextFile(dir.File("Data/Addon/Installed/t/run.sh"), "x");
  WriteTextFile(dir.File("Data/Addon/Cache/a.7z"), "x");
  WriteTextFile(dir.File("Data/Addon/Notice/n.png"), "x");
  WriteTextFile(dir.File("Data/Addon/ICON/t.ico"), "x");
  EXPECT_TRUE(DeleteFolder(dir.File("Data/Addon/Installed/t")));
  ClearExtensionCache(dir.path());
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Installed/t")));
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Cache")));
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Notice")));
  EXPECT_TRUE(fs::exists(dir.File("Data/Addon/ICON/t.ico")));
}

TEST(ShareLinks, OnlyTheDrivesOwnHostIsResolved) {
  const net::CloudDriveSettings drive;
  EXPECT_TRUE(IsShareLink("https://www.123pan.com/s/abc-def", drive));
  EXPECT_FALSE(IsShareLink("http://127.0.0.1:8080/Addon/x.7z", drive));
  EXPECT_FALSE(IsShareLink("https://www.123pan.com.evil.org/s/x", drive));
  EXPECT_FALSE(IsShareLink("not a url", drive));
}

TEST(ExtensionLaunch, OpensTheScriptInTheFirstTerminalFound) {
  struct Case {
    std::set<std::string> present;
    std::string program;
    std::vector<std::string> args;
  };
  const std::string ext = "/r/Data/Addon/Installed/t";
  const Case cases[] = {
      {{"/usr/bin/xterm", "/usr/bin/x-terminal-emulator"},
       "/usr/bin/x-terminal-emulator",
       {"-e", "sh", ext + "/run.sh"}},
      {{"/usr/bin/gnome-terminal"},
       "/usr/bin/gnome-terminal",
       {"--working-directory=/r", "--", "sh", ext + "/run.sh"}},
      {{"/opt/k/konsole"}, "/opt/k/konsole", {"--workdir", "/r", "-e", "sh", ext + "/run.sh"}},
      {{"/usr/bin/xterm"}, "/usr/bin/xterm", {"-e", "sh", ext + "/run.sh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const auto launch =
        ExtensionLaunchFor(ext, "/r", "/r/ADB/", "/usr/bin:/opt/k",
                           [&](const std::string& path) { return c.present.count(path) > 0; });
    ASSERT_TRUE(launch.has_value());
    EXPECT_EQ(launch->program, c.program);
    EXPECT_EQ(launch->args, c.args);
    EXPECT_EQ(launch->working_dir, "/r");
    EXPECT_EQ(launch->path_value, "/r/ADB:/usr/bin:/opt/k");
  }
  EXPECT_FALSE(
      ExtensionLaunchFor(ext, "/r", "/r/ADB/", "/usr/bin", [](const std::string&) { return false; }));
}

}  // namespace
}  // namespace bw::extensions
