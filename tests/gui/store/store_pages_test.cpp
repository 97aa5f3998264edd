// The app store pages on the real main window (offscreen) against a store server on loopback: the fake
// tool folder plays adb, aria2c is the real one (the picture and package downloads are the point).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "../../unit/net/loopback_server.h"
#include "core/settings.h"
#include "fixtures/apk_builder.h"
#include "fixtures/gui/png_bytes.h"
#include "fixtures/gui/window_harness.h"
#include "fixtures/temp_dir.h"

using bw::core::MsgAnswer;
using bw::net::testing::LoopbackServer;
using bw::testing::UiCall;
using bw::testing::UiCallKind;

namespace {

// Upper bound for every QTRY wait below; a wait returns as soon as its condition holds, so this
// only limits how long a failing test hangs.
constexpr int kWaitMs = 30000;
namespace fs = std::filesystem;

// Every served picture is a solid red PNG; only its dimensions matter to the tests.
std::string Png(int width, int height) { return bw::testing::PngBytes(width, height, Qt::red); }

// A PNG header declaring 30000 × 30000 pixels: decoding it would need gigabytes.
std::string HugePngHeader() {
  // Starting from a valid 1 × 1 PNG keeps the signature and chunk layout real, so only the
  // declared size differs.
  std::string png = Png(1, 1);
  const unsigned char side[4] = {0, 0, 0x75, 0x30};
  // In a PNG the IHDR width occupies bytes 16–19 and the height bytes 20–23, both big-endian, so
  // writing 0x7530 (30000) into each makes the header claim a huge picture while the file stays a
  // few dozen bytes.
  png.replace(16, 4, reinterpret_cast<const char*>(side), 4);
  png.replace(20, 4, reinterpret_cast<const char*>(side), 4);
  return png;
}

// The store's answers, and a record of what was asked.
class StoreServer {
 public:
  // Handlers run on the server's threads once Start is called, so tests set the public answer
  // strings and files before a Harness opens the store.
  StoreServer() {
    auto& s = server_.server();
    // type=0 picks the recent list and any other type the most-viewed list; for example type=1
    // gets most_viewed.
    s.Get("/api/app_home.php", [this](const httplib::Request& req, httplib::Response& res) {
      Answer(res, req.get_param_value("type") == "0" ? recent : most_viewed);
    });
    s.Post("/api/wrie.php",
           [this](const httplib::Request&, httplib::Response& res) { Answer(res, banners); });
    // One endpoint serves both the all-apps list and searches. The request is recorded before
    // WaitIfHeld, so a test can see a held request arrive (Count becomes 1) while its answer is
    // still pending. An empty content still leaves the trailing space, giving "app.php 0 " for the
    // all-apps list. Every non-search type waits under kAllAppsKey.
    s.Get("/api/app.php", [this](const httplib::Request& req, httplib::Response& res) {
      Record("app.php " + req.get_param_value("type") + " " + req.get_param_value("content"));
      WaitIfHeld(req.get_param_value("type") == "search" ? req.get_param_value("content") : kAllAppsKey);
      Answer(res, req.get_param_value("type") == "search" ? search : all);
    });
    s.Get("/api/search_pro.php", [this](const httplib::Request& req, httplib::Response& res) {
      Record("search_pro.php " + req.get_param_value("content"));
      Answer(res, category);
    });
    // Details are keyed by the raw POST body, for example "appid=4"; an id with no entry gets
    // "{}".
    s.Post("/api/app_tali.php", [this](const httplib::Request& req, httplib::Response& res) {
      Record("app_tali.php " + req.body);
      std::lock_guard lock(mutex_);
      const auto found = details.find(req.body);
      res.set_content(found == details.end() ? "{}" : found->second, "application/json");
    });
    // The answer ignores the app id: every download points at the same link, whose %20 is decoded
    // so the file route looks up "/files/store app.apk", the key OfferOneApp fills.
    s.Post("/api/down.php", [this](const httplib::Request& req, httplib::Response& res) {
      Record("down.php " + req.body);
      res.set_content("{\"link\":\"" + Url("/files/store%20app.apk") + "\"}", "application/json");
    });
    // Each picture or package fetch is recorded, including misses, so tests can count fetches; a
    // path missing from files gets a 404 with no body.
    s.Get("/(pics|files)/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
      Record("GET " + req.path);
      std::lock_guard lock(mutex_);
      const auto found = files.find(req.path);
      if (found == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(found->second, "application/octet-stream");
    });
    server_.Start();
  }
  // Releasing first wakes any handler still waiting, so stopping server_ (destroyed before the
  // other members) can join it instead of blocking forever.
  ~StoreServer() { Release(); }
  // A search for keyword gets its answer only once the test calls Release.
  void HoldSearch(const std::string& keyword) {
    std::lock_guard lock(mutex_);
    held_keyword_ = keyword;
  }
  // The all-apps list gets its answer only once the test calls Release.
  void HoldAllApps() { HoldSearch(kAllAppsKey); }
  // Release is one-way: released_ is never reset, so every later held request also passes at once.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // Returns a copy, so the test can iterate while handlers keep appending.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Counts exact matches only, for example "app.php search held"; a prefix does not count.
  int Count(const std::string& request) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(requests_.begin(), requests_.end(), request));
  }
  // {"list":[...]} of apps (name, id, icon path).
  std::string List(const std::vector<std::tuple<std::string, int, std::string>>& apps) const {
    std::string json = "{\"list\":[";
    for (const auto& [name, id, icon] : apps) {
      if (json.back() != '[') json += ",";
      json += "{\"name\":\"" + name + "\",\"appid\":\"" + std::to_string(id) +
              "\",\"size\":\"2MB\",\"wes\":\"10\",\"img\":\"" + Url(icon) + "\"}";
    }
    return json + "]}";
  }

  // Each answer defaults to an empty list, so a page the test does not set up loads with no items.
  std::string recent = "{\"list\":[]}", most_viewed = "{\"list\":[]}", banners = "{\"list\":[]}";
  std::string all = "{\"list\":[]}", search = "{\"list\":[]}", category = "{\"list\":[]}";
  std::map<std::string, std::string> details;  // by request body "appid=N"

  // One app, id 4, in the all-apps list, whose download link serves apk.
  void OfferOneApp(std::string apk) {
    files["/files/store app.apk"] = std::move(apk);
    all = List({{"App", 4, "/pics/none.png"}});
    details["appid=4"] = R"({"name":"App","mem":"M","wes":"1","size":"1KB","content":"c"})";
  }
  std::map<std::string, std::string> files;  // by path

 private:
  void Answer(httplib::Response& res, const std::string& body) { res.set_content(body, "application/json"); }
  void Record(const std::string& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  static constexpr const char* kAllAppsKey = "(all apps)";
  // The predicate covers both spurious wakeups and a Release that came before the request; an
  // empty held keyword means nothing is held.
  void WaitIfHeld(const std::string& keyword) {
    std::unique_lock lock(mutex_);
    if (!held_keyword_.empty() && keyword == held_keyword_) release_.wait(lock, [this] { return released_; });
  }
  std::mutex mutex_;
  std::condition_variable release_;
  std::string held_keyword_;
  bool released_ = false;
  std::vector<std::string> requests_;
  LoopbackServer server_;  // last: stopped (and its handlers joined) before the state they use goes
};

// A package aapt can read, as the store would serve it.
std::string RealApk() {
  bw::testing::TempDir dir;
  const std::string path = dir.File("built.apk");
  std::string error;
  if (!bw::testing::BuildApk(bw::testing::ApkSpec{}, path, &error)) qFatal("%s", error.c_str());
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Harness : bw::testing::WindowHarness {
  explicit Harness(StoreServer& server, const std::string& route = "") {
    tools.On("aria2c", {}).RunsReal("/usr/bin/aria2c");
    qputenv("BRIDGEWICK_STORE_DEFAULT_BASE_URL", QByteArray::fromStdString(server.Url("")));
    qputenv("BRIDGEWICK_STORE_PICTURE_HOST_MARK",
            "127.0.0.1:" + QByteArray::number(PortOf(server.Url(""))) + "/");
    PresetOption(bw::core::kStoreRouteLine, "StoreRoute=" + (route.empty() ? server.Url("") : route));
  }
  static int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }
  void OpenStore() {
    Start(false);
    window->OpenPage(bw::shell::kStoreHomePage);
  }
  QListWidget* List(const char* name) const { return Get<QListWidget>(name); }
  // The state label is the list's name plus "_状态"; an empty result means no label or a hidden one,
  // that is, no state shown.
  QString State(const char* list) const {
    auto* label = window->findChild<QLabel*>(QString::fromUtf8(list) + QStringLiteral("_状态"));
    return label != nullptr && label->isVisible() ? label->text() : QString();
  }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  // Opens the store (once) and the only app's details from the all-apps list.
  void OpenTheOnlyApp() {
    if (window == nullptr) OpenStore();
    window->OpenPage(bw::shell::kStoreHomePage);
    QTRY_COMPARE_WITH_TIMEOUT(List("图标列表框_澄岚商店_所有应用")->count(), 1, kWaitMs);
    window->SelectPage(bw::shell::kAppListPage);
    ClickItem("图标列表框_澄岚商店_所有应用", 0);
    QTRY_COMPARE_WITH_TIMEOUT(window->CurrentPage(), int{bw::shell::kAppDetailsPage}, kWaitMs);
  }
  // ... presses 安装 and waits for the boxes that end the install.
  void InstallTheOnlyApp(size_t boxes = 1) {
    OpenTheOnlyApp();
    QTest::mouseClick(Get<QPushButton>("按钮_安装应用"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(Boxes().size(), boxes, kWaitMs);
  }
  std::string RunFile(const std::string& relative) const { return globals.RunDir + "/" + relative; }
  // Recorded adb calls start with "-s" and the serial, so index 2 holds the subcommand, for
  // example "push".
  int Pushes() const {
    const auto adb = tools.CallsOf("adb");
    return static_cast<int>(std::count_if(
        adb.begin(), adb.end(), [](const auto& call) { return call.size() > 2 && call[2] == "push"; }));
  }
};

// A missing row counts as having no icon.
bool HasIcon(QListWidget* list, int row) {
  return list->item(row) != nullptr && !list->item(row)->icon().isNull();
}

// An empty list returns false, so a wait on it cannot pass before items arrive.
bool AllHaveIcons(QListWidget* list) {
  for (int row = 0; row < list->count(); ++row) {
    if (!HasIcon(list, row)) return false;
  }
  return list->count() > 0;
}

// The bytes of decoded pictures the list's icons hold, each shared picture once; and the largest of them.
std::pair<qint64, QSize> IconBytes(QListWidget* list) {
  std::set<qint64> seen;
  qint64 bytes = 0;
  QSize largest;
  for (int row = 0; row < list->count(); ++row) {
    const QIcon icon = list->item(row)->icon();
    for (const QSize& size : icon.availableSizes()) {
      const QPixmap pixmap = icon.pixmap(size);
      if (!seen.insert(pixmap.cacheKey()).second) continue;
      bytes += qint64{pixmap.width()} * pixmap.height() * pixmap.depth() / 8;
      largest = largest.expandedTo(pixmap.size());
    }
  }
  return {bytes, largest};
}

// A 4096 × 4096 picture: a few dozen KB as a PNG, 64 MB once decoded whole.
const std::string& HugeIcon() {
  static const std::string png = bw::testing::PngBytes(4096, 4096, QColor(30, 90, 200));
  return png;
}

}  // namespace

class StorePagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test; each one needs the real aria2c for its downloads.
  void init() {
    if (!fs::exists("/usr/bin/aria2c")) QSKIP("aria2 is not installed");
  }

  // Both shared icons end in shared.png, so the cache keeps one ICON/shared.png, and one.png, used
  // by four items, is fetched once. Banners are cached under Notice by file name.
  void homeListsBannersAndASharedIcon() {
    StoreServer server;
    server.files["/pics/a/shared.png"] = Png(48, 48);
    server.files["/pics/b/shared.png"] = Png(48, 48);
    server.files["/pics/one.png"] = Png(48, 48);
    server.files["/pics/n1.png"] = Png(200, 60);
    server.files["/pics/n2.png"] = Png(200, 60);
    server.recent = server.List({{"微信", 1, "/pics/a/shared.png"}, {"B", 2, "/pics/b/shared.png"}});
    server.most_viewed = server.List({{"C", 3, "/pics/one.png"}});
    server.banners = "{\"list\":[{\"img\":\"" + server.Url("/pics/n1.png") + "\",\"id\":\"1\"},{\"img\":\"" +
                     server.Url("/pics/n2.png") + "\",\"id\":\"2\"}]}";
    server.all =
        server.List({{"A1", 1, "/pics/one.png"}, {"A2", 2, "/pics/one.png"}, {"A3", 3, "/pics/one.png"}});
    Harness h(server);
    h.OpenStore();
    QListWidget* recent = h.List("图标列表框_最近更新");
    QTRY_COMPARE_WITH_TIMEOUT(recent->count(), 2, kWaitMs);
    QCOMPARE(recent->item(0)->text(), QString::fromUtf8("微信\n10次浏览   2MB"));
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_最多浏览")->count(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("轮播框_澄岚商店公告")->count(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_澄岚商店_所有应用")->count(), 3, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(HasIcon(recent, 0) && HasIcon(recent, 1), kWaitMs);
    // Two apps whose icons share a file name share the cached file: one of the two was fetched.
    QCOMPARE(server.Count("GET /pics/a/shared.png") + server.Count("GET /pics/b/shared.png"), 1);
    QVERIFY(fs::exists(h.RunFile("Data/AppStore/ICON/shared.png")));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(h.RunFile("Data/AppStore/Notice/n2.png")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(HasIcon(h.List("图标列表框_澄岚商店_所有应用"), 2), kWaitMs);
    QCOMPARE(server.Count("GET /pics/one.png"), 1);
    QVERIFY(h.State("图标列表框_最近更新").isEmpty());
  }

  // The first click has an empty box; the Ok answer is queued before the box appears. The keywords
  // contain &, = and #, which would split or cut a query string unless encoded, so the recorded
  // content must equal each keyword exactly. Each search waits for the box to be enabled, since it
  // stays disabled while a load runs.
  void searchSendsTheKeywordIntactAndNothingWhenEmpty() {
    StoreServer server;
    server.search = server.List({{"Found", 7, "/pics/none.png"}});
    Harness h(server);
    h.OpenStore();
    h.ui.AnswerNext(MsgAnswer::kOk);
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX16"), Qt::LeftButton);
    QCOMPARE(h.Boxes().size(), size_t{1});
    QCOMPARE(h.Boxes()[0].text, std::string("请输入搜索关键词！"));
    QCOMPARE(h.Boxes()[0].flags, 48u);
    for (const char* keyword : {"微信 & co", "a&type=0#x"}) {
      QTRY_VERIFY_WITH_TIMEOUT(h.Get<QLineEdit>("澄岚商店搜索框")->isEnabled(), kWaitMs);
      h.Get<QLineEdit>("澄岚商店搜索框")->setText(QString::fromUtf8(keyword));
      QTest::mouseClick(h.Get<QPushButton>("超级按钮EX16"), Qt::LeftButton);
      QCOMPARE(h.window->CurrentPage(), int{bw::shell::kAppListPage});
      QCOMPARE(h.Text("标签EX27"), QString::fromUtf8("搜索-") + QString::fromUtf8(keyword));
      QTRY_VERIFY_WITH_TIMEOUT(server.Count(std::string("app.php search ") + keyword) == 1, kWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_澄岚商店_所有应用")->count(), 1, kWaitMs);
    QCOMPARE(h.List("图标列表框_澄岚商店_所有应用")->item(0)->text().left(5), QStringLiteral("Found"));
    // No request with empty content may have been sent by the empty-box click.
    for (const std::string& request : server.Requests()) QVERIFY(request != "app.php search ");
  }

  // The store's own limit is 15 s a step; the held search ends long before, because the newer one ends it,
  // and its empty answer never reaches the list.
  void aNewerSearchEndsTheHeldOneAndOnlyItsAnswerIsShown() {
    StoreServer server;
    server.search = server.List({{"Fresh", 8, "/pics/none.png"}});
    server.HoldSearch("held");
    Harness h(server);
    h.OpenStore();
    auto* box = h.Get<QLineEdit>("澄岚商店搜索框");
    QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), kWaitMs);
    box->setText(QStringLiteral("held"));
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX16"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(server.Count("app.php search held") == 1, kWaitMs);
    QCOMPARE(h.web.Ended("content=held"), 0);
    box->setText(QStringLiteral("fresh"));
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX16"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.web.Ended("content=held"), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(h.web.Ended("content=fresh"), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_澄岚商店_所有应用")->count(), 1, kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(h.List("图标列表框_澄岚商店_所有应用")->item(0)->text().left(5), QStringLiteral("Fresh"));
    QCOMPARE(h.State("图标列表框_澄岚商店_所有应用"), QString());
  }

  // A search that replaces the all-apps list still loading leaves the search box usable.
  void aSearchWhileAllAppsLoadLeavesTheSearchBoxEnabled() {
    // HoldAllApps is set after the store's first all-apps load, so only the reload started by the
    // button is held.
    StoreServer server;
    server.search = server.List({{"Found", 7, "/pics/none.png"}});
    Harness h(server);
    h.OpenStore();
    auto* box = h.Get<QLineEdit>("澄岚商店搜索框");
    QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), kWaitMs);
    box->setText(QStringLiteral("found"));
    server.HoldAllApps();
    h.Get<QPushButton>("超级按钮_澄岚商店_所有应用")->click();
    QVERIFY(!box->isEnabled());
    // Two all-apps requests: the one from opening the store and the held reload from the click.
    QTRY_COMPARE_WITH_TIMEOUT(server.Count("app.php 0 "), 2, kWaitMs);
    h.window->SelectPage(bw::shell::kStoreHomePage);
    h.Get<QPushButton>("超级按钮EX16")->click();
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_澄岚商店_所有应用")->count(), 1, kWaitMs);
    QCOMPARE(h.List("图标列表框_澄岚商店_所有应用")->item(0)->text().left(5), QStringLiteral("Found"));
    QVERIFY(box->isEnabled());
    // The replaced request, let go, changes nothing.
    server.Release();
    // Both all-apps requests have ended, the released one included; the list and box must still
    // reflect the search.
    QTRY_COMPARE_WITH_TIMEOUT(h.web.Ended("app.php?type=0"), 2, kWaitMs);
    QCoreApplication::processEvents();
    QVERIFY(box->isEnabled());
    QCOMPARE(h.List("图标列表框_澄岚商店_所有应用")->count(), 1);
  }

  // Two servers: route answers the home lists, and default_base, whose address the Harness puts in
  // the default-base variable, must get every category request.
  void categoriesAskTheDefaultBaseWhateverTheRoute() {
    StoreServer route, default_base;
    default_base.category = default_base.List({{"Cat app", 5, "/pics/none.png"}});
    Harness h(default_base, route.Url(""));
    h.OpenStore();
    QTest::mouseClick(h.Get<QPushButton>("超级按钮_澄岚商店_应用分类"), Qt::LeftButton);
    QCOMPARE(h.window->CurrentPage(), int{bw::shell::kAppCategoriesPage});
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框EX3")->count(), 1, kWaitMs);
    // Opening the categories page loads its first category on its own.
    QCOMPARE(default_base.Count("search_pro.php 社交通讯"), 1);
    auto* selector = h.Get<QComboBox>("商店分类选择");
    QCOMPARE(selector->count(), 19);
    // Index 18 is the last of the 19 entries. setCurrentIndex does not emit activated, so the
    // signal is emitted by hand, as a user's choice would.
    selector->setCurrentIndex(18);
    emit selector->activated(18);
    QTRY_COMPARE_WITH_TIMEOUT(default_base.Count("search_pro.php 进阶搞机"), 1, kWaitMs);
    // rfind with position 0 tests for a prefix: no route request may start with "search_pro".
    for (const std::string& request : route.Requests()) QVERIFY(request.rfind("search_pro", 0) != 0);
    // Home lists came from the route.
    QTRY_VERIFY_WITH_TIMEOUT(route.Count("app.php 0 ") == 1, kWaitMs);
  }

  // The content is split at "-------": the part before goes to appinfo_content and the part after
  // to appinfo_jianjie. Content with no separator becomes the summary, and the other field reads
  // "暂无适配信息". The second app's second picture is on a .invalid host, which never resolves, so that
  // label stays empty and s2.png is fetched once, for the first app.
  void detailsWithAndWithoutANoteAndTheSecondPicture() {
    StoreServer server;
    server.files["/pics/icon.png"] = Png(64, 64);
    server.files["/pics/s1.png"] = Png(90, 160);
    server.files["/pics/s2.png"] = Png(90, 160);
    server.all = server.List({{"Noted", 1, "/pics/icon.png"}, {"Plain", 2, "/pics/icon.png"}});
    server.details["appid=1"] =
        "{\"name\":\"Noted\",\"mem\":\"Me\",\"wes\":\"3\",\"size\":\"1MB\",\"content\":\"Android "
        "9+-------About it\",\"icon\":\"" +
        server.Url("/pics/icon.png") + "\",\"img\":\"" + server.Url("/pics/s1.png") + "\",\"img2\":\"" +
        server.Url("/pics/s2.png") + "\"}";
    server.details["appid=2"] =
        "{\"name\":\"Plain\",\"mem\":\"Me\",\"wes\":\"3\",\"size\":\"1MB\",\"content\":\"Only a "
        "summary\",\"icon\":\"" +
        server.Url("/pics/icon.png") + "\",\"img\":\"" + server.Url("/pics/s1.png") +
        "\",\"img2\":\"http://elsewhere.invalid/s2.png\"}";
    Harness h(server);
    h.OpenStore();
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_澄岚商店_所有应用")->count(), 2, kWaitMs);
    h.window->SelectPage(bw::shell::kAppListPage);
    h.ClickItem("图标列表框_澄岚商店_所有应用", 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.window->CurrentPage(), int{bw::shell::kAppDetailsPage}, kWaitMs);
    QCOMPARE(h.Text("appinfo_name"), QStringLiteral("Noted"));
    QCOMPARE(h.Text("appinfo_author"), QString::fromUtf8("Me    3次浏览   1MB"));
    QCOMPARE(h.Text("appinfo_content"), QStringLiteral("Android 9+"));
    QCOMPARE(h.Text("appinfo_jianjie"), QStringLiteral("About it"));
    QTRY_VERIFY_WITH_TIMEOUT(!h.Get<QLabel>("应用图片2")->pixmap().isNull(), kWaitMs);
    QVERIFY(!h.Get<QLabel>("应用图片1")->pixmap().isNull());
    QVERIFY(!h.Get<QLabel>("图片框EX9")->pixmap().isNull());
    h.window->GoBack();
    QCOMPARE(h.window->CurrentPage(), int{bw::shell::kAppListPage});

    h.ClickItem("图标列表框_澄岚商店_所有应用", 1);
    QTRY_COMPARE_WITH_TIMEOUT(h.Text("appinfo_name"), QStringLiteral("Plain"), kWaitMs);
    QCOMPARE(h.Text("appinfo_content"), QString::fromUtf8("暂无适配信息"));
    QCOMPARE(h.Text("appinfo_jianjie"), QStringLiteral("Only a summary"));
    QTRY_VERIFY_WITH_TIMEOUT(!h.Get<QLabel>("应用图片1")->pixmap().isNull(), kWaitMs);
    QVERIFY(h.Get<QLabel>("应用图片2")->pixmap().isNull());
    QCOMPARE(server.Count("GET /pics/s2.png"), 1);
  }

  // No details are set, so every pick gets "{}" and the draw ends with the miss message.
  // "app_tali.php appid=" is 19 characters, so substr(19) leaves the id, which must lie in 1–300.
  void theRandomPickCanMiss() {
    StoreServer server;
    Harness h(server);
    h.OpenStore();
    h.ui.AnswerNext(MsgAnswer::kOk);
    QTest::mouseClick(h.Get<QPushButton>("超级按钮_澄岚商店_抽奖"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Boxes()[0].text, std::string("恭喜你，什么都没抽到！"));
    QCOMPARE(h.Boxes()[0].flags, 64u);
    QCOMPARE(h.window->CurrentPage(), int{bw::shell::kStoreHomePage});
    bool asked = false;
    for (const std::string& request : server.Requests()) {
      if (request.rfind("app_tali.php appid=", 0) != 0) continue;
      const long id = std::stol(request.substr(19));
      QVERIFY(id >= 1 && id <= 300);
      asked = true;
    }
    QVERIFY(asked);
  }

  // The staging folder Data/AppStore/Temp is removed once the install ends.
  void installWithADevicePushesAndInstalls() {
    StoreServer server;
    server.OfferOneApp(RealApk());
    Harness h(server);
    h.globals.Current.Set({"X1", "device", false});
    h.tools.On("adb", {"-s", "X1", "push"}).Prints("1 file pushed.\n");
    h.tools.On("adb", {"-s", "X1", "shell"}).Prints("Success\n");
    h.InstallTheOnlyApp();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(h.Boxes()[0].text, std::string("软件安装成功，快去体验吧！"));
    QCOMPARE(server.Count("down.php appid=4"), 1);
    bool pushed = false, installed = false;
    for (const auto& call : h.tools.CallsOf("adb")) {
      // The install routine pushes its private staging copy of the downloaded package.
      if (call.size() >= 5 && call[2] == "push") pushed = true;
      if (call.size() >= 5 && call[2] == "shell" && call[3] == "pm" && call[4] == "install") installed = true;
    }
    QVERIFY(pushed);
    QVERIFY(installed);
    QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(h.RunFile("Data/AppStore/Temp")), kWaitMs);
  }

  // The store installs through the app page's run: on a watch the package installer is disabled before and
  // enabled after, and the app lists are loaded again.
  void installOnAWatchTakesTheAppPageRun() {
    // The position lambda returns the index of the first adb call whose arguments after the serial
    // start with the given words, or -1. The checks require disable < push < install < enable,
    // then a package listing after the install, which comes from the lists being loaded again.
    StoreServer server;
    server.OfferOneApp(RealApk());
    Harness h(server);
    h.globals.Current.Set({"X1", "device", false});
    h.tools.On("adb", {"-s", "X1", "shell"}).Prints("");
    h.tools.On("adb", {"-s", "X1", "shell", "getprop", "ro.product.name"}).Prints("GLL-AL00\n");
    h.tools.On("adb", {"-s", "X1", "shell", "pm", "disable-user"}).Prints("new state: disabled-user\n");
    h.tools.On("adb", {"-s", "X1", "shell", "pm", "enable"}).Prints("new state: enabled\n");
    h.tools.On("adb", {"-s", "X1", "shell", "pm", "install"}).Prints("Success\n");
    h.tools.On("adb", {"-s", "X1", "push"}).Prints("1 file pushed.\n");
    h.InstallTheOnlyApp(2);
    if (QTest::currentTestFailed()) return;
    QVERIFY(h.Boxes()[0].text.rfind("已自动开启华为Watch模式！", 0) == 0);
    QCOMPARE(h.Boxes()[1].text, std::string("软件安装成功！现在可以放心断开连接了！\nnew state: enabled\n"));
    QVERIFY(!h.Get<QLabel>("标签_华为模式")->isHidden());  // on the app page, which is not in view
    auto position = [&h](const std::vector<std::string>& words) {
      const auto adb = h.tools.CallsOf("adb");
      for (size_t i = 0; i < adb.size(); ++i) {
        if (adb[i].size() >= words.size() + 2 && std::equal(words.begin(), words.end(), adb[i].begin() + 2))
          return static_cast<int>(i);
      }
      return -1;
    };
    const int disabled = position({"shell", "pm", "disable-user", "com.android.packageinstaller"});
    const int pushed = position({"push"});
    const int installed = position({"shell", "pm", "install"});
    const int enabled = position({"shell", "pm", "enable", "com.android.packageinstaller"});
    QVERIFY(disabled >= 0 && disabled < pushed && pushed < installed && installed < enabled);
    QTRY_VERIFY_WITH_TIMEOUT(position({"shell", "pm", "list", "packages", "-s"}) > installed, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!fs::exists(h.RunFile("Data/AppStore/Temp")), kWaitMs);
  }

  // One installation at a time, whichever of the app page and the store starts first: the other is refused
  // with a message (the store without downloading), and the first ends as usual.
  void oneInstallationAtATime_data() {
    QTest::addColumn<bool>("store_first");
    QTest::newRow("app page first") << false;
    QTest::newRow("store first") << true;
  }
  // The push stub holds, so the first install stays in progress while the second button is
  // pressed. downloads is taken then, so the check shows the refused store install asked down.php
  // for nothing more. Releasing the stub lets the first install finish with the only push.
  void oneInstallationAtATime() {
    QFETCH(bool, store_first);
    StoreServer server;
    server.OfferOneApp(RealApk());
    Harness h(server);
    h.globals.Current.Set({"X1", "device", false});
    bw::testing::TempDir dir;
    h.tools.On("adb", {"-s", "X1", "shell"}).Prints("Success\n");
    h.tools.On("adb", {"-s", "X1", "push"}).Holds();
    const std::string apk = dir.File("page.apk");
    QVERIFY(bw::testing::WriteTextFile(apk, RealApk()));
    h.OpenTheOnlyApp();
    h.Get<QLineEdit>("编辑框_应用_安装")->setText(QString::fromStdString(apk));
    QPushButton* first = h.Get<QPushButton>(store_first ? "按钮_安装应用" : "按钮_软件_一键安装");
    QPushButton* second = h.Get<QPushButton>(store_first ? "按钮_软件_一键安装" : "按钮_安装应用");
    QTest::mouseClick(first, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(h.Pushes() > 0, kWaitMs);
    const int downloads = server.Count("down.php appid=4");
    QTest::mouseClick(second, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Boxes()[0].text, std::string("已有一个安装正在进行，请等待它完成后再试！"));
    QCOMPARE(server.Count("down.php appid=4"), downloads);
    h.tools.Release();
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{2}, kWaitMs);
    QCOMPARE(h.Boxes()[1].text, std::string("软件安装成功，快去体验吧！"));
    QCOMPARE(h.Pushes(), 1);
  }

  // No current device is set, so the downloaded bytes stay in Temp unchanged and no adb call is a
  // push.
  void installWithoutADeviceKeepsThePackage() {
    StoreServer server;
    server.OfferOneApp("PK fake apk");
    Harness h(server);
    h.InstallTheOnlyApp();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(h.Boxes()[0].text, std::string("当前无设备连接，已为您保存安装包！"));
    QCOMPARE(bw::testing::ReadTextFile(h.RunFile("Data/AppStore/Temp/store app.apk")),
             std::string("PK fake apk"));
    QVERIFY(h.tools.CallsOf("adb").empty() || h.tools.CallsOf("adb").size() < 100);
    for (const auto& call : h.tools.CallsOf("adb")) QVERIFY(call.size() < 3 || call[2] != "push");
  }

  // The route points at port 1 on loopback, where the test expects nothing to listen, so both home
  // lists fail. The search box must come back enabled after the failure.
  void serverDownLeavesListsEmptyWithAState() {
    StoreServer server;
    Harness h(server, "http://127.0.0.1:1");
    h.OpenStore();
    const QString down = QString::fromUtf8("无法连接到应用商店服务器");
    QTRY_COMPARE_WITH_TIMEOUT(h.State("图标列表框_最近更新"), down, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.State("图标列表框_最多浏览"), down, kWaitMs);
    QCOMPARE(h.List("图标列表框_最近更新")->count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(h.Get<QLineEdit>("澄岚商店搜索框")->isEnabled(), kWaitMs);
  }

  // shown is the icon size in device pixels; the bound allows ten pictures of that size at 4 bytes
  // a pixel, 10 × 48 × 48 × 4 = 92,160 bytes when shown is 48 × 48.
  void iconsAreKeptAtTheSizeTheyAreShownAt() {
    StoreServer server;
    std::vector<std::tuple<std::string, int, std::string>> apps;
    for (int i = 0; i < 10; ++i) {
      const std::string path = "/pics/big" + std::to_string(i) + ".png";
      server.files[path] = HugeIcon();
      apps.emplace_back("Big " + std::to_string(i), i + 1, path);
    }
    server.all = server.List(apps);
    server.recent = server.List({apps[0], apps[1]});
    Harness h(server);
    h.OpenStore();
    QListWidget* all = h.List("图标列表框_澄岚商店_所有应用");
    QTRY_COMPARE_WITH_TIMEOUT(all->count(), 10, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(AllHaveIcons(all), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(AllHaveIcons(h.List("图标列表框_最近更新")), kWaitMs);
    // Ten pictures of 64 MB each when decoded whole; shown at 48 × 48 they keep 9 KB each.
    const QSize shown = all->iconSize() * all->devicePixelRatioF();
    const auto [bytes, largest] = IconBytes(all);
    QVERIFY2(largest.width() <= shown.width() && largest.height() <= shown.height(),
             qPrintable(QStringLiteral("%1x%2").arg(largest.width()).arg(largest.height())));
    QVERIFY2(bytes <= 10 * qint64{shown.width()} * shown.height() * 4, qPrintable(QString::number(bytes)));
  }

  // 60u << 20 is 60 MB of '[', above the 4 MB limit; 100000 and 40 nested brackets are both above
  // the 32-level limit. The valid all-apps list shows that one refused answer leaves the others
  // working.
  void answersTooLargeOrTooDeepAreRefusedAndSaySo() {
    StoreServer server;
    server.recent = std::string(60u << 20, '[');
    server.most_viewed = "{\"list\":[" + std::string(100000, '[');
    server.all = server.List({{"Fine", 1, "/pics/none.png"}});
    server.details["appid=1"] = "{\"name\":\"Fine\",\"img\":" + std::string(40, '[');
    Harness h(server);
    h.OpenStore();
    QTRY_COMPARE_WITH_TIMEOUT(h.State("图标列表框_最近更新"),
                              QString::fromUtf8("应用商店的回答超过 4 MB，已拒绝读取"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.State("图标列表框_最多浏览"),
                              QString::fromUtf8("应用商店的回答嵌套超过 32 层，已拒绝读取"), kWaitMs);
    QCOMPARE(h.List("图标列表框_最近更新")->count(), 0);
    QCOMPARE(h.List("图标列表框_最多浏览")->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_澄岚商店_所有应用")->count(), 1, kWaitMs);
    // An app whose details nest too deep: the box says why, and the details page is not shown.
    h.window->SelectPage(bw::shell::kAppListPage);
    h.ClickItem("图标列表框_澄岚商店_所有应用", 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.Boxes().size(), size_t{1}, kWaitMs);
    QCOMPARE(h.Boxes()[0].text, std::string("应用商店的回答嵌套超过 32 层，已拒绝读取"));
    QVERIFY(h.window->CurrentPage() != int{bw::shell::kAppDetailsPage});
  }

  // The recent list sends 5000 entries and shows 20. The most-viewed names carry an escaped quote
  // and their icon paths try to leave the picture folder, plain and percent-encoded. The all-apps
  // answer is cut at 5000 characters, mid-entry, and may show at most 40 items. huge.png is saved
  // to the icon cache but never decoded into an icon.
  void hostileAnswersAreCutAndHugePicturesNotDecoded() {
    StoreServer server;
    server.files["/pics/huge.png"] = HugePngHeader();
    std::vector<std::tuple<std::string, int, std::string>> many;
    for (int i = 0; i < 5000; ++i) many.emplace_back("n" + std::to_string(i), i + 1, "/pics/huge.png");
    server.recent = server.List(many);
    server.most_viewed = server.List({{"a\\\"b/..", 1, "/pics/.."}, {"x", 2, "/pics/%2e%2e%2fescape.png"}});
    server.all = server.List(many).substr(0, 5000);
    Harness h(server);
    h.OpenStore();
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_最近更新")->count(), 20, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.List("图标列表框_最多浏览")->count(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(h.RunFile("Data/AppStore/ICON/huge.png")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(h.Get<QLineEdit>("澄岚商店搜索框")->isEnabled(), kWaitMs);
    QCoreApplication::processEvents();
    QVERIFY(!HasIcon(h.List("图标列表框_最近更新"), 0));
    QVERIFY(h.List("图标列表框_澄岚商店_所有应用")->count() <= 40);
    // Once every picture run has ended (each removes its working folder), the icon folder holds files
    // only, and nothing was written outside it.
    const auto only_files = [&h] {
      for (const auto& item : fs::directory_iterator(h.RunFile("Data/AppStore/ICON"))) {
        if (!item.is_regular_file()) return false;
      }
      return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(only_files(), kWaitMs);
    // The encoded "../" path must not have written escape.png next to the icon folder.
    QVERIFY(!fs::exists(h.RunFile("Data/AppStore/escape.png")));
  }
};

QTEST_MAIN(StorePagesTest)
#include "store_pages_test.moc"
