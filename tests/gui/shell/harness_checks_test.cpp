// The window harness's own checks fire: a tool run or a web request made on the UI thread and a child left
// running after the window is gone each give a teardown fault naming the command or address, while the same
// work on a worker gives none.
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/gui/window_harness.h"
#include "shell/main_window_widgets.h"

using bw::testing::WindowHarness;
namespace core = bw::core;
namespace shell = bw::shell;

namespace {

constexpr int kCheckTab = 4;
// Nobody listens on port 1: the request fails at once, but it is made all the same.
constexpr const char kClosedUrl[] = "http://127.0.0.1:1/harness-check";

// A tools tab whose buttons do what the harness must catch, on the thread the test picks.
struct CheckWindow {
  std::vector<std::string> faults;
  std::unique_ptr<WindowHarness> harness = std::make_unique<WindowHarness>();
  std::vector<std::thread> workers;

  explicit CheckWindow(bool on_worker) {
    harness->report_fault = [this](const std::string& fault) { faults.push_back(fault); };
    harness->areas = {[this, on_worker](shell::Frame&, const shell::AreaContext& context,
                                        shell::AreaRegistry& registry) {
      registry.AddToolsTab(
          {kCheckTab, "检查", [this, on_worker, context](QWidget* tab) {
             auto* run = shell::PlaceButton(tab, "按钮_运行", QStringLiteral("run"), QRect(0, 0, 80, 30));
             QObject::connect(run, &QPushButton::clicked, [this, on_worker, context] {
               Do(on_worker, [context] { context.runner->Run(AdbEcho(context)); });
             });
             auto* ask = shell::PlaceButton(tab, "按钮_请求", QStringLiteral("ask"), QRect(0, 40, 80, 30));
             QObject::connect(ask, &QPushButton::clicked, [this, on_worker, context] {
               Do(on_worker, [context] { context.web->WebRequest(kClosedUrl, {}); });
             });
           }});
    }};
    harness->Start(false);
  }
  ~CheckWindow() { JoinWorkers(); }

  static core::Command AdbEcho(const shell::AreaContext& context) {
    return {context.tool_dir() + "adb", {"-s", "X1", "shell", "echo", "check"}, ""};
  }
  template <typename Work>
  void Do(bool on_worker, Work work) {
    if (on_worker) {
      workers.emplace_back(work);
    } else {
      work();
    }
  }
  void JoinWorkers() {
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  }
  void Click(const char* name) { QTest::mouseClick(harness->Get<QPushButton>(name), Qt::LeftButton); }
  // Tears the window down the way every test ends; the faults are what it reported.
  void TearDown() {
    JoinWorkers();
    harness.reset();
  }
  std::string AllFaults() const {
    std::string text;
    for (const std::string& fault : faults) text += fault + "\n";
    return text;
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

class HarnessChecksTest : public QObject {
  Q_OBJECT

 private slots:
  void AToolRunAndAWebRequestOnTheUiThreadFailTheTest() {
    CheckWindow w(false);
    w.Click("按钮_运行");
    w.Click("按钮_请求");
    w.TearDown();
    QCOMPARE(w.faults.size(), size_t{1});
    const std::string faults = w.AllFaults();
    QVERIFY2(Contains(faults, "tool run on the UI thread: "), faults.c_str());
    QVERIFY2(Contains(faults, "/adb' -s X1 shell echo check"), faults.c_str());
    QVERIFY2(Contains(faults, std::string("web request on the UI thread: ") + kClosedUrl), faults.c_str());
  }

  void TheSameWorkOnAWorkerIsNoFault() {
    CheckWindow w(true);
    w.Click("按钮_运行");
    w.Click("按钮_请求");
    w.TearDown();
    QVERIFY2(w.faults.empty(), w.AllFaults().c_str());
  }

  // A run its window does not end (here: on a thread of the test's own, under a runner the window does not
  // know) holds a child past teardown: the harness names it and ends it.
  void AChildLeftRunningFailsTheTestAndIsEnded() {
    std::vector<std::string> faults;
    core::ProcessCommandRunner runner;
    std::thread leaked;
    core::CommandResult leaked_result;
    {
      WindowHarness h;
      h.report_fault = [&faults](const std::string& fault) { faults.push_back(fault); };
      h.areas = {};
      h.Start(false);
      bw::testing::ReadyPipe ready(h.tools.RunDir() + "/left-ready");
      QVERIFY(ready.ok());
      h.tools.On("adb", {"-s", "X1", "logcat"}).WritesFile(ready.path(), "{pid}").Holds();
      const core::Command logcat{h.tools.ToolDir() + "adb", {"-s", "X1", "logcat"}, ""};
      leaked = std::thread([&runner, &leaked_result, logcat] { leaked_result = runner.Run(logcat); });
      const long pid = std::stol("0" + ready.Wait());
      QVERIFY(pid > 0);
    }
    leaked.join();  // returns only because the harness ended the child
    QCOMPARE(faults.size(), size_t{1});
    QVERIFY2(Contains(faults[0], "child still running at teardown: pid "), faults[0].c_str());
    QVERIFY2(Contains(faults[0], "-s X1 logcat"), faults[0].c_str());
    QVERIFY(leaked_result.end == core::RunEnd::kCancelled || leaked_result.end == core::RunEnd::kKilled);
  }
};

QTEST_MAIN(HarnessChecksTest)
#include "harness_checks_test.moc"
