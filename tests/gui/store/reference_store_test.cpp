// The app store and the extension store on the real main window (offscreen), talking to the reference
// server on loopback over the sample content it ships with: what a new user sees on a local store. The
// fake tool folder plays adb; aria2c and 7-Zip are the real ones.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "../../unit/extensions/addon_archives.h"
#include "core/settings.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/reference_server.h"

using bw::core::MsgAnswer;
using bw::testing::ReadTextFile;
using bw::testing::UiCallKind;

namespace {

// Upper limit, in milliseconds, for each wait on the store below.
constexpr int kWaitMs = 30000;
// Index of the extensions tab among the tools page's tabs, as passed to SelectToolsTab.
constexpr int kExtensionsTab = 6;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// The sample content, copied so the test may not change the build's folder.
struct SampleServer {
  SampleServer() {
    // The copy goes into the server's content root. server is declared before catalogue, so both
    // exist before this body runs.
    fs::copy(BW_SAMPLE_CONTENT, server.ContentPath(""), fs::copy_options::recursive);
    catalogue = Json::parse(ReadTextFile(server.ContentPath("store/catalogue.json")));
  }
  // at throws when the catalogue has no apps key, which fails the test at that point.
  const Json& Apps() const { return catalogue.at("apps"); }
  // The first app whose screenshots number count.
  Json AppWithPictures(size_t count) const {
    for (const Json& app : Apps()) {
      // An app without a pictures key counts as having none.
      if (app.value("pictures", Json::array()).size() == count) return app;
    }
    // Returns a null Json when no app matches; callers check with is_null.
    return {};
  }
  bw::testing::ReferenceServer server;
  Json catalogue;
};

struct Harness : bw::testing::WindowHarness {
  explicit Harness(SampleServer& sample) {
    tools.On("aria2c", {}).RunsReal("/usr/bin/aria2c");
    tools.On("7z", {}).RunsReal(bw::extensions::testing::RealSevenZipProgram());
    const std::string base = sample.server.Url("");
    // The default base URL and the saved route and source all point at the loopback server, and
    // all are in place before Start.
    qputenv("BRIDGEWICK_STORE_DEFAULT_BASE_URL", QByteArray::fromStdString(base));
    // The picture-host mark stays the built-in one: the route's own host must be enough.
    qunsetenv("BRIDGEWICK_STORE_PICTURE_HOST_MARK");
    PresetOption(bw::core::kStoreRouteLine, "StoreRoute=" + base);
    PresetOption(bw::core::kStoreSourceLine, "StoreSource=" + base);
    Start(false);
  }
  QListWidget* List(const char* name) const { return Get<QListWidget>(name); }
  std::string RunFile(const std::string& relative) const { return globals.RunDir + "/" + relative; }
  // The row of the list whose first line is name; -1 when none.
  static int RowOf(QListWidget* list, const std::string& name) {
    for (int row = 0; row < list->count(); ++row) {
      // Only the first line of an item's text is compared, so items that show more lines after the
      // name still match.
      if (list->item(row)->text().section('\n', 0, 0) == QString::fromStdString(name)) return row;
    }
    return -1;
  }
  static bool AllHaveIcons(QListWidget* list) {
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->icon().isNull()) return false;
    }
    // An empty list counts as not ready, so QTRY waits for items to arrive before judging their
    // icons.
    return list->count() > 0;
  }
  void OpenDetails(const std::string& name) {
    window->SelectPage(bw::shell::kAppListPage);
    const int row = RowOf(List("图标列表框_澄岚商店_所有应用"), name);
    QVERIFY2(row >= 0, name.c_str());
    ClickItem("图标列表框_澄岚商店_所有应用", row);
    // The details page is ready once its name label shows the app's name.
    QTRY_COMPARE_WITH_TIMEOUT(Text("appinfo_name"), QString::fromStdString(name), kWaitMs);
    QCOMPARE(window->CurrentPage(), int{bw::shell::kAppDetailsPage});
  }
  bool Shows(const char* picture) const { return !Get<QLabel>(picture)->pixmap().isNull(); }
};

}  // namespace

class ReferenceStoreTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // init runs before each test function, so both tests are skipped when either program is
    // missing.
    if (!fs::exists("/usr/bin/aria2c") || bw::extensions::testing::RealSevenZipProgram().empty()) {
      QSKIP("aria2 or 7-Zip is not installed");
    }
  }

  void browsesTheSampleStoreAndInstallsAnApp() {
    SampleServer sample;
    const size_t apps = sample.Apps().size();
    // At least three apps are needed so the search below can show a narrower list than the full
    // one.
    QVERIFY(apps >= 3);
    Harness h(sample);
    // X1 becomes the current device, so the install goes to it through the fake adb.
    h.globals.Current.Set({"X1", "device", false});
    h.tools.On("adb", {"-s", "X1", "push"}).Prints("1 file pushed.\n");
    h.tools.On("adb", {"-s", "X1", "shell"}).Prints("Success\n");
    h.window->OpenPage(bw::shell::kStoreHomePage);

    // The home lists show at most 20 apps.
    const int home = static_cast<int>(std::min<size_t>(apps, 20));
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_最近更新")->count(), home, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_最多浏览")->count(), home, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("轮播框_澄岚商店公告")->count(),
                              static_cast<int>(sample.catalogue.at("banners").size()), kWaitMs);
    QListWidget* all = h.List("图标列表框_澄岚商店_所有应用");
    QTRY_COMPARE_WITH_TIMEOUT(all->count(), static_cast<int>(apps), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(Harness::AllHaveIcons(all), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(Harness::AllHaveIcons(h.List("轮播框_澄岚商店公告")), kWaitMs);
    for (const Json& app : sample.Apps()) QVERIFY(Harness::RowOf(all, app.at("name")) >= 0);

    // Two screenshots, both shown; one screenshot, the second box stays empty.
    const Json two = sample.AppWithPictures(2);
    const Json one = sample.AppWithPictures(1);
    QVERIFY(!two.is_null() && !one.is_null());
    h.OpenDetails(two.at("name"));
    QTRY_VERIFY_WITH_TIMEOUT(h.Shows("图片框EX9") && h.Shows("应用图片1") && h.Shows("应用图片2"), kWaitMs);
    h.window->GoBack();
    h.OpenDetails(one.at("name"));
    QTRY_VERIFY_WITH_TIMEOUT(h.Shows("应用图片1"), kWaitMs);
    QVERIFY(!h.Shows("应用图片2"));

    // The sample package is a real one: aapt reads it and the device is asked to install it.
    h.ui.AnswerNext(MsgAnswer::kOk);
    QTest::mouseClick(h.Get<QPushButton>("按钮_安装应用"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{1}, kWaitMs);
    QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox)[0].text, std::string("软件安装成功，快去体验吧！"));
    bool installed = false;
    for (const auto& call : h.tools.CallsOf("adb")) {
      // Each recorded adb call starts with -s X1, so places 2 to 4 hold shell pm install.
      if (call.size() >= 5 && call[2] == "shell" && call[3] == "pm" && call[4] == "install") installed = true;
    }
    QVERIFY(installed);

    // A Chinese keyword from an app's name finds it.
    const std::string name = one.at("name");
    h.window->SelectPage(bw::shell::kStoreHomePage);
    QTRY_VERIFY_WITH_TIMEOUT(h.Get<QLineEdit>("澄岚商店搜索框")->isEnabled(), kWaitMs);
    // left(2) takes the first two UTF-16 units of the name, which are two characters for a Chinese
    // name.
    h.Get<QLineEdit>("澄岚商店搜索框")->setText(QString::fromStdString(name).left(2));
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX16"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(Harness::RowOf(all, name) >= 0, kWaitMs);
    // With at least three apps, a keyword from one name must narrow the list below the full count.
    QVERIFY(all->count() < static_cast<int>(apps) || apps == 1);

    // A category lists exactly its apps.
    const std::string category = one.at("category");
    const auto in_category = std::count_if(sample.Apps().begin(), sample.Apps().end(),
                                           [&](const Json& app) { return app.at("category") == category; });
    h.window->SelectPage(bw::shell::kStoreHomePage);
    QTest::mouseClick(h.Get<QPushButton>("超级按钮_澄岚商店_应用分类"), Qt::LeftButton);
    auto* selector = h.Get<QComboBox>("商店分类选择");
    const int index = selector->findText(QString::fromStdString(category));
    QVERIFY(index >= 0);
    selector->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only on user action, so the signal
    // is emitted here as a person's choice would.
    emit selector->activated(index);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框EX3")->count(), static_cast<int>(in_category), kWaitMs);
    QVERIFY(Harness::RowOf(h.List("图标列表框EX3"), name) >= 0);
  }

  void browsesTheSampleExtensionStoreAndInstallsBoth() {
    SampleServer sample;
    // The extension list follows the order of Addons in Source.json, which the row loop below
    // relies on.
    const Json source = Json::parse(ReadTextFile(sample.server.ContentPath("Addon/Source.json")));
    const Json& addons = source.at("Addons");
    Harness h(sample);
    h.window->SelectPage(bw::shell::kToolsPage);
    h.window->SelectToolsTab(kExtensionsTab);
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX3"), Qt::LeftButton);
    auto* list = h.List("图标列表框_扩展列表");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), static_cast<int>(addons.size()), kWaitMs);
    QCOMPARE(h.Text("扩展商店标题"),
             QString::fromStdString(source.at("name").get<std::string>() + "-扩展商店"));
    QTRY_VERIFY_WITH_TIMEOUT(Harness::AllHaveIcons(list), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(Harness::AllHaveIcons(h.List("轮播框_公告")), kWaitMs);

    for (int row = 0; row < list->count(); ++row) {
      const Json& addon = addons.at(row);
      const std::string icon = addon.at("ICON");
      // The install folder is named after the icon file's stem, so an ICON of a/b.ico gives b.
      const std::string folder = fs::path(icon).stem().string();
      h.ClickItem("图标列表框_扩展列表", row);
      QCOMPARE(h.window->CurrentPage(), int{bw::shell::kExtensionDetailsPage});
      const std::string description = ReadTextFile(
          sample.server.ContentPath("Addon/Descriptions/" + addon.at("name").get<std::string>() + ".json"));
      // The details box shows the description file's text unchanged.
      QTRY_COMPARE_WITH_TIMEOUT(h.Get<QPlainTextEdit>("编辑框_详细信息")->toPlainText(),
                                QString::fromStdString(description), kWaitMs);
      auto* install = h.Get<QPushButton>("按钮_安装扩展");
      QCOMPARE(install->text(), QString::fromUtf8("安装"));
      QTest::mouseClick(install, Qt::LeftButton);
      // The button reads 启动 once the extension is installed. By then its run script and icon are
      // in place under the run folder.
      QTRY_COMPARE_WITH_TIMEOUT(install->text(), QString::fromUtf8("启动"), kWaitMs);
      QTRY_VERIFY_WITH_TIMEOUT(install->isVisible(), kWaitMs);
      QVERIFY2(fs::exists(h.RunFile("Data/Addon/Installed/" + folder + "/run.sh")), folder.c_str());
      QVERIFY(fs::exists(h.RunFile("Data/Addon/ICON/" + folder + ".ico")));
      h.window->GoBack();
    }
    // After the loop every extension of the source is listed as installed.
    QCOMPARE(h.List("图标列表框_已安装扩展列表")->count(), static_cast<int>(addons.size()));
  }
};

QTEST_MAIN(ReferenceStoreTest)
#include "reference_store_test.moc"
