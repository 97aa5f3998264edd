/*
 * Exercises extension installation end to end with the real 7-Zip on temporary run directories.
 * Archives are unpacked into Data/Addon, or refused when they climb out, hold no extension, expand
 * past the size limit or the free space, or fail to unpack, and each refusal must leave no partial
 * folder behind. Free space comes from a function passed in InstallLimits, and a child process
 * with its own small tmpfs produces a really full disk. The rest covers listing installed
 * extensions, deleting caches, telling share links apart and choosing a terminal to run an
 * extension.
 */
#include "extensions/installed.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>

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
  // Skips when no 7-Zip is found; otherwise the tool folder gets a 7z link to it, and an aria2c
  // link only when aria2 is installed, which the direct-link test checks before it runs.
  void SetUp() override {
    if (!archives_.ok()) GTEST_SKIP() << "7-Zip is not installed";
    fs::create_directories(dir_.File("ADB"));
    fs::create_symlink(testing::RealSevenZipProgram(), dir_.File("ADB/7z"));
    if (fs::exists("/usr/bin/aria2c")) fs::create_symlink("/usr/bin/aria2c", dir_.File("ADB/aria2c"));
  }
  std::string RunDir() const { return dir_.path(); }
  std::string ToolDir() const { return dir_.File("ADB/"); }
  std::string Addon() const { return RunDir() + "/Data/Addon"; }
  // What Data/Addon holds besides its own folders: a staging folder left behind shows here.
  std::vector<std::string> AddonLeftovers() const {
    std::vector<std::string> left;
    // The error_code form makes a missing Data/Addon give an empty list instead of throwing.
    std::error_code error;
    for (const auto& item : fs::directory_iterator(Addon(), error)) {
      const std::string name = item.path().filename().string();
      if (name != "Installed" && name != "ICON") left.push_back(name);
    }
    return left;
  }

  bw::testing::TempDir dir_;
  testing::AddonArchives archives_;
  core::ProcessCommandRunner runner_;
};

// Reinstalling over an existing extension keeps files already on disk: both the edited conf and
// the first run.sh survive the second archive.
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
  // run.sh still holds the first version, so existing files are left alone in general, not only
  // the user's settings.
  EXPECT_EQ(ReadTextFile(RunDir() + "/Data/Addon/Installed/My_Tool/run.sh"), "echo one\n");
}

TEST_F(ExtensionInstallTest, RefusesArchivesThatClimbOutOrHoldNoExtension) {
  // root sits one level inside "hostile", so "../evil.sh" packed from root names a file outside
  // the packed tree.
  const std::string root = archives_.Folder("hostile/inside");
  WriteTextFile(root + "/Data/Addon/Installed/X/run.sh", "x");
  WriteTextFile(archives_.Folder("hostile") + "/evil.sh", "evil");
  WriteTextFile(root + "/readme.txt", "no extension here");
  struct Case {
    std::string archive;
    const char* why;
  };
  // The climbing archive is packed with -spf so its "../evil.sh" entry keeps the climbing path,
  // and it also holds a valid extension X that must not be installed either; the missing archive
  // has an empty reason, which find matches at position 0, so only its failure is checked.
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

// Bytes that do not compress, the same on every run.
std::string NoiseBytes(size_t size) {
  // A fixed seed makes the same bytes on every run.
  std::mt19937 generator(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Reports 1 TiB free for any folder, so only the size limit can refuse.
std::optional<std::uint64_t> Plenty(const std::string&) { return std::uint64_t{1} << 40; }

TEST_F(ExtensionInstallTest, RefusesAnArchiveThatExpandsPastTheLimitOrTheFreeSpace) {
  // Six MiB of zeros pack to under 64 KiB, as the next line asserts, so the archive is small while
  // its unpacked size is large.
  const std::string bomb = archives_.Make("bomb.7z", "Bomb", "echo\n",
                                          {{"Data/Addon/Installed/Bomb/zeros", std::string(6 << 20, '\0')}});
  ASSERT_LT(fs::file_size(bomb), 64u << 10);
  std::vector<std::string> probed;
  // Records each folder it is asked about; the final check expects one probe in all, for
  // Data/Addon.
  auto two_megabytes_free = [&](const std::string& folder) -> std::optional<std::uint64_t> {
    probed.push_back(folder);
    return std::uint64_t{2} << 20;
  };
  struct Case {
    const char* name;
    InstallLimits limits;
    std::string why;
  };
  // The limit case reports 6.0 MB against 5.0 MB; the free-space case expects 7.4 MB needed
  // against 2.0 MB free, more than the unpacked size alone.
  const Case cases[] = {
      {"past the limit", {5 << 20, Plenty}, "压缩包解压后有 6.0 MB，超过扩展的上限 5.0 MB，未解压"},
      {"past the free space",
       {kMaxExtensionBytes, two_megabytes_free},
       "磁盘空间不足：" + Addon() + " 所在磁盘剩余 2.0 MB，解压需要 7.4 MB，未解压"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallResult result = InstallArchive(runner_, ToolDir(), RunDir(), bomb, {}, c.limits);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.why);
    EXPECT_FALSE(fs::exists(Addon() + "/Installed/Bomb"));
    EXPECT_EQ(AddonLeftovers(), std::vector<std::string>{});
  }
  EXPECT_EQ(probed, std::vector<std::string>{Addon()});

  // With a 7 MiB limit and plenty of space the same archive installs, the 6 MiB file arrives
  // whole, and no staging folder is left.
  const InstallResult fits = InstallArchive(runner_, ToolDir(), RunDir(), bomb, {}, {7 << 20, Plenty});
  ASSERT_TRUE(fits.ok) << fits.error;
  EXPECT_EQ(fs::file_size(Addon() + "/Installed/Bomb/zeros"), 6u << 20);
  EXPECT_EQ(AddonLeftovers(), std::vector<std::string>{});
}

TEST_F(ExtensionInstallTest, AFailedUnpackLeavesNothingThatShowsAsInstalled) {
  // Noise does not compress, so the packed data fills most of the 3 MiB file and its middle lies
  // inside that data rather than in the listing.
  const std::string archive = archives_.Make(
      "damaged.7z", "Damaged", "echo\n", {{"Data/Addon/Installed/Damaged/data.bin", NoiseBytes(3 << 20)}});
  ASSERT_FALSE(archive.empty());
  {
    // The listing at the end stays readable; the packed data no longer matches its checksum.
    std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(fs::file_size(archive) / 2));
    file.write(std::string(16, '\0').data(), 16);
  }
  const InstallResult result = InstallArchive(runner_, ToolDir(), RunDir(), archive, {});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.archive.output.find("CRC Failed"), std::string::npos) << result.archive.output;
  // The error must begin with the unpack-failure prefix; rfind from position 0 tests a prefix.
  EXPECT_EQ(result.error.rfind("解压失败，未安装：", 0), 0u) << result.error;
  EXPECT_FALSE(fs::exists(Addon() + "/Installed/Damaged"));
  // ListInstalledExtensions finding nothing shows no half-unpacked folder is taken for an
  // extension.
  EXPECT_TRUE(ListInstalledExtensions(RunDir()).empty());
  EXPECT_EQ(AddonLeftovers(), std::vector<std::string>{});
}

// Runs body in a child process in which folder is a new 1 MiB tmpfs of its own (a user and mount
// namespace: no privilege needed, and nothing outside the child sees it). nullopt when the system allows no
// such namespace. body must not use test assertions: its answer is checked here.
std::optional<std::string> OnASmallDisk(const std::string& folder, const std::function<std::string()>& body) {
  // The pipe carries the child's answer back; the parent reads until the child's write end closes.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  // Maps root inside the new user namespace to the caller's own uid and gid, a single-id mapping
  // an unprivileged process may write.
  const std::string uid_map = "0 " + std::to_string(getuid()) + " 1";
  const std::string gid_map = "0 " + std::to_string(getgid()) + " 1";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    auto write_to = [](const char* path, const std::string& text) {
      const int fd = open(path, O_WRONLY);
      const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    std::string answer = "no namespace";
    // Order matters: setgroups must be denied before an unprivileged process may write gid_map,
    // and / is made recursively private so the tmpfs mount does not propagate out of the child's
    // mount namespace.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write_to("/proc/self/setgroups", "deny") &&
        write_to("/proc/self/uid_map", uid_map) && write_to("/proc/self/gid_map", gid_map) &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0) {
      // The "ran\n" prefix tells the parent the body really ran; any other answer means the
      // namespace could not be set up.
      answer = "ran\n" + body();
    }
    for (size_t sent = 0; sent < answer.size();) {
      const ssize_t n = write(pipe_ends[1], answer.data() + sent, answer.size() - sent);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    // _exit leaves without running exit handlers or flushing stdio buffers copied from the test
    // process.
    _exit(0);
  }
  // Closing the parent's copy of the write end lets read see end of file once the child exits.
  close(pipe_ends[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
  close(pipe_ends[0]);
  int status = 0;
  // A failed fork, a failed wait or an answer without the prefix all give nullopt; otherwise the
  // four prefix characters are cut off.
  if (child < 0 || waitpid(child, &status, 0) != child || !answer.starts_with("ran\n")) return std::nullopt;
  return answer.substr(4);
}

TEST_F(ExtensionInstallTest, AFullDiskIsNamedAndLeavesNothingBehind) {
  const std::string archive =
      archives_.Make("big.7z", "Big", "echo\n", {{"Data/Addon/Installed/Big/data.bin", NoiseBytes(3 << 20)}});
  ASSERT_FALSE(archive.empty());
  fs::create_directories(Addon());
  // The body returns a string instead of asserting, with four parts joined by newlines, so each
  // error must stay on one line for the count below to hold.
  const std::optional<std::string> answer = OnASmallDisk(Addon(), [&] {
    // The real free space refuses it first; told there is room, 7z fills the disk.
    const InstallResult checked = InstallArchive(runner_, ToolDir(), RunDir(), archive, {});
    const InstallResult filled =
        InstallArchive(runner_, ToolDir(), RunDir(), archive, {}, {kMaxExtensionBytes, Plenty});
    std::string left;
    for (const std::string& name : AddonLeftovers()) left += name + " ";
    return checked.error + "\n" + filled.error + "\n" + left + "\n" +
           (fs::exists(Addon() + "/Installed/Big") ? "installed" : "absent");
  });
  if (!answer) GTEST_SKIP() << "this system allows no user and mount namespace";
  std::vector<std::string> lines;
  std::istringstream in(*answer);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << *answer;
  // The tmpfs reports 1.0 MB free; the needed figure is left open by matching only the prefix.
  EXPECT_EQ(lines[0].rfind("磁盘空间不足：" + Addon() + " 所在磁盘剩余 1.0 MB，解压需要 ", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1], "磁盘空间不足：解压到 " + Addon() + " 时磁盘已满，未安装");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "absent");
}

TEST_F(ExtensionInstallTest, InstallsFromADirectLinkAndDeletesTheCache) {
  if (!fs::exists(ToolDir() + "aria2c")) GTEST_SKIP() << "aria2 is not installed";
  const std::string archive = archives_.Make("store.7z", "Store_Tool", "echo store\n");
  const std::string bytes = ReadTextFile(archive);
  bw::net::testing::LoopbackServer server;
  // The loopback server serves the archive bytes at this one path; the failing case asks for a
  // path with no handler.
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
  // The download cache must be gone after a success and after a failed download alike.
  EXPECT_FALSE(fs::exists(RunDir() + "/Data/Addon/Cache"));

  const InstallResult missing = InstallFromStore(web, runner_, ToolDir(), RunDir(),
                                                 server.Url("/pkg/none.7z"), net::CloudDriveSettings{}, {});
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(fs::exists(RunDir() + "/Data/Addon/Cache"));
}

TEST(InstalledList, SortedWithSpacesForUnderscoresAndIconsWhereTheyExist) {
  bw::testing::TempDir dir;
  // Folders in upper and lower case and one with a non-ASCII name, plus a plain file that must not
  // be listed.
  for (const char* folder : {"b_tool", "A_Tool", "a_tool", "中文"}) {
    fs::create_directories(dir.File(std::string("Data/Addon/Installed/") + folder));
  }
  WriteTextFile(dir.File("Data/Addon/Installed/not-a-folder"), "");
  WriteTextFile(dir.File("Data/Addon/ICON/b_tool.ico"), "icon");
  const std::vector<InstalledExtension> list = ListInstalledExtensions(dir.path());
  ASSERT_EQ(list.size(), 4u);
  std::vector<std::string> names;
  for (const auto& e : list) names.push_back(e.display_name);
  // The expected order matches byte order: upper case before lower, UTF-8 text after ASCII;
  // underscores show as spaces.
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
  // The cache clear removes a Staging- folder but keeps a plain file whose name starts the same
  // way.
  WriteTextFile(dir.File("Data/Addon/Staging-a1B2c3/Data/Addon/Installed/t/run.sh"), "x");
  WriteTextFile(dir.File("Data/Addon/Staging-notes"), "a file of the user's");
  EXPECT_TRUE(DeleteFolder(dir.File("Data/Addon/Installed/t")));
  ClearExtensionCache(dir.path());
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Installed/t")));
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Cache")));
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Notice")));
  EXPECT_TRUE(fs::exists(dir.File("Data/Addon/ICON/t.ico")));
  EXPECT_FALSE(fs::exists(dir.File("Data/Addon/Staging-a1B2c3")));
  EXPECT_TRUE(fs::exists(dir.File("Data/Addon/Staging-notes")));
}

TEST(ShareLinks, OnlyTheDrivesOwnHostIsResolved) {
  const net::CloudDriveSettings drive;
  // Only the drive's own host counts: a local URL or a host that merely begins with the drive's
  // host is not a share link.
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
  // The rows expect x-terminal-emulator over xterm, gnome-terminal and konsole with their own
  // working-directory flags, and konsole found through the second PATH entry. Every launch runs
  // the script with sh, keeps the run directory as working directory and puts the tool folder,
  // without its trailing slash, before PATH.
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
  // With no terminal present anywhere on PATH there is no launch.
  EXPECT_FALSE(
      ExtensionLaunchFor(ext, "/r", "/r/ADB/", "/usr/bin", [](const std::string&) { return false; }));
}

}  // namespace
}  // namespace bw::extensions
