/*
 * Tests for APK file association on XDG desktops: writing the desktop entry, merging defaults into
 * mimeapps.list and reading entry keys back are checked as pure text functions. The
 * AssociationInHome fixture points the XDG variables at a temporary home, runs AssociateApkFilesIn
 * and asks xdg-mime which desktop entry is the default for both APK types. A write blocked by a
 * file in place of a folder must come back as a failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "apps/posix/file_association_posix.h"
#include "core/command_runner.h"
#include "core/tool_output.h"
#include "fixtures/temp_dir.h"
#include "platform/system.h"

namespace bw::apps {
namespace {

TEST(DesktopEntry, QuotesTheProgramForTheExecKey) {
  // A path with a space, % and double quotes must be quoted: % is doubled and each quote gets a
  // backslash, which the desktop file's string escaping doubles again.
  const std::string text = DesktopEntryText("/opt/my tools/100%\"x\"/bridgewick", "");
  EXPECT_NE(text.find("Exec=\"/opt/my tools/100%%\\\\\"x\\\\\"/bridgewick\" %f\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("MimeType=application/vnd.android.package-archive;application/x-bridgewick-apk1;\n"),
            std::string::npos);
  // An empty icon path writes no Icon key at all.
  EXPECT_EQ(text.find("Icon="), std::string::npos);
  const std::string plain = DesktopEntryText("/a/bridgewick", "/a/ADB/apk.ico");
  // A path needing no quoting stays bare.
  EXPECT_NE(plain.find("Exec=/a/bridgewick %f\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Icon=/a/ADB/apk.ico\n"), std::string::npos);
}

TEST(MimeApps, SetsOurDefaultsAndKeepsTheRest) {
  struct Case {
    const char* existing;
    const char* want;
    const char* entry = "bridgewick.desktop";
  };
  // Cases: an empty list gets a new defaults group; an existing group keeps other types with ours
  // replaced in place; a file ending without a newline gets one before the appended group.
  const Case cases[] = {
      {"",
       "[Default Applications]\napplication/vnd.android.package-archive=bridgewick.desktop\n"
       "application/x-bridgewick-apk1=bridgewick.desktop\n"},
      {"[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "application/vnd.android.package-archive=other.desktop\ntext/html=firefox.desktop\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
       "application/vnd.android.package-archive=bridgewick.desktop\n"
       "application/x-bridgewick-apk1=bridgewick.desktop\ntext/html=firefox.desktop\n"},
      {"[Added Associations]\napplication/vnd.android.package-archive=other.desktop;",
       "[Added Associations]\napplication/vnd.android.package-archive=other.desktop;\n"
       "[Default Applications]\napplication/vnd.android.package-archive=bridgewick.desktop\n"
       "application/x-bridgewick-apk1=bridgewick.desktop\n"},
      // The package's entry replaces an earlier default of ours.
      {"[Default Applications]\napplication/vnd.android.package-archive=bridgewick.desktop\n"
       "application/x-bridgewick-apk1=bridgewick.desktop\n",
       "[Default "
       "Applications]\napplication/vnd.android.package-archive=io.github.bridgewick.Bridgewick.desktop\n"
       "application/x-bridgewick-apk1=io.github.bridgewick.Bridgewick.desktop\n",
       kPackageEntryName},
  };
  // The desktop entry name defaults to bridgewick.desktop unless a case names another.
  for (const Case& c : cases) EXPECT_EQ(MimeAppsWithDefaults(c.existing, c.entry), c.want) << c.existing;
}

TEST(DesktopEntryKeys, ReadsTheProgramAndTypesOfTheMainGroup) {
  struct Case {
    const char* name;
    const char* text;
    const char* program;
    std::vector<std::string> types;
  };
  // Only the [Desktop Entry] group counts; the program is Exec's first word, blanks around "=" are
  // trimmed, localised keys and CR line ends are ignored, and MimeType is split on ";" with no
  // empty tail.
  const Case cases[] = {
      {"plain",
       "[Desktop Entry]\nExec=bridgewick %f\nMimeType=application/vnd.android.package-archive;\n",
       "bridgewick",
       {"application/vnd.android.package-archive"}},
      {"blanks around the key", "[Desktop Entry]\nExec = /usr/bin/bw --new %U\n", "/usr/bin/bw", {}},
      {"other groups ignored",
       "[Desktop Action new]\nExec=/other\nMimeType=x/y;\n[Desktop Entry]\nName=B\n[Desktop Action "
       "two]\nExec=/b\n",
       "",
       {}},
      {"localised keys are not the key",
       "[Desktop Entry]\nExec[zh_CN]=/zh\nExec=/usr/bin/bw\n",
       "/usr/bin/bw",
       {}},
      {"Windows line ends",
       "[Desktop Entry]\r\nExec=/a/bw %f\r\nMimeType=a/b;c/d\r\n",
       "/a/bw",
       {"a/b", "c/d"}},
      {"empty", "", "", {}},
  };
  for (const Case& c : cases) {
    const DesktopEntryKeys keys = ReadDesktopEntryKeys(c.text);
    EXPECT_EQ(keys.program, c.program) << c.name;
    EXPECT_EQ(keys.mime_types, c.types) << c.name;
  }
  // What we write reads back as the same program, whatever its path holds.
  for (const std::string program :
       {"/a/bridgewick", "/opt/my tools/100%\"x\"/bw", "/o/$HOME/`id`\\b/bw", "bw"}) {
    const std::string text = DesktopEntryText(program, "");
    EXPECT_EQ(ReadDesktopEntryKeys(text).program, program) << text;
  }
}

// Into a temporary home: the files land below the XDG folders, and the desktop's own tools read them back.
class AssociationInHome : public ::testing::Test {
 protected:
  // setenv with overwrite 1 sends every XDG lookup of this process and of xdg-mime into the
  // temporary home.
  void SetUp() override {
    folders_.data_home = home_.File("data");
    folders_.config_home = home_.File("config");
    setenv("XDG_DATA_HOME", folders_.data_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folders_.config_home.c_str(), 1);
    setenv("XDG_DATA_DIRS", (folders_.data_home + ":/usr/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", home_.File("etc").c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "X-Generic", 1);
  }

  std::string Query(const std::vector<std::string>& args) {
    const std::string xdg_mime = platform::FindOnPath("xdg-mime");
    // A missing xdg-mime returns text that matches no expected answer, so the queries fail rather
    // than pass.
    if (xdg_mime.empty()) return "xdg-mime missing";
    return core::RunTool(runner_, core::Command{xdg_mime, args, {}}).text;
  }

  testing::TempDir home_{false};
  XdgFolders folders_;
  core::ProcessCommandRunner runner_;
};

TEST_F(AssociationInHome, XdgMimeNamesTheProgramForBothTypes) {
  // xdg-mime names a default only when the entry's program exists.
  const std::string program = home_.File("bridgewick");
  ASSERT_TRUE(testing::WriteTextFile(program, "#!/bin/sh\n"));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Empty icon; package_entry false shows the plain entry name was used.
  const AssociationReport report = AssociateApkFilesIn(runner_, folders_, program, "", {});
  ASSERT_TRUE(report.ok) << (report.failures.empty() ? "" : report.failures.front());
  EXPECT_FALSE(report.package_entry);
  EXPECT_TRUE(std::filesystem::exists(folders_.data_home + "/applications/bridgewick.desktop"));
  EXPECT_TRUE(std::filesystem::exists(folders_.data_home + "/mime/packages/bridgewick-apk1.xml"));
  EXPECT_TRUE(std::filesystem::exists(folders_.config_home + "/mimeapps.list"));
  EXPECT_EQ(Query({"query", "default", "application/vnd.android.package-archive"}), "bridgewick.desktop\n");
  EXPECT_EQ(Query({"query", "default", kApkOneMimeType}), "bridgewick.desktop\n");
  // The rebuilt user database knows the *.apk.1 glob.
  const std::string globs = testing::ReadTextFile(folders_.data_home + "/mime/globs2");
  // Present only if the user mime database was rebuilt after the package XML was written.
  EXPECT_NE(globs.find("application/x-bridgewick-apk1:*.apk.1"), std::string::npos) << globs;

  // A second run replaces our lines instead of piling them up.
  ASSERT_TRUE(AssociateApkFilesIn(runner_, folders_, program, "", {}).ok);
  const std::string list = testing::ReadTextFile(folders_.config_home + "/mimeapps.list");
  // The first and last match fall at the same offset only when the key appears exactly once.
  EXPECT_EQ(list.find("application/vnd.android.package-archive="),
            list.rfind("application/vnd.android.package-archive="));
}

TEST_F(AssociationInHome, AFailedWriteIsReportedNotSuccess) {
  // A file where the config folder should be: mimeapps.list cannot be written.
  ASSERT_TRUE(testing::WriteTextFile(folders_.config_home, "not a folder"));
  // Exactly one failure is expected, naming mimeapps.list, and ok must be false.
  const AssociationReport report = AssociateApkFilesIn(runner_, folders_, "/opt/bridgewick", "", {});
  EXPECT_FALSE(report.ok);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_NE(report.failures[0].find("mimeapps.list"), std::string::npos);
  // Empty XDG folders give no place to write, which must also fail.
  EXPECT_FALSE(AssociateApkFilesIn(runner_, XdgFolders{}, "/opt/bridgewick", "", {}).ok);
}

}  // namespace
}  // namespace bw::apps
