// The update area on the real window: the risk notice before any device work, the daily quote, the update
// check at start and from the about page, and the online update with its digest check, all against the
// reference server on loopback.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "device/ui/device_area.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/reference_server.h"
#include "settings/ui/settings_area.h"
#include "update/online_update.h"
#include "update/ui/update_area.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using testing::UiCall;

// Raw flag values the risk-notice boxes must carry, compared as they stand.
constexpr unsigned kDisableFlags = 0x11010;
constexpr unsigned kWarningFlags = 0x11030;

struct UpdateWindow {
  testing::ReferenceServer server;
  testing::WindowHarness harness;

  UpdateWindow() { UseServer(server.Url()); }
  // All four endpoints share one base, so a test can point the whole area at another address, as
  // the unreachable-server case does.
  void UseServer(const std::string& base) {
    const update::UpdateEndpoints endpoints{base + "/site", base + "/alt", base + "/hitokoto.json",
                                            base + "/rechrd.json"};
    // Replaces the list of areas in full, so a later call drops the endpoints set before.
    harness.areas = {settings::ui::RegisterSettingsArea, update::ui::RegisterUpdateAreaWith(endpoints),
                     device::ui::RegisterDeviceArea};
  }
  // Keeps recorded message boxes whose title matches exactly, in the order they were shown.
  std::vector<UiCall> BoxesTitled(const std::string& title) const {
    std::vector<UiCall> boxes;
    for (const UiCall& call : harness.ui.CallsOf(testing::UiCallKind::kMessageBox)) {
      if (call.title == title) boxes.push_back(call);
    }
    return boxes;
  }
};

class UpdatePageTest : public QObject {
  Q_OBJECT

 private slots:
  void DisableNoticeEndsTheProgramBeforeAnyDeviceCommand() {
    UpdateWindow w;
    // The disable notice is served from the alternate site path.
    w.server.Put("alt/riskcontrol.json", R"({"Status":"disable","disableText":"此版本已停用"})");
    w.harness.Start(true);
    // QTRY uses its default timeout, since no device work or download is waited for.
    QTRY_COMPARE(w.harness.exits, std::vector<int>{0});
    const auto boxes = w.BoxesTitled("风控提示");
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("此版本已停用"));
    QCOMPARE(boxes[0].flags, kDisableFlags);
    // The program ends with the window hidden and neither adb nor fastboot having been called, so
    // the notice is dealt with before any device command.
    QVERIFY(!w.harness.window->isVisible());
    QVERIFY(w.harness.tools.CallsOf("adb").empty());
    QVERIFY(w.harness.tools.CallsOf("fastboot").empty());
  }

  void WarningNoticeShowsABoxAndStartContinues() {
    UpdateWindow w;
    w.server.Put("alt/riskcontrol.json", R"({"Status":"warning","warningText":"请尽快升级"})");
    w.harness.Start(true);
    QTRY_COMPARE(w.BoxesTitled("风控提示").size(), size_t{1});
    const auto boxes = w.BoxesTitled("风控提示");
    QCOMPARE(boxes[0].text, std::string("请尽快升级"));
    QCOMPARE(boxes[0].flags, kWarningFlags);
    // Device work starting proves start-up went past the warning.
    QTRY_VERIFY_WITH_TIMEOUT(!w.harness.tools.CallsOf("adb").empty(), 20000);
    QVERIFY(w.harness.exits.empty());
  }

  void OtherStatusesAndAServerThatIsDownShowNothing() {
    // A capitalised "Disable", an "ok" status and text that is not JSON must each show no box.
    for (const char* body : {R"({"Status":"Disable","disableText":"x"})", R"({"Status":"ok"})", "not json"}) {
      UpdateWindow w;
      w.server.Put("alt/riskcontrol.json", body);
      w.harness.Start(true);
      // Device work follows the answer.
      QTRY_VERIFY_WITH_TIMEOUT(!w.harness.tools.CallsOf("adb").empty(), 20000);
      QVERIFY2(w.BoxesTitled("风控提示").empty(), body);
      QVERIFY(w.harness.exits.empty());
      QVERIFY(w.harness.window->isVisible());
    }
    UpdateWindow down;
    // Port 1 on loopback refuses the connection, so every request fails.
    down.UseServer("http://127.0.0.1:1");  // nobody listens there
    down.harness.Start(true);
    QTRY_VERIFY_WITH_TIMEOUT(!down.harness.tools.CallsOf("adb").empty(), 20000);
    QVERIFY(down.BoxesTitled("风控提示").empty());
    QVERIFY(down.harness.exits.empty());
    QVERIFY(down.harness.window->isVisible());
  }

  void DailyQuoteIsShownOnTheHomePage() {
    UpdateWindow w;
    w.server.Put("hitokoto.json", R"({"hitokoto":"来自一言的句子"})");
    w.harness.Start(true);
    QTRY_COMPARE(w.harness.Text("标签_一言"), QString::fromUtf8("来自一言的句子"));
  }

  void ANewerBuildFillsAndOpensTheUpdatePage() {
    UpdateWindow w;
    // Latest 241028 is newer than the build number 241027 in the current version label. The
    // doubled backslash is a JSON escape that must show as a real line break.
    w.server.Put("site/update.json",
                 R"({"Latest":"241028","showLatest":"V1.3.4","Changelog":"修复问题\\n新增功能","url":"x"})");
    w.harness.Start(true);
    QTRY_COMPARE(w.harness.window->CurrentPage(), int{shell::kUpdatePage});
    QCOMPARE(w.harness.Text("标签_检查更新_最新版本"), QString::fromUtf8("最新版本：V1.3.4"));
    QCOMPARE(w.harness.Text("标签_检查更新_当前版本"), QString::fromUtf8("当前版本：V1.3.3.241027_Release"));
    QCOMPARE(w.harness.Get<QPlainTextEdit>("编辑框_检查更新_更新日志")->toPlainText(),
             QString::fromUtf8("修复问题\n新增功能"));
  }

  void TheAboutButtonSaysWhenThisIsTheLatestBuild() {
    UpdateWindow w;
    // A Latest equal to the current build must give the latest-version box and leave the page
    // unchanged.
    w.server.Put("site/update.json", R"({"Latest":"241027"})");
    w.harness.Start(false);
    QTest::mouseClick(w.harness.Get<QPushButton>("超级按钮_检查更新"), Qt::LeftButton);
    QTRY_COMPARE(w.BoxesTitled("真棒！").size(), size_t{1});
    QCOMPARE(w.BoxesTitled("真棒！")[0].text, std::string("您当前正在运行最新版本的Bridgewick!"));
    QCOMPARE(w.BoxesTitled("真棒！")[0].flags, core::mb::kIconInformation);
    QVERIFY(w.harness.window->CurrentPage() != shell::kUpdatePage);
    // The button is enabled again once the check is over.
    QTRY_VERIFY(w.harness.Get<QPushButton>("超级按钮_检查更新")->isEnabled());
  }

  void TheManualDownloadButtonOpensTheDownloadPage() {
    UpdateWindow w;
    w.harness.Start(false);
    QTest::mouseClick(w.harness.Get<QPushButton>("按钮EX3"), Qt::LeftButton);
    const auto opened = w.harness.ui.CallsOf(testing::UiCallKind::kOpenUrl);
    QCOMPARE(opened.size(), size_t{1});
    QCOMPARE(opened[0].text, w.server.Url("/site/download"));
  }

  void AnInstalledProgramLeavesUpdatesToThePackageManager() {
    UpdateWindow w;
    w.server.Put("site/update.json", R"({"Latest":"241028","showLatest":"V1.3.4","url":"x"})");
    // Installed mode is set before Start, so the update check sees it.
    w.harness.globals.Mode = core::RunMode::kInstalled;
    w.harness.Start(true);
    QTRY_COMPARE(w.harness.window->CurrentPage(), int{shell::kUpdatePage});
    QVERIFY(w.harness.Text("标签_检查更新_版本过低提示").contains(QString::fromUtf8("软件包管理器")));
    // The online download button is hidden while the manual one stays.
    QVERIFY(!w.harness.Get<QPushButton>("超级按钮_检查更新_在线下载")->isVisible());
    QVERIFY(w.harness.Get<QPushButton>("按钮EX3")->isVisible());
  }

  void AWrongDigestAppliesNothing() {
    if (!fs::exists("/usr/bin/aria2c")) QSKIP("aria2 is not installed");
    UpdateWindow w;
    OfferPackage(w, std::string(64, 'a'));
    const std::string started = PutUpdater(w);
    ClickOnlineUpdate(w);
    // 30 s, since the real aria2c fetches the package.
    QTRY_COMPARE_WITH_TIMEOUT(w.BoxesTitled("错误").size(), size_t{1}, 30000);
    QVERIFY(w.BoxesTitled("错误")[0].text.find("SHA-256") != std::string::npos);
    QVERIFY(!fs::exists(update::UpdatePackagePath(w.harness.globals.RunDir)));
    // The updater never ran, since its mark file is absent.
    QVERIFY(!fs::exists(started));
    QVERIFY(w.harness.exits.empty());
  }

  void TheRightDigestPlacesThePackageAndHandsOverToTheUpdater() {
    if (!fs::exists("/usr/bin/aria2c")) QSKIP("aria2 is not installed");
    UpdateWindow w;
    // The same content is written to a separate file only to compute its digest.
    testing::WriteTextFile(w.server.ContentPath("probe"), kPackage);
    OfferPackage(w, update::FileSha256(w.server.ContentPath("probe")));
    const std::string started = PutUpdater(w);
    ClickOnlineUpdate(w);
    // Exit status 0 here follows the handover to the updater.
    QTRY_COMPARE_WITH_TIMEOUT(w.harness.exits, std::vector<int>{0}, 30000);
    QCOMPARE(testing::ReadTextFile(update::UpdatePackagePath(w.harness.globals.RunDir)),
             std::string(kPackage));
    // QTRY, since the updater script may write its mark after the exit is recorded.
    QTRY_VERIFY(fs::exists(started));
    QVERIFY(w.BoxesTitled("错误").empty());
  }

 private:
  static constexpr const char* kPackage = "the update package";

  // update.json offers the package with the given digest; the window has found it.
  void OfferPackage(UpdateWindow& w, const std::string& sha256) {
    // The package served is just the text in kPackage.
    w.server.Put("packages/update.7z", kPackage);
    w.server.Put("site/update.json", R"({"Latest":"241030","showLatest":"V9","url":")" +
                                         w.server.Url("/packages/update.7z") + R"(","sha256":")" + sha256 +
                                         R"("})");
    // The fake aria2c forwards every call to the real program.
    w.harness.tools.On("aria2c", {}).RunsReal("/usr/bin/aria2c");
  }
  // A stand-in Update program that leaves a mark when it starts.
  std::string PutUpdater(UpdateWindow& w) {
    const std::string run_dir = w.harness.globals.RunDir;
    // The script writes its mark beside itself, in the run folder.
    testing::WriteTextFile(run_dir + "/Update",
                           "#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-started\"\n");
    // Only the owner can run the script.
    fs::permissions(run_dir + "/Update", fs::perms::owner_all);
    return run_dir + "/updater-started";
  }
  void ClickOnlineUpdate(UpdateWindow& w) {
    w.harness.Start(false);
    QTest::mouseClick(w.harness.Get<QPushButton>("超级按钮_检查更新"), Qt::LeftButton);
    // Waits for the update page first, since the online button is pressed there.
    QTRY_COMPARE(w.harness.window->CurrentPage(), int{shell::kUpdatePage});
    QTest::mouseClick(w.harness.Get<QPushButton>("超级按钮_检查更新_在线下载"), Qt::LeftButton);
  }
};

}  // namespace
}  // namespace bw

QTEST_MAIN(bw::UpdatePageTest)
#include "update_page_test.moc"
