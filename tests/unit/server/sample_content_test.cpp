// The sample content folder the build makes for the reference server: everything its catalogues name is
// there and is what it claims to be, and the extensions' scripts work from an unpacked package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/command_runner.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tool_folder.h"

namespace bw::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReadTextFile;

// The folder comes from a build-time definition; every relative path below is joined to it with a
// slash.
const std::string kRoot = BW_SAMPLE_CONTENT_DIR;
// ReadJson puts this address wherever a catalogue has {{base}}, and links are cut back to content
// paths by dropping the address and the slash after it.
const std::string kBase = "http://127.0.0.1:8080";

// Every app's category must be one of these names.
const std::set<std::string> kCategories = {"社交通讯", "游戏娱乐", "视频播放", "音乐播放", "新闻资讯",
                                           "生活服务", "时尚购物", "金融理财", "效率办公", "实用工具",
                                           "运动健康", "图书阅读", "摄影摄像", "学习教育", "旅行交通",
                                           "系统工具", "个性主题", "其他软件", "进阶搞机"};

json ReadJson(const std::string& relative, bool replace_base = false) {
  std::string text = ReadTextFile(kRoot + "/" + relative);
  if (replace_base) {
    // Replaces every {{base}}, whose length is 8; the search resumes where the address was
    // inserted, and the address holds no further placeholder.
    for (size_t at = text.find("{{base}}"); at != std::string::npos; at = text.find("{{base}}", at)) {
      text.replace(at, 8, kBase);
    }
  }
  // With exceptions off, a parse error gives a discarded value, so callers see is_object() return
  // false instead of a throw.
  return json::parse(text, nullptr, false);
}

// A path the catalogue names: relative, inside the folder, an existing regular file.
void ExpectContentFile(const std::string& relative) {
  SCOPED_TRACE(relative);
  const fs::path path = fs::path(relative).lexically_normal();
  // Checked first because *path.begin() on an empty path would read past the end; the ASSERT
  // leaves only this helper.
  ASSERT_FALSE(relative.empty());
  EXPECT_FALSE(path.is_absolute());
  // After lexical normalising, a path that climbs out of the folder starts with "..": "a/../../x"
  // becomes "../x".
  EXPECT_NE(*path.begin(), "..");
  EXPECT_TRUE(fs::is_regular_file(kRoot + "/" + relative));
}

struct PictureSize {
  unsigned width = 0;
  unsigned height = 0;
  // The defaulted == lets EXPECT_EQ compare width and height together.
  bool operator==(const PictureSize&) const = default;
};

// The size a PNG file's header gives; zero when the file is not a PNG.
PictureSize PngSize(const std::string& relative) {
  const std::string bytes = ReadTextFile(kRoot + "/" + relative);
  // 24 bytes cover the 8-byte signature, the 4-byte chunk length, the IHDR type at 12, and the
  // width and height at 16 and 20.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {};
  }
  auto big_endian = [&](size_t at) {
    unsigned value = 0;
    // Big-endian: bytes 00 00 00 90 give 144.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {big_endian(16), big_endian(20)};
}

TEST(SampleContentTest, AppCatalogueNamesPicturesAndPackagesThatExist) {
  const json catalogue = ReadJson("store/catalogue.json");
  ASSERT_TRUE(catalogue.is_object());
  const json& apps = catalogue["apps"];
  ASSERT_TRUE(apps.is_array());
  // Six to eight apps, each with a distinct positive id, a ten-character date, a known category, a
  // 144×144 icon, one or two 356×624 screenshots and an existing package.
  EXPECT_GE(apps.size(), 6u);
  EXPECT_LE(apps.size(), 8u);

  std::set<int> ids;
  std::set<std::string> categories;
  int with_note = 0;
  int with_two_pictures = 0;
  for (const json& app : apps) {
    SCOPED_TRACE(app.dump());
    ASSERT_TRUE(app["appid"].is_number_integer());
    EXPECT_GT(app["appid"].get<int>(), 0);
    EXPECT_TRUE(ids.insert(app["appid"].get<int>()).second) << "appid used twice";
    EXPECT_FALSE(app["name"].get<std::string>().empty());
    EXPECT_TRUE(app["views"].is_number_integer());
    EXPECT_EQ(app["updated"].get<std::string>().size(), 10u);  // YYYY-MM-DD, compared as text
    EXPECT_TRUE(kCategories.count(app["category"].get<std::string>()));
    categories.insert(app["category"].get<std::string>());
    const std::string content = app["content"].get<std::string>();
    if (content.find("-------") != std::string::npos) {
      ++with_note;
      EXPECT_NE(content.find("-------"), 0u) << "a note stands before the mark";
    }

    ExpectContentFile(app["icon"]);
    EXPECT_EQ(PngSize(app["icon"]), (PictureSize{144, 144}));
    const json& pictures = app["pictures"];
    ASSERT_TRUE(pictures.is_array());
    EXPECT_GE(pictures.size(), 1u);
    EXPECT_LE(pictures.size(), 2u);
    if (pictures.size() == 2) ++with_two_pictures;
    for (const json& picture : pictures) {
      ExpectContentFile(picture);
      EXPECT_EQ(PngSize(picture), (PictureSize{356, 624}));
    }
    ExpectContentFile(app["package"]);
  }
  // with_note and with_two_pictures must each be neither zero nor every app, so that both forms of
  // each page appear.
  EXPECT_GE(categories.size(), 4u);
  // Both kinds of details page: with and without a compatibility note, with one and with two screenshots.
  EXPECT_GT(with_note, 0);
  EXPECT_LT(with_note, static_cast<int>(apps.size()));
  EXPECT_GT(with_two_pictures, 0);
  EXPECT_LT(with_two_pictures, static_cast<int>(apps.size()));

  // Exactly three banners, each a 720×180 PNG in the folder.
  const json& banners = catalogue["banners"];
  ASSERT_TRUE(banners.is_array());
  EXPECT_EQ(banners.size(), 3u);
  for (const json& banner : banners) {
    EXPECT_TRUE(banner["id"].is_number_integer());
    ExpectContentFile(banner["img"]);
    EXPECT_EQ(PngSize(banner["img"]), (PictureSize{720, 180}));
  }
}

TEST(SampleContentTest, EachPackageIsAnApkNamedAsInTheCatalogue) {
  const json catalogue = ReadJson("store/catalogue.json");
  ASSERT_TRUE(catalogue.is_object());
  std::set<std::string> packages;
  for (const json& app : catalogue["apps"]) {
    const std::string name = app["name"];
    SCOPED_TRACE(name);
    // aapt dump badging prints the APK's label and package name; the label must equal the
    // catalogue name.
    const core::CommandResult result =
        core::RunCommand({"aapt", {"dump", "badging", kRoot + "/" + app["package"].get<std::string>()}, {}});
    ASSERT_EQ(result.end, core::RunEnd::kExited) << result.error;
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_NE(result.output.find("application-label:'" + name + "'"), std::string::npos) << result.output;
    const size_t at = result.output.find("package: name='");
    ASSERT_NE(at, std::string::npos) << result.output;
    // 15 is the length of "package: name='", and the name runs to the next quote. The set being as
    // large as the app list shows that no two apps share a package name.
    const size_t start = at + 15;
    packages.insert(result.output.substr(start, result.output.find('\'', start) - start));
  }
  EXPECT_EQ(packages.size(), catalogue["apps"].size()) << "every app has its own package name";
}

// folder is the install folder name, taken from the icon file's name.
struct Extension {
  std::string folder;
  std::string archive;  // relative to the content folder
};

std::vector<Extension> ExtensionsOfTheCatalogue() {
  const json source = ReadJson("Addon/Source.json", true);
  std::vector<Extension> extensions;
  // A missing or malformed catalogue gives an empty list, which the callers' size checks then
  // reject.
  if (!source.is_object() || !source["Addons"].is_array()) return extensions;
  for (const json& entry : source["Addons"]) {
    const std::string icon = entry.value("ICON", "");
    const std::string url = entry.value("url", "");
    // The folder is the icon's last path segment without .ico, and the archive is the url without
    // the base and its slash: base + "/Addon/X.7z" gives "Addon/X.7z". With no slash, rfind gives
    // npos and + 1 wraps to 0, which keeps the whole name.
    const std::string file = icon.substr(icon.rfind('/') + 1);
    extensions.push_back({file.substr(0, file.rfind(".ico")), url.substr(kBase.size() + 1)});
  }
  return extensions;
}

TEST(SampleContentTest, ExtensionCatalogueLinksPackagesIconsAndDescriptionsOnTheServer) {
  const json source = ReadJson("Addon/Source.json", true);
  ASSERT_TRUE(source.is_object()) << "Source.json does not parse once {{base}} is replaced";
  EXPECT_FALSE(source["name"].get<std::string>().empty());
  const json& addons = source["Addons"];
  ASSERT_TRUE(addons.is_array());
  ASSERT_EQ(addons.size(), 2u);
  for (const json& entry : addons) {
    SCOPED_TRACE(entry.dump());
    for (const char* member : {"name", "Description", "url", "ICON", "Author"}) {
      ASSERT_TRUE(entry[member].is_string()) << member;
      EXPECT_FALSE(entry[member].get<std::string>().empty()) << member;
    }
    // Direct links into the content folder, which the server answers with its base.
    for (const char* member : {"url", "ICON"}) {
      const std::string link = entry[member];
      // rfind at position 0 is a starts-with test.
      ASSERT_EQ(link.rfind(kBase + "/Addon/", 0), 0u) << link;
      ExpectContentFile(link.substr(kBase.size() + 1));
    }
    const std::string icon = entry["ICON"];
    EXPECT_EQ(icon.substr(icon.size() - 4), ".ico");
    const std::string ico = ReadTextFile(kRoot + "/" + icon.substr(kBase.size() + 1));
    // The first four bytes must match the ICO header.
    EXPECT_EQ(ico.substr(0, 4), std::string("\0\0\1\0", 4)) << "not an ICO file";
    const std::string url = entry["url"];
    EXPECT_EQ(url.substr(url.size() - 3), ".7z");
    // Each extension has a description file named after it, which must not be empty.
    const std::string description = "Addon/Descriptions/" + entry["name"].get<std::string>() + ".json";
    ExpectContentFile(description);
    EXPECT_FALSE(ReadTextFile(kRoot + "/" + description).empty());
  }
}

TEST(SampleContentTest, NoticeListsThreeBannersThatExist) {
  const std::string text = ReadTextFile(kRoot + "/Addon/Notice.json");
  const size_t open = text.find("Notice{");
  ASSERT_NE(open, std::string::npos) << text;
  const size_t close = text.find('}', open);
  ASSERT_NE(close, std::string::npos) << text;
  std::vector<std::string> names;
  // 7 skips "Notice{"; the text up to the first '}' is split on ';' and empty pieces are dropped,
  // so "a.png;b.png;c.png;" gives three names.
  std::string inside = text.substr(open + 7, close - open - 7);
  for (size_t start = 0; start <= inside.size();) {
    // A missing separator gives npos, which is cut to the text's size, so the last piece is kept
    // and start then moves past the end.
    const size_t end = std::min(inside.find(';', start), inside.size());
    if (end > start) names.push_back(inside.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(names.size(), 3u) << inside;  // the client shows the first two
  for (const std::string& name : names) {
    ExpectContentFile("Addon/Notice/" + name);
    EXPECT_EQ(PngSize("Addon/Notice/" + name), (PictureSize{775, 145})) << name;
  }
}

// The archive's entries, from 7z's technical listing: path and whether it is executable for its owner.
std::vector<std::pair<std::string, bool>> ArchiveEntries(const std::string& archive) {
  const core::CommandResult result = core::RunCommand({BW_SAMPLE_7Z, {"l", "-slt", "-ba", archive}, {}});
  EXPECT_EQ(result.exit_status, 0) << result.output;
  std::vector<std::pair<std::string, bool>> entries;
  size_t at = 0;
  // Each "Path = " line starts an entry; 7 is the length of that prefix.
  while ((at = result.output.find("Path = ", at)) != std::string::npos) {
    const size_t end = result.output.find('\n', at);
    entries.push_back({result.output.substr(at + 7, end - at - 7), false});
    const size_t attributes = result.output.find("Attributes = ", end);
    const size_t next = result.output.find("Path = ", end);
    // Only an Attributes line before the next entry's Path belongs to this entry; the entry counts
    // as executable when that line contains "rwx".
    if (attributes != std::string::npos && attributes < next) {
      const std::string line =
          result.output.substr(attributes, result.output.find('\n', attributes) - attributes);
      entries.back().second = line.find("rwx") != std::string::npos;
    }
    at = end;
  }
  return entries;
}

TEST(SampleContentTest, EachExtensionPackageHoldsItsFolderAndIconOnly) {
  const std::vector<Extension> extensions = ExtensionsOfTheCatalogue();
  ASSERT_EQ(extensions.size(), 2u);
  for (const Extension& extension : extensions) {
    SCOPED_TRACE(extension.archive);
    const std::string folder = "Data/Addon/Installed/" + extension.folder;
    const std::string icon = "Data/Addon/ICON/" + extension.folder + ".ico";
    std::set<std::string> files;
    for (const auto& [path, executable] : ArchiveEntries(kRoot + "/" + extension.archive)) {
      // Allowed entries are the parent folders, the icon and anything below the extension's own
      // folder; run.sh must also carry the executable bit.
      const bool parent = path == "Data" || path == "Data/Addon" || path == "Data/Addon/Installed" ||
                          path == "Data/Addon/ICON" || path == folder;
      EXPECT_TRUE(parent || path == icon || path.rfind(folder + "/", 0) == 0)
          << path << " is outside its place";
      if (path == folder + "/run.sh") {
        EXPECT_TRUE(executable) << "run.sh is not executable";
      }
      files.insert(path);
    }
    EXPECT_TRUE(files.count(folder + "/run.sh"));
    EXPECT_TRUE(files.count(folder + "/run.bat"));
    EXPECT_TRUE(files.count(icon));
    // The icon inside is the one the catalogue links.
    EXPECT_TRUE(fs::is_regular_file(kRoot + "/Addon/ICON/" + extension.folder + ".ico"));
  }
}

// Unpacks an extension into the fake's run directory as an install does, and runs its script there the way
// the program starts it: sh, working directory the run directory, the tool folder first on PATH.
core::CommandResult RunExtension(const testing::FakeToolFolder& tools, const std::string& folder) {
  const Extension* found = nullptr;
  // The static reads the catalogue once for all tests; an unknown folder gives a default
  // CommandResult.
  static const std::vector<Extension> extensions = ExtensionsOfTheCatalogue();
  for (const Extension& extension : extensions) {
    if (extension.folder == folder) found = &extension;
  }
  if (found == nullptr) return {};
  const core::CommandResult unpacked = core::RunCommand(
      {BW_SAMPLE_7Z, {"x", "-aos", kRoot + "/" + found->archive, "-o" + tools.RunDir()}, {}});
  if (unpacked.exit_status != 0) return unpacked;
  // The tool folder goes first on PATH so the script finds the fake adb; when PATH is unset, a
  // basic one is used.
  const char* path = std::getenv("PATH");
  return core::RunCommand({"env",
                           {"PATH=" + tools.ToolDir() + ":" + (path ? path : "/usr/bin:/bin"), "sh",
                            tools.RunDir() + "/Data/Addon/Installed/" + folder + "/run.sh"},
                           tools.RunDir()});
}

TEST(SampleContentTest, DeviceListShowsWhatTheToolFoldersAdbLists) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // The fake adb answers "devices -l" with one device; the script must show that line and call adb
  // only that once.
  tools.On("adb", {"devices", "-l"})
      .Prints("List of devices attached\nX1 device product:demo model:Pixel_7\n\n");
  const core::CommandResult result = RunExtension(tools, "Device_List");
  ASSERT_EQ(result.end, core::RunEnd::kExited) << result.error;
  EXPECT_NE(result.output.find("X1 device product:demo model:Pixel_7"), std::string::npos) << result.output;
  EXPECT_EQ(tools.CallsOf("adb"), (std::vector<testing::Args>{{"devices", "-l"}}));
}

TEST(SampleContentTest, BatteryReportWritesEachOnlineDeviceIntoItsReport) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // One device is online and one offline. The report must hold the online device's model and
  // selected battery lines with carriage returns removed, leave out internal fields, never query
  // the offline device, and be printed as well.
  tools.OnExactly("adb", {"devices"}).Prints("List of devices attached\nX1\tdevice\nX2\toffline\n\n");
  tools.On("adb", {"-s", "X1", "shell", "getprop", "ro.product.model"}).Prints("Pixel 7\r\n");
  tools.On("adb", {"-s", "X1", "shell", "dumpsys", "battery"})
      .Prints(
          "Current Battery Service state:\r\n  AC powered: false\r\n  USB powered: true\r\n  status: 2\r\n"
          "  level: 87\r\n  temperature: 301\r\n  mSomethingInternal: 5\r\n");
  const core::CommandResult result = RunExtension(tools, "Battery_Report");
  ASSERT_EQ(result.end, core::RunEnd::kExited) << result.error;

  // The script writes its report under the run directory it was started in.
  const std::string report = ReadTextFile(tools.RunDir() + "/Data/Addon/Reports/battery-report.txt");
  EXPECT_NE(report.find("设备 X1（Pixel 7）"), std::string::npos) << report;
  EXPECT_NE(report.find("  level: 87\n"), std::string::npos) << report;
  EXPECT_NE(report.find("  USB powered: true\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("mSomethingInternal"), std::string::npos) << report;
  EXPECT_EQ(report.find('\r'), std::string::npos) << report;
  EXPECT_EQ(report.find("X2"), std::string::npos) << "an offline device is not asked";
  EXPECT_NE(result.output.find("level: 87"), std::string::npos) << "the report is shown too";
  // Every adb call aimed at a device must name X1.
  for (const testing::Args& call : tools.CallsOf("adb")) {
    if (call.size() > 1 && call[0] == "-s") {
      EXPECT_EQ(call[1], "X1");
    }
  }
}

TEST(SampleContentTest, BatteryReportSaysSoWithoutDevices) {
  testing::FakeToolFolder tools;
  ASSERT_TRUE(tools.ok());
  // With no answers set for adb, the report must carry its no-device message, and no call may
  // target a device with -s.
  const core::CommandResult result = RunExtension(tools, "Battery_Report");
  ASSERT_EQ(result.end, core::RunEnd::kExited) << result.error;
  const std::string report = ReadTextFile(tools.RunDir() + "/Data/Addon/Reports/battery-report.txt");
  EXPECT_NE(report.find("没有已连接的设备。"), std::string::npos) << report;
  for (const testing::Args& call : tools.CallsOf("adb")) EXPECT_NE(call.front(), "-s");
}

}  // namespace
}  // namespace bw::server
