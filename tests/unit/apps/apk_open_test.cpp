// "一键关联" followed by a real xdg-open of an APK under a temporary HOME and session bus: the program the
// desktop starts is the one that ran the association, in an installed tree and in a build folder whose run
// directory lies elsewhere (BRIDGEWICK_RUN_DIR). Stand-ins take the program's place and record their
// argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "apps/posix/file_association_posix.h"
#include "apps/tool_runs.h"
#include "core/command_runner.h"
#include "core/files.h"
#include "fixtures/apk_builder.h"
#include "fixtures/temp_dir.h"
#include "platform/system.h"

namespace bw::apps {
namespace {

namespace fs = std::filesystem;

class OpenApkAfterAssociation : public ::testing::Test {
 protected:
  void SetUp() override {
    // xdg-open's generic road splits the Exec key at blanks: a plain folder name.
    ASSERT_FALSE(root_.path().empty());
    folders_ = {root_.File("home/.local/share"), root_.File("home/.config"), {root_.File("usr/share")}};
    const std::map<std::string, std::string> env = {
        {"HOME", root_.File("home")},
        {"XDG_DATA_HOME", folders_.data_home},
        {"XDG_CONFIG_HOME", folders_.config_home},
        {"XDG_DATA_DIRS", root_.File("usr/share")},  // whatever this machine has installed stays out
        {"XDG_CONFIG_DIRS", root_.File("etc")},
        {"XDG_CURRENT_DESKTOP", "X-Generic"},
        {"DISPLAY", ":97"},  // xdg-open asks the desktop only when a display is named; none is used
        {"PATH", root_.File("usr/bin") + ":" + platform::EnvironmentValue("PATH").value_or("/usr/bin:/bin")},
    };
    for (const auto& [name, value] : env) {
      saved_[name] = platform::EnvironmentValue(name.c_str());
      setenv(name.c_str(), value.c_str(), 1);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string error;
    apk_ = root_.File("download/demo.apk");
    ASSERT_TRUE(core::CreateDirectoryTree(root_.File("download")));
    ASSERT_TRUE(testing::BuildApk(testing::ApkSpec{}, apk_, &error)) << error;
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

  // A program that writes its own path and its arguments, one a line, to <root>/opened.
  std::string StandIn(const std::string& relative) {
    const std::string path = root_.File(relative);
    EXPECT_TRUE(testing::WriteTextFile(
        path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + root_.File("opened") + "'\n"));
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // The package's own entry, as it ships.
  void InstallPackageEntry() {
    const std::string entry = testing::ReadTextFile(std::string(BW_PACKAGING_DIR) + "/" + kPackageEntryName);
    ASSERT_FALSE(entry.empty());
    ASSERT_TRUE(testing::WriteTextFile(root_.File("usr/share/applications/") + kPackageEntryName, entry));
  }

  // xdg-open of the APK, in a session bus of its own when dbus-run-session is installed; its exit status.
  int XdgOpen() {
    std::remove(root_.File("opened").c_str());
    const std::string xdg_open = platform::FindOnPath("xdg-open");
    if (xdg_open.empty()) return -100;
    core::Command command{xdg_open, {apk_}, {}};
    const std::string session = platform::FindOnPath("dbus-run-session");
    if (!session.empty()) command = core::Command{session, {"--", xdg_open, apk_}, {}};
    const ToolRun run = RunUnder(runner_, command, WithLimit({}, std::chrono::seconds(60)));
    EXPECT_TRUE(run.completed) << run.Log();
    return run.exit_status;
  }

  testing::TempDir root_{false};
  XdgFolders folders_;
  std::string apk_;
  core::ProcessCommandRunner runner_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(OpenApkAfterAssociation, InstalledProgramUsesThePackageEntry) {
  const std::string program = StandIn("usr/bin/bridgewick");
  InstallPackageEntry();
  // A new user has no entries folder of their own; another has the entry an earlier version wrote for a run
  // directory that holds no program.
  for (const bool stale_entry : {false, true}) {
    SCOPED_TRACE(stale_entry ? "stale entry" : "no entries folder");
    fs::remove_all(folders_.data_home);
    fs::remove_all(folders_.config_home);
    const std::string stale = folders_.data_home + "/applications/" + kDesktopEntryName;
    if (stale_entry) {
      ASSERT_TRUE(
          testing::WriteTextFile(stale, DesktopEntryText(folders_.data_home + "/bridgewick/bridgewick", "")));
    }

    const AssociationReport report = AssociateApkFilesIn(runner_, folders_, program, "", {});
    ASSERT_TRUE(report.ok) << (report.failures.empty() ? "" : report.failures.front());
    EXPECT_TRUE(report.package_entry);
    EXPECT_FALSE(fs::exists(stale));
    const std::string list = testing::ReadTextFile(folders_.config_home + "/mimeapps.list");
    EXPECT_NE(list.find(std::string(kApkMimeType) + "=" + kPackageEntryName), std::string::npos) << list;

    ASSERT_EQ(XdgOpen(), 0);
    EXPECT_EQ(testing::ReadTextFile(root_.File("opened")), program + "\n" + apk_ + "\n");
  }
}

TEST_F(OpenApkAfterAssociation, OtherCopiesNameThemselves) {
  struct Case {
    const char* name;
    const char* program;  // below root
    bool package_installed;
    const char* exec;  // the Exec key's program; empty: the program's full path
  };
  const Case cases[] = {
      // A build folder with BRIDGEWICK_RUN_DIR elsewhere, beside an installed package that runs another file.
      {"build folder beside the package", "build/bridgewick", true, ""},
      {"build folder alone", "build/bridgewick", false, ""},
      // Found on PATH under its own name, without the package's entry: the command is enough.
      {"on PATH without the entry", "usr/bin/bridgewick", false, "bridgewick"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_.File("usr"));
    fs::remove_all(root_.File("build"));
    if (c.package_installed) {
      StandIn("usr/bin/bridgewick");
      InstallPackageEntry();
    }
    const std::string program = StandIn(c.program);

    const AssociationReport report = AssociateApkFilesIn(runner_, folders_, program, "", {});
    ASSERT_TRUE(report.ok) << (report.failures.empty() ? "" : report.failures.front());
    EXPECT_FALSE(report.package_entry);
    const std::string entry =
        testing::ReadTextFile(folders_.data_home + "/applications/" + kDesktopEntryName);
    EXPECT_EQ(ReadDesktopEntryKeys(entry).program, *c.exec ? c.exec : program) << entry;

    ASSERT_EQ(XdgOpen(), 0);
    EXPECT_EQ(testing::ReadTextFile(root_.File("opened")), program + "\n" + apk_ + "\n");
  }
}

}  // namespace
}  // namespace bw::apps
