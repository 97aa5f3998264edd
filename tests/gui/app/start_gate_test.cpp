// The risk notice as every area meets it, through the program's real exit: the window shows while the
// answer is on its way, device work waits for it, and "disable" ends the program even while a box that
// start-up opened is still up.
#include <httplib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/areas.h"
#include "core/run_control.h"
#include "fixtures/gui/window_harness.h"
#include "shell/program_exit.h"

namespace {

// Every address of the program's servers on one loopback server; riskcontrol.json waits until the test
// gives its answer.
class HeldRiskServer {
 public:
  HeldRiskServer() {
    server_.Get("/alt/riskcontrol.json", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      arrived_ = true;
      wake_.notify_all();
      wake_.wait(lock, [this] { return answer_.has_value(); });
      res.set_content(*answer_, "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~HeldRiskServer() {
    Answer("{}");
    server_.stop();
    thread_.join();
  }

  bw::app::AreaServers Servers() const {
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    bw::app::AreaServers servers;
    servers.update = {base + "/site", base + "/alt", base + "/hitokoto.json", base + "/rechrd.json"};
    servers.toolkit_site = base + "/site";
    return servers;
  }
  bool WaitArrived() {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::seconds(30), [this] { return arrived_; });
  }
  void Answer(const std::string& body) {
    {
      std::lock_guard lock(mutex_);
      if (!answer_) answer_ = body;
    }
    wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool arrived_ = false;
  std::optional<std::string> answer_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

struct GatedWindow {
  HeldRiskServer server;
  bw::testing::WindowHarness h;
  bw::shell::ProgramExit program_exit;

  GatedWindow() {
    h.areas = bw::app::AllAreas(server.Servers());
    h.tools.On("adb", {"devices"}).Prints("List of devices attached\n\n");
  }
  void Start() {
    bw::shell::MainWindowServices services = h.Services();
    // The real exit, not the harness's record of it.
    services.context.exit_program = [this](int code) { program_exit.Request(code); };
    h.window = std::make_unique<bw::shell::MainWindow>(std::move(services));
    h.window->show();
    h.window->Create(true);
  }
  std::vector<bw::testing::UiCall> RiskBoxes() const {
    std::vector<bw::testing::UiCall> boxes;
    for (const auto& call : h.ui.CallsOf(bw::testing::UiCallKind::kMessageBox)) {
      if (call.title == "风控提示") boxes.push_back(call);
    }
    return boxes;
  }
};

}  // namespace

class StartGateTest : public QObject {
  Q_OBJECT

 private slots:
  void TheWindowShowsWhileDeviceWorkWaitsForTheAnswer() {
    GatedWindow w;
    w.Start();
    // Start-up has returned with the answer still held: the window is up, no device was asked anything.
    QVERIFY(w.server.WaitArrived());
    QCOMPARE(w.h.web.Ended("riskcontrol"), 0);
    QVERIFY(w.h.window->isVisible());
    QVERIFY(w.h.tools.CallsOf("adb").empty());
    w.server.Answer(R"({"Status":"ok"})");
    QTRY_VERIFY_WITH_TIMEOUT(!w.h.tools.CallsOf("adb").empty(), 30000);
    QVERIFY(w.RiskBoxes().empty());
    QVERIFY(!w.program_exit.requested());
  }

  // Last: the exit it asks for ends every event loop of this process from here on.
  void DisableEndsTheProgramWhileTheToolPackageBoxIsOpen() {
    GatedWindow w;
    w.h.tools.RemoveTool("adb");
    bool tool_box_seen = false;
    w.h.ui.WhileBoxShown([&](const bw::testing::UiCall& box) {
      if (box.title != "提示" || tool_box_seen) return;
      tool_box_seen = true;
      // The answer comes while this box keeps events running, as a real modal box does.
      w.server.Answer(R"({"Status":"disable","disableText":"此版本已停用"})");
      QEventLoop open_box;
      QTimer::singleShot(30000, &open_box, &QEventLoop::quit);
      open_box.exec();
    });
    w.Start();
    QVERIFY(tool_box_seen);
    QCOMPARE(w.RiskBoxes().size(), size_t{1});
    QCOMPARE(w.RiskBoxes()[0].text, std::string("此版本已停用"));
    QVERIFY(w.program_exit.requested());
    QVERIFY(!w.h.window->isVisible());
    QVERIFY(bw::core::RunsShutDown());
    QVERIFY(w.h.tools.CallsOf("adb").empty());
    QVERIFY(w.h.tools.CallsOf("fastboot").empty());
    // The main loop the program would enter next ends at once with the code asked for.
    QCOMPARE(w.program_exit.Exec(), 0);
    w.h.ui.WhileBoxShown({});
  }
};

QTEST_MAIN(StartGateTest)
#include "start_gate_test.moc"
