// The tool-package bootstrap on the real window: the start-up check and the settings button 按钮EX12, with
// the package served by the reference server and fetched and unpacked by the real aria2c and 7-Zip.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "core/command_runner.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/reference_server.h"
#include "settings/ui/settings_area.h"
#include "toolkit/bootstrap.h"
#include "toolkit/file_digest.h"
#include "toolkit/ui/toolkit_area.h"
#include "toolkit/ui/toolkit_download.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using testing::UiCall;

// Prefers /usr/bin/7zz when it exists and falls back to /usr/bin/7z otherwise.
std::string SevenZip() { return fs::exists("/usr/bin/7zz") ? "/usr/bin/7zz" : "/usr/bin/7z"; }
// Tests that download and unpack for real skip when either program is absent.
bool RealToolsPresent() { return fs::exists("/usr/bin/aria2c") && fs::exists(SevenZip()); }

// PATH for the test's length: the system tools the repair may link are the test's own.
class ScopedPath {
 public:
  // Holds the old value as raw bytes so the destructor restores it exactly.
  explicit ScopedPath(const std::string& path) : saved_(qgetenv("PATH")) { qputenv("PATH", path.c_str()); }
  ~ScopedPath() { qputenv("PATH", saved_); }

 private:
  QByteArray saved_;
};

struct ToolkitWindow {
  // Declared first, so the server exists when the constructor asks for its Url and is destroyed
  // after the window.
  testing::ReferenceServer server;
  testing::WindowHarness harness;
  testing::TempDir system_bin;

  ToolkitWindow() {
    // The toolkit area is registered with this server's base URL, so every manifest and package
    // request goes to the test's own server.
    harness.areas = {settings::ui::RegisterSettingsArea, toolkit::ui::RegisterToolkitAreaWith(server.Url())};
  }
  std::vector<UiCall> Boxes() const { return harness.ui.CallsOf(testing::UiCallKind::kMessageBox); }
  // Needs an exact match of the whole box text, not a part of it.
  bool HasBox(const std::string& text) const {
    for (const UiCall& call : Boxes()) {
      if (call.text == text) return true;
    }
    return false;
  }
  // The manifest's Linux entry names a package made by the real 7-Zip from files (name → content), with its
  // SHA-256 (or the given one).
  void OfferPackage(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                    const std::string& manifest_name, std::string sha256 = {}) {
    // The package's files are written to their own folder under system_bin before they are
    // archived.
    const std::string inside = system_bin.File("pack/" + name);
    core::Command pack{SevenZip(), {"a", server.ContentPath("packages/" + name + ".7z")}, inside};
    for (const auto& [file, content] : files) {
      testing::WriteTextFile(inside + "/" + file, content);
      pack.args.push_back(file);
    }
    fs::create_directories(server.ContentPath("packages"));
    core::ProcessCommandRunner runner;
    // A failed archive step fails the test here, before any manifest is served.
    QCOMPARE(runner.Run(pack).exit_status, 0);
    // Without a given digest, the one of the archive just built is used; passing another one makes
    // the check fail.
    if (sha256.empty()) sha256 = toolkit::FileSha256(server.ContentPath("packages/" + name + ".7z"));
    std::string manifest = "{\"Toolkit\":[";
    // Blank entries pad the list so the package sits at index kLinuxX8664Entry; e.g. an index of 2
    // would put two blank entries in front.
    for (int i = 0; i < toolkit::kLinuxX8664Entry; ++i) manifest += "{\"url\":\"\",\"name\":\"\"},";
    manifest += "{\"url\":\"" + server.Url("/packages/" + name + ".7z") + "\",\"name\":\"" + manifest_name +
                "\",\"sha256\":\"" + sha256 + "\"}]}";
    server.Put("toolkit.json", manifest);
    // The fake aria2c and 7z forward every call to the real programs.
    harness.tools.On("aria2c", {}).RunsReal("/usr/bin/aria2c");
    harness.tools.On("7z", {}).RunsReal(SevenZip());
  }
  // Presses 修复ADB组件 with adb missing and no adb on PATH, answering Yes to the offer.
  void RepairWithoutSystemAdb() {
    // adb is removed from the tool folder so the repair finds it missing.
    harness.tools.RemoveTool("adb");
    harness.Start(false);
    harness.ui.AnswerNext(core::MsgAnswer::kYes);
    auto* download = harness.window->findChild<toolkit::ui::ToolkitDownload*>();
    QVERIFY(download != nullptr);
    // The spy is attached before the click so a finished signal cannot be missed.
    QSignalSpy finished(download, &toolkit::ui::ToolkitDownload::finished);
    {
      // PATH points at a path with no adb only during the click, so no system adb can be linked;
      // the download then goes on after the old PATH is back.
      ScopedPath path(system_bin.File("empty"));
      QTest::mouseClick(harness.Get<QPushButton>("按钮EX12"), Qt::LeftButton);
    }
    // 60 s, since a real download and unpack run.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
  }
};

class ToolkitRepairTest : public QObject {
  Q_OBJECT

 private slots:
  void APresentAdbSkipsTheStartUpDownload() {
    ToolkitWindow w;
    w.harness.Start(true);
    // With adb in place, start-up must neither show the download notice nor leave the downloader
    // busy.
    QVERIFY(!w.HasBox("程序发现ADB组件不完整/异常，为了后续功能正常使用，即将下载ADB工具包！"));
    QVERIFY(!w.harness.window->findChild<toolkit::ui::ToolkitDownload*>()->busy());
  }

  void TheButtonLinksAnAdbTheSystemHas() {
    ToolkitWindow w;
    w.harness.tools.RemoveTool("adb");
    // A system adb on PATH while the tool folder has none.
    testing::WriteTextFile(w.system_bin.File("bin/adb"), "#!/bin/sh\n");
    fs::permissions(w.system_bin.File("bin/adb"), fs::perms::owner_all);
    w.harness.Start(false);
    {
      ScopedPath path(w.system_bin.File("bin"));
      QTest::mouseClick(w.harness.Get<QPushButton>("按钮EX12"), Qt::LeftButton);
    }
    QVERIFY(fs::exists(w.harness.globals.ToolDir + "adb"));
    // Comparing canonical paths shows the tool folder's adb resolves to the system file.
    QCOMPARE(fs::canonical(w.harness.globals.ToolDir + "adb"), fs::canonical(w.system_bin.File("bin/adb")));
    QVERIFY(w.HasBox("已重新链接系统中安装的工具，ADB组件完整。"));
  }

  void TheButtonInstallsTheManifestsLinuxPackage() {
    if (!RealToolsPresent()) QSKIP("aria2 or 7-Zip is not installed");
    ToolkitWindow w;
    w.OfferPackage("platform-tools", {{"adb", "packaged adb"}}, "platform-tools");
    w.RepairWithoutSystemAdb();
    QCOMPARE(testing::ReadTextFile(w.harness.globals.ToolDir + "adb"), std::string("packaged adb"));
    QVERIFY(w.HasBox("您当前使用的操作系统为：\nLinux x86-64"));
    QVERIFY(w.HasBox("ADB组件修复完成！"));
    // The downloaded archive no longer exists in the run folder after a successful repair.
    QVERIFY(!fs::exists(w.harness.globals.RunDir + "/platform-tools.7z"));
    QVERIFY(w.harness.exits.empty());
  }

  void AMismatchedNameIsAFailedDownloadThatOpensTheManualLink() {
    if (!RealToolsPresent()) QSKIP("aria2 or 7-Zip is not installed");
    ToolkitWindow w;
    // The manifest names the package differently from the file, which must count as a failed
    // download.
    w.OfferPackage("platform-tools", {{"adb", "packaged adb"}}, "another-name");
    w.RepairWithoutSystemAdb();
    QVERIFY(w.HasBox("文件下载失败，即将跳转手动下载！"));
    const auto opened = w.harness.ui.CallsOf(testing::UiCallKind::kOpenUrl);
    QCOMPARE(opened.size(), size_t{1});
    // The manual link opened is the package URL from the manifest.
    QCOMPARE(opened[0].text, w.server.Url("/packages/platform-tools.7z"));
    QVERIFY(!fs::exists(w.harness.globals.ToolDir + "adb"));
    QVERIFY(w.harness.exits.empty());
  }

  void AMismatchedPackageIsDeletedUnpackedNotAndTheUserToldWhy() {
    if (!RealToolsPresent()) QSKIP("aria2 or 7-Zip is not installed");
    ToolkitWindow w;
    // Sixty-four 'a' characters can never match the built archive's digest.
    w.OfferPackage("platform-tools", {{"adb", "packaged adb"}}, "platform-tools", std::string(64, 'a'));
    w.RepairWithoutSystemAdb();
    QVERIFY(w.HasBox("ADB工具包校验失败（SHA-256不一致），文件可能已损坏或被篡改，已删除且未解压。"));
    QVERIFY(!fs::exists(w.harness.globals.ToolDir + "adb"));
    QVERIFY(!fs::exists(w.harness.globals.RunDir + "/platform-tools.7z"));
    // A digest failure deletes the file and opens no manual link.
    QVERIFY(w.harness.ui.CallsOf(testing::UiCallKind::kOpenUrl).empty());
    QVERIFY(w.harness.exits.empty());
  }

  void AnUnpackingThatLeavesNoAdbEndsTheProgramAfterItsMessage() {
    if (!RealToolsPresent()) QSKIP("aria2 or 7-Zip is not installed");
    ToolkitWindow w;
    // The archive holds only a text file, so unpacking leaves no adb.
    w.OfferPackage("broken", {{"readme.txt", "no adb"}}, "broken");
    w.RepairWithoutSystemAdb();
    const std::vector<UiCall> boxes = w.Boxes();
    QVERIFY(!boxes.empty());
    QVERIFY(boxes.back().text.rfind("ADB组件解压失败，请手动将 ", 0) == 0);
    // The last box is the unpack failure with the error icon, and the program exits with status 0
    // after it.
    QCOMPARE(boxes.back().flags, core::mb::kIconError);
    QCOMPARE(w.harness.exits, std::vector<int>{0});
  }

  void AManifestWithoutALinuxEntryTellsTheAddressFailedAndTheDebianPackages() {
    ToolkitWindow w;
    // The manifest holds one entry only, with no sha256 field.
    w.server.Put("toolkit.json", "{\"Toolkit\":[{\"url\":\"https://a/w\",\"name\":\"w\"}]}");
    w.RepairWithoutSystemAdb();
    QVERIFY(w.HasBox("获取下载地址失败，请检查网络状况，或者尝试使用代理服务器！"));
    bool told_packages = false;
    for (const UiCall& call : w.Boxes())
      told_packages |= call.text.find("apt install adb") != std::string::npos;
    QVERIFY(told_packages);
    QVERIFY(w.harness.exits.empty());
  }
};

}  // namespace
}  // namespace bw

QTEST_MAIN(bw::ToolkitRepairTest)
#include "toolkit_repair_test.moc"
