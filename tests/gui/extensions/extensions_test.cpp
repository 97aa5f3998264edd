// The extension store, the extension details and the installed list on the real main window (offscreen),
// against an extension store on loopback, with the real aria2c and 7-Zip.
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <mutex>

#include "../../unit/extensions/addon_archives.h"
#include "../../unit/net/loopback_server.h"
#include "core/settings.h"
#include "fixtures/gui/png_bytes.h"
#include "fixtures/gui/window_harness.h"

using bw::core::MsgAnswer;
using bw::net::testing::LoopbackServer;
using bw::testing::ReadTextFile;
using bw::testing::UiCall;
using bw::testing::UiCallKind;
using bw::testing::WriteTextFile;

namespace {

// Upper bound for every QTRY wait and for InstallLocal; real downloads and extraction run off the
// UI thread, so checks poll instead of reading once.
constexpr int kWaitMs = 30000;
constexpr int kExtensionsTab = 6;
namespace fs = std::filesystem;

// Every banner and oversized picture here is a solid blue PNG; only its width and height matter to
// the checks.
std::string Png(int width, int height) { return bw::testing::PngBytes(width, height, Qt::blue); }

// Serves the files map over loopback HTTP and logs each requested path, so a test can both feed
// the store and prove what it never fetched.
class AddonServer {
 public:
  AddonServer() {
    // The handler runs on the server's thread, hence the mutex around the log; a path absent from
    // files gets a 404 with no body.
    server_.server().Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requests_.push_back(req.path);
      const auto found = files.find(req.path);
      if (found == files.end()) {
        res.status = 404;
        return;
      }
      res.set_content(found->second, "application/octet-stream");
    });
    server_.Start();
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // Counts requests for a path, including ones answered 404.
  int Count(const std::string& path) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
  }
  // Builds one catalogue entry as JSON; the icon URL comes from folder, e.g. folder "A_Tool" gives
  // /Addon/ICON/A_Tool.ico. Values are spliced in unescaped, so they must not hold quotes.
  std::string Entry(const std::string& name, const std::string& folder, const std::string& package) const {
    return R"({"name":")" + name + R"(","Description":"does things","url":")" + Url(package) +
           R"(","ICON":")" + Url("/Addon/ICON/" + folder + ".ico") + R"(","Author":"Someone"})";
  }
  // Path to body; tests fill it before the store asks, and hostileCatalogues replaces an entry
  // while the server is running.
  std::map<std::string, std::string> files;

 private:
  LoopbackServer server_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Window harness whose aria2c and 7z calls go to the real programs, so downloads and archive
// extraction really happen.
struct Harness : bw::testing::WindowHarness {
  // With a server, the store source option points at its root URL; start false lets a test prepare
  // the run folder before the window's first scan.
  explicit Harness(AddonServer* server = nullptr, bool start = true) {
    tools.On("aria2c", {}).RunsReal("/usr/bin/aria2c");
    tools.On("7z", {}).RunsReal(bw::extensions::testing::RealSevenZipProgram());
    if (server != nullptr) PresetOption(bw::core::kStoreSourceLine, "StoreSource=" + server->Url(""));
    if (start) {
      Start(false);
      // Drops start-up calls so Boxes() holds only the test's own dialogs.
      ui.ClearCalls();
    }
  }
  std::string RunFile(const std::string& relative) const { return globals.RunDir + "/" + relative; }
  QListWidget* Installed() const { return Get<QListWidget>("图标列表框_已安装扩展列表"); }
  QStringList InstalledNames() const {
    QStringList names;
    for (int i = 0; i < Installed()->count(); ++i) names << Installed()->item(i)->text();
    return names;
  }
  void ShowExtensionsTab() {
    window->SelectPage(bw::shell::kToolsPage);
    window->SelectToolsTab(kExtensionsTab);
  }
  std::vector<UiCall> Boxes() const { return ui.CallsOf(UiCallKind::kMessageBox); }
  // Emits the context-menu signal at the row's centre instead of simulating a mouse press; the
  // handler finds the row from that point.
  void RightClickInstalled(int row) {
    QListWidget* list = Installed();
    emit list->customContextMenuRequested(list->visualItemRect(list->item(row)).center());
  }
  // Installs a local archive through the button and waits for its box.
  void InstallLocal(const std::string& archive) {
    // The box count is taken and the file choice and answer are queued before the click, because
    // the install asks for both as soon as the button fires.
    const size_t boxes = Boxes().size();
    ui.ChooseFileNext(archive);
    ui.AnswerNext(MsgAnswer::kOk);
    QTest::mouseClick(Get<QPushButton>("超级按钮EX4"), Qt::LeftButton);
    // Success and failure both end in one message box, so one more box means the install is over
    // either way.
    QTRY_COMPARE_WITH_TIMEOUT(Boxes().size(), boxes + 1, kWaitMs);
  }
};

}  // namespace

class ExtensionsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and skips instead of failing when either real tool is absent.
  void init() {
    if (!fs::exists("/usr/bin/aria2c") || bw::extensions::testing::RealSevenZipProgram().empty()) {
      QSKIP("aria2 or 7-Zip is not installed");
    }
  }

  void catalogueBannersDetailsAndStoreInstall() {
    bw::extensions::testing::AddonArchives archives;
    AddonServer server;
    // Two entries: A Tool can be downloaded, and B's folder B_Ready is created below so it counts
    // as installed.
    server.files["/Addon/Source.json"] = R"({"name":"测试源","Addons":[)" +
                                         server.Entry("A Tool", "A_Tool", "/pkg/A_Tool.7z") + "," +
                                         server.Entry("B", "B_Ready", "/pkg/B.7z") + "]}";
    // Banner list with CRLF line ends and three names.
    server.files["/Addon/Notice.json"] = "var Notice{\r\nn1.png;\r\nn2.png;\r\nn3.png\r\n}";
    for (const char* name : {"/Addon/Notice/n1.png", "/Addon/Notice/n2.png", "/Addon/Notice/n3.png"}) {
      server.files[name] = Png(775, 145);
    }
    server.files["/Addon/ICON/A_Tool.ico"] = bw::extensions::testing::TinyIco();
    server.files["/Addon/ICON/B_Ready.ico"] = bw::extensions::testing::TinyIco();
    // The description is fetched by the entry's name, space kept, not by its folder.
    server.files["/Addon/Descriptions/A Tool.json"] = "工具的说明";
    server.files["/pkg/A_Tool.7z"] = ReadTextFile(archives.Make("A_Tool.7z", "A_Tool", "echo a\n"));
    Harness h(&server);
    fs::create_directories(h.RunFile("Data/Addon/Installed/B_Ready"));
    h.ShowExtensionsTab();
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX3"), Qt::LeftButton);
    // The store page opens at once; its list fills only when the catalogue download ends.
    QCOMPARE(h.window->CurrentPage(), int{bw::shell::kExtensionStorePage});
    auto* list = h.Get<QListWidget>("图标列表框_扩展列表");
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 2, kWaitMs);
    QCOMPARE(h.Text("扩展商店标题"), QString::fromUtf8("测试源-扩展商店"));
    // An entry shows its name over its description.
    QCOMPARE(list->item(0)->text(), QString::fromUtf8("A Tool\ndoes things"));
    // Three banner names: the first two are shown.
    QTRY_COMPARE_WITH_TIMEOUT(h.Get<QListWidget>("轮播框_公告")->count(), 2, kWaitMs);
    // The third banner is never even requested.
    QCOMPARE(server.Count("/Addon/Notice/n3.png"), 0);
    QVERIFY(!list->item(0)->icon().isNull());

    // B is installed, so its details page shows the launch caption instead of the install one.
    h.ClickItem("图标列表框_扩展列表", 1);
    QCOMPARE(h.window->CurrentPage(), int{bw::shell::kExtensionDetailsPage});
    QCOMPARE(h.Get<QPushButton>("按钮_安装扩展")->text(), QString::fromUtf8("启动"));
    h.window->GoBack();
    h.ClickItem("图标列表框_扩展列表", 0);
    QCOMPARE(h.Text("标签_扩展名"), QStringLiteral("A Tool"));
    QCOMPARE(h.Text("标签_扩展作者"), QStringLiteral("Someone"));
    auto* install = h.Get<QPushButton>("按钮_安装扩展");
    QCOMPARE(install->text(), QString::fromUtf8("安装"));
    QTRY_COMPARE_WITH_TIMEOUT(h.Get<QPlainTextEdit>("编辑框_详细信息")->toPlainText(),
                              QString::fromUtf8("工具的说明"), kWaitMs);

    QTest::mouseClick(install, Qt::LeftButton);
    // During the install the progress bar shows and the install button is hidden; the button's
    // return marks the end.
    QVERIFY(h.Get<QProgressBar>("进度条_安装进度")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(install->isVisible(), kWaitMs);
    QCOMPARE(install->text(), QString::fromUtf8("启动"));
    QVERIFY(fs::exists(h.RunFile("Data/Addon/Installed/A_Tool/run.sh")));
    QVERIFY(fs::exists(h.RunFile("Data/Addon/ICON/A_Tool.ico")));
    // The downloaded archive's cache folder is gone once the install ends.
    QVERIFY(!fs::exists(h.RunFile("Data/Addon/Cache")));
    // Installed names are folder names with underscores shown as spaces: A_Tool becomes "A Tool".
    QCOMPARE(h.InstalledNames(), (QStringList{"A Tool", "B Ready"}));
    // UserRole + 1 is true when the entry found its own icon file, false when it falls back to the
    // default picture.
    QVERIFY(h.Installed()->item(0)->data(Qt::UserRole + 1).toBool());
    // The catalogue cached B_Ready.ico beside the installed icons, so the installed entry shows it too.
    QVERIFY(h.Installed()->item(1)->data(Qt::UserRole + 1).toBool());
  }

  void localInstallKeepsFilesAndRefusesBadArchives() {
    bw::extensions::testing::AddonArchives archives;
    Harness h;
    h.ShowExtensionsTab();
    // Label shown while the installed list is empty.
    auto* empty = h.Get<QLabel>("图标列表框_已安装扩展列表_状态");
    QVERIFY(empty->isVisible());
    h.InstallLocal(archives.Make("v1.7z", "Local_One", "echo one\n"));
    QVERIFY(!empty->isVisible());
    QCOMPARE(h.Boxes().back().text, std::string("扩展安装成功！"));
    QCOMPARE(h.Boxes().back().flags, 65600u);
    QCOMPARE(h.InstalledNames(), QStringList{"Local One"});

    WriteTextFile(h.RunFile("Data/Addon/Installed/Local_One/run.sh"), "edited by the user\n");
    // Installing into an existing folder leaves existing files alone: run.sh keeps the user's
    // text, not "echo two".
    h.InstallLocal(archives.Make("v2.7z", "Local_One", "echo two\n"));
    QCOMPARE(ReadTextFile(h.RunFile("Data/Addon/Installed/Local_One/run.sh")),
             std::string("edited by the user\n"));

    // The archive holds a Data/Addon/Installed/Evil tree plus an entry naming ../escape.sh, which
    // would land outside the target folder if extracted as named.
    const std::string root = archives.Folder("bad/inside");
    WriteTextFile(root + "/Data/Addon/Installed/Evil/run.sh", "x");
    WriteTextFile(archives.Folder("bad") + "/escape.sh", "x");
    WriteTextFile(root + "/readme.txt", "x");
    h.InstallLocal(archives.Pack("climb.7z", root, {"Data", "../escape.sh"}, true));
    QCOMPARE(h.Boxes().back().title, std::string("错误"));
    // The whole archive is refused: neither the Evil folder nor the climbing file is written.
    QVERIFY(!fs::exists(h.RunFile("Data/Addon/Installed/Evil")));
    QVERIFY(!fs::exists(h.RunFile("../escape.sh")));
    // An archive with no extension folder in it is refused with an error saying there is none.
    h.InstallLocal(archives.Pack("empty.7z", root, {"readme.txt"}));
    QCOMPARE(h.Boxes().back().title, std::string("错误"));
    QVERIFY(h.Boxes().back().text.find("没有扩展") != std::string::npos);
    QCOMPARE(h.InstalledNames(), QStringList{"Local One"});
  }

  void runDeleteAndClearCache() {
    // Not started yet, so the folders below exist before the window scans Installed.
    Harness h(nullptr, false);
    WriteTextFile(h.RunFile("Data/Addon/Installed/Runner/run.sh"), "echo \"$PWD\" > ran.txt\n");
    fs::create_directories(h.RunFile("Data/Addon/Installed/Keep_Me"));
    bw::testing::TempDir bin;
    // This x-terminal-emulator, placed first on PATH, drops a leading -e and execs the rest, so
    // launching an extension runs its run.sh directly without a real terminal.
    WriteTextFile(bin.File("x-terminal-emulator"), "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
    fs::permissions(bin.File("x-terminal-emulator"), fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path()) + ":" + path);
    h.Start(false);
    h.ShowExtensionsTab();
    QCOMPARE(h.InstalledNames(), (QStringList{"Keep Me", "Runner"}));
    QVERIFY(!h.Installed()->item(0)->data(Qt::UserRole + 1).toBool());  // no icon file: the default picture
    QVERIFY(!h.Installed()->item(0)->icon().isNull());
    h.ClickItem("图标列表框_已安装扩展列表", 1);
    // run.sh writes its working folder into ran.txt there, so ran.txt appearing in RunDir and
    // holding RunDir shows scripts run with the run folder as working folder.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(h.RunFile("ran.txt")), kWaitMs);
    qputenv("PATH", path);
    QCOMPARE(ReadTextFile(h.RunFile("ran.txt")), h.globals.RunDir + "\n");

    // Answered No, the delete question keeps both folder and entry; answered Yes below, it removes
    // both.
    h.ui.AnswerNext(MsgAnswer::kNo);
    h.RightClickInstalled(0);
    QCOMPARE(h.Boxes().back().text, std::string("是否删除？"));
    QCOMPARE(h.Boxes().back().flags, 36u);
    QVERIFY(fs::exists(h.RunFile("Data/Addon/Installed/Keep_Me")));
    QCOMPARE(h.Installed()->count(), 2);
    h.ui.AnswerNext(MsgAnswer::kYes);
    h.RightClickInstalled(0);
    QVERIFY(!fs::exists(h.RunFile("Data/Addon/Installed/Keep_Me")));
    QCOMPARE(h.InstalledNames(), QStringList{"Runner"});

    WriteTextFile(h.RunFile("Data/Addon/Cache/a.7z"), "x");
    WriteTextFile(h.RunFile("Data/Addon/Notice/n.png"), "x");
    h.window->SelectPage(bw::shell::kSettingsPage);
    // The settings button clears the download cache and banner folders but keeps installed
    // extensions.
    QTest::mouseClick(h.Get<QPushButton>("按钮EX9"), Qt::LeftButton);
    QVERIFY(!fs::exists(h.RunFile("Data/Addon/Cache")));
    QVERIFY(!fs::exists(h.RunFile("Data/Addon/Notice")));
    QVERIFY(fs::exists(h.RunFile("Data/Addon/Installed/Runner")));
  }

  void hostileCatalogues() {
    AddonServer server;
    std::string big = R"({"name":"n","Addons":[)";
    // 5000 entries, all naming folder ../../x, whose icon would be written outside Data/Addon if
    // the folder were used as a path.
    for (int i = 0; i < 5000; ++i)
      big += (i ? "," : "") + server.Entry("e" + std::to_string(i), "../../x", "/p.7z");
    server.files["/Addon/Source.json"] = big + "]}";
    // Banner names include a climbing path, an absolute path, one served file and one the server
    // lacks.
    server.files["/Addon/Notice.json"] = "Notice{../../up.png;/etc/passwd;ok.png;last}";
    // 30000 by 1 pixels: downloaded, but its picture is left empty as too large to decode.
    server.files["/Addon/Notice/ok.png"] = Png(30000, 1);
    Harness h(&server);
    h.ShowExtensionsTab();
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX3"), Qt::LeftButton);
    // The list stops at 99 of the 5000 entries.
    QTRY_COMPARE_WITH_TIMEOUT(h.Get<QListWidget>("图标列表框_扩展列表")->count(), 99, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(h.Get<QListWidget>("轮播框_公告")->count(), 1, kWaitMs);
    QVERIFY(h.Get<QListWidget>("轮播框_公告")->item(0)->icon().isNull());  // too large to decode
    QVERIFY(!fs::exists(h.RunFile("../up.png")));
    // Data/x.ico is where ../../x.ico would land from Data/Addon/ICON.
    QVERIFY(!fs::exists(h.RunFile("Data/x.ico")));

    // A catalogue cut after 3000 characters is not valid JSON; reopening the store fetches it
    // again, the title falls back to an empty source name and the list stays empty.
    server.files["/Addon/Source.json"] = big.substr(0, 3000);
    h.window->GoBack();
    QTest::mouseClick(h.Get<QPushButton>("超级按钮EX3"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.Text("扩展商店标题"), QString::fromUtf8("-扩展商店"), kWaitMs);
    QCOMPARE(h.Get<QListWidget>("图标列表框_扩展列表")->count(), 0);
  }
};

QTEST_MAIN(ExtensionsTest)
#include "extensions_test.moc"
