// ProgressRun on the offscreen platform: a fake work held by the test until it releases it (or the run's
// cancel token wakes it), its feed and the run's setters on the window, and how the run ends.
#include "shell/progress_run.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "shell/background_jobs.h"
#include "shell/progress_window.h"

using bw::core::RunControl;
using bw::platform::WakeEvent;
using bw::shell::BackgroundJobs;
using bw::shell::ProgressFeed;
using bw::shell::ProgressRun;
using bw::shell::ProgressWindow;

namespace {

constexpr int kWaitMs = 10000;

QString U(const char* text) { return QString::fromUtf8(text); }

template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(U(name));
  if (child == nullptr) qFatal("no child named %s", name);
  return child;
}

// What a work returns: whether its token was cancelled when it woke.
struct WorkEnd {
  bool saw_cancel = false;
};

// How done was called.
struct DoneCalls {
  int count = 0;
  bool cancelled = false;
  bool saw_cancel = false;
  bool on_ui_thread = false;
  bool window_visible = true;
};

// A page: the receiver of its jobs, and the parent the window is shown over.
struct Page : QObject {
  QWidget frame;
  BackgroundJobs jobs{this};
};

// The fake work: shows what script tells it on the feed, then waits until the test releases it or the run's
// token is cancelled.
struct HeldWork {
  std::shared_ptr<WakeEvent> release = std::make_shared<WakeEvent>();
  std::shared_ptr<WakeEvent> started = std::make_shared<WakeEvent>();

  auto Work(std::function<void(const ProgressFeed&)> script = {}) const {
    return
        [release = release, started = started, script](const RunControl& control, const ProgressFeed& feed) {
          if (script) script(feed);
          started->Raise();
          WakeEvent::WaitForAny({release.get(), &control.cancel->event()}, std::chrono::milliseconds(-1));
          return WorkEnd{control.cancel->cancelled()};
        };
  }
};

ProgressRun* StartRun(Page& page, const HeldWork& held, DoneCalls& calls,
                      std::function<void(const ProgressFeed&)> script = {},
                      std::function<void(ProgressRun&)> setup = {}) {
  auto* run = new ProgressRun(page.jobs, &page.frame);
  run->AllowCancel();
  if (setup) setup(*run);
  run->Start(
      held.Work(std::move(script)), [&calls, run = QPointer<ProgressRun>(run)](WorkEnd end, bool cancelled) {
        ++calls.count;
        calls.cancelled = cancelled;
        calls.saw_cancel = end.saw_cancel;
        calls.on_ui_thread = QThread::currentThread() == qApp->thread();
        calls.window_visible = run != nullptr && run->window() != nullptr && run->window()->isVisible();
      });
  return run;
}

}  // namespace

class ProgressRunTest : public QObject {
  Q_OBJECT

 private slots:
  void FeedAndSettersShowOnTheWindow();
  void EndingClosesTheWindowAndCallsDoneOnceOnTheUiThread();
  void CancelEndsTheWorkThroughTheToken();
  void InstallModeCountEndsAtOneHundred();
  void APageGoneTakesItsRunAlong();
};

void ProgressRunTest::FeedAndSettersShowOnTheWindow() {
  struct Case {
    const char* name;
    std::function<void(const ProgressFeed&)> script;
    const char* caption;
    const char* note;
    const char* percent;  // nullptr: the percentage label stays hidden
    int bar;              // -1: never set
    int bar_maximum;
  };
  const Case cases[] = {
      {"download",
       [](const ProgressFeed& feed) {
         feed.SetProgress(25, "256KiB/1.0MiB");
         feed.SetProgress(40, "400KiB/1.0MiB  197KiB/s");
       },
       "正在下载,请稍后......", "400KiB/1.0MiB  197KiB/s", "40%", 40, 100},
      // Not known yet: only the bytes change.
      {"unknown percent",
       [](const ProgressFeed& feed) {
         feed.SetProgress(30, "300KiB");
         feed.SetProgress(-1, "310KiB");
       },
       "正在下载,请稍后......", "310KiB", "30%", 30, 100},
      {"steps",
       [](const ProgressFeed& feed) {
         feed.SetStep(0, 3, "com.example.app0");
         feed.SetStep(1, 3, "com.example.app1");
       },
       "2 / 3", "com.example.app1", nullptr, 1, 3},
      {"caption", [](const ProgressFeed& feed) { feed.SetCaption("正在解压,请稍后......"); },
       "正在解压,请稍后......", "这不需要很长时间。", nullptr, -1, 100},
      {"line",
       [](const ProgressFeed& feed) {
         feed.ShowLine("Sending 'boot' (65536 KB)");
         feed.ShowLine("Writing 'boot'");
       },
       "正在下载,请稍后......", "Writing 'boot'", nullptr, -1, 100},
  };
  for (const Case& c : cases) {
    Page page;
    HeldWork held;
    DoneCalls calls;
    QPointer<ProgressRun> run =
        StartRun(page, held, calls, c.script, [](ProgressRun& r) { r.SetCaption("正在下载,请稍后......"); });
    ProgressWindow* window = run->window();
    QVERIFY2(window != nullptr && window->isVisible(), c.name);
    QCOMPARE(window->parentWidget(), &page.frame);
    QVERIFY(WakeEvent::WaitForAny({held.started.get()}, std::chrono::milliseconds(kWaitMs)));
    // The work posted everything before it raised started: one pass of the queue shows it all.
    QCoreApplication::processEvents();
    QCOMPARE(window->caption(), U(c.caption));
    QCOMPARE(Child<QLabel>(window, "标签EX2")->text(), U(c.note));
    QCOMPARE(Child<QLabel>(window, "标签EX3")->isVisible(), c.percent != nullptr);
    if (c.percent != nullptr) QCOMPARE(Child<QLabel>(window, "标签EX3")->text(), U(c.percent));
    QCOMPARE(Child<QProgressBar>(window, "进度条EX1")->value(), c.bar);
    QCOMPARE(Child<QProgressBar>(window, "进度条EX1")->maximum(), c.bar_maximum);

    // The UI thread's own setters.
    run->SetCaption("正在校验,请稍后......");
    run->SetProgress(90, "900KiB/1.0MiB");
    QCOMPARE(window->caption(), U("正在校验,请稍后......"));
    QCOMPARE(window->note(), U("900KiB/1.0MiB"));
    QCOMPARE(Child<QLabel>(window, "标签EX3")->text(), U("90%"));
    QVERIFY(run->running());
    held.release->Raise();
    QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kWaitMs);
  }
}

void ProgressRunTest::EndingClosesTheWindowAndCallsDoneOnceOnTheUiThread() {
  Page page;
  HeldWork held;
  DoneCalls calls;
  QPointer<ProgressRun> run = StartRun(page, held, calls);
  QPointer<ProgressWindow> window = run->window();
  QVERIFY(window->isVisible());
  QVERIFY(WakeEvent::WaitForAny({held.started.get()}, std::chrono::milliseconds(kWaitMs)));
  QCoreApplication::processEvents();
  QCOMPARE(calls.count, 0);  // held: the run goes on
  QVERIFY(window->isVisible());
  held.release->Raise();
  QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kWaitMs);
  QVERIFY(calls.on_ui_thread);
  QVERIFY(!calls.window_visible);  // closed before done runs
  QVERIFY(!calls.cancelled);
  QVERIFY(!calls.saw_cancel);
  QTRY_VERIFY_WITH_TIMEOUT(run == nullptr && window == nullptr, kWaitMs);
  QCoreApplication::processEvents();
  QCOMPARE(calls.count, 1);
}

// The cancel button (or closing the window) ends the work through its token and done says so; with a
// confirmation, only a Yes does; Stop ends the work without counting as the user's cancel.
void ProgressRunTest::CancelEndsTheWorkThroughTheToken() {
  enum class Way { kButton, kClose, kStop };
  struct Case {
    const char* name;
    Way way;
    bool confirm_needed;
    bool confirmed;
    bool ends;
    bool cancelled;
  };
  const Case cases[] = {
      {"button", Way::kButton, false, false, true, true},
      {"close", Way::kClose, false, false, true, true},
      {"confirmed", Way::kButton, true, true, true, true},
      {"refused", Way::kButton, true, false, false, false},
      {"closed but refused", Way::kClose, true, false, false, false},
      {"stop", Way::kStop, true, false, true, false},
  };
  for (const Case& c : cases) {
    Page page;
    HeldWork held;
    DoneCalls calls;
    int questions = 0;
    QPointer<ProgressRun> run = StartRun(page, held, calls, {}, [&](ProgressRun& r) {
      if (!c.confirm_needed) return;
      r.RequireCancelConfirmation([&questions, &c] {
        ++questions;
        return c.confirmed;
      });
    });
    ProgressWindow* window = run->window();
    QVERIFY(WakeEvent::WaitForAny({held.started.get()}, std::chrono::milliseconds(kWaitMs)));
    switch (c.way) {
      case Way::kButton:
        QTest::mouseClick(Child<QPushButton>(window, "按钮_进度_取消"), Qt::LeftButton);
        break;
      case Way::kClose:
        window->close();
        break;
      case Way::kStop:
        run->Stop();
        break;
    }
    QCOMPARE(questions, c.confirm_needed && c.way != Way::kStop ? 1 : 0);
    if (c.ends) {
      QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kWaitMs);
      QVERIFY2(calls.saw_cancel, c.name);
      QCOMPARE(calls.cancelled, c.cancelled);
      QVERIFY(!calls.window_visible);
      continue;
    }
    QCoreApplication::processEvents();
    QCOMPARE(calls.count, 0);
    QVERIFY2(window->isVisible(), c.name);
    held.release->Raise();
    QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kWaitMs);
    QVERIFY(!calls.saw_cancel);
    QVERIFY(!calls.cancelled);
  }
}

void ProgressRunTest::InstallModeCountEndsAtOneHundred() {
  Page page;
  HeldWork held;
  DoneCalls calls;
  QPointer<ProgressRun> run =
      StartRun(page, held, calls, {}, [](ProgressRun& r) { r.SetInstallMode([] {}); });
  ProgressWindow* window = run->window();
  QVERIFY(window->install_ticking());
  QVERIFY(Child<QLabel>(window, "标签EX3")->isVisible());
  QVERIFY(run->SetPercent(60));
  QVERIFY(run->SetPercent(100));
  QCOMPARE(Child<QLabel>(window, "标签EX3")->text(), U("正在安装中"));
  QVERIFY(!window->install_ticking());
  QVERIFY(!run->SetPercent(100));
  held.release->Raise();
  QTRY_COMPARE_WITH_TIMEOUT(calls.count, 1, kWaitMs);
}

// The page goes while the work is held: its jobs cancel and join the work, the run goes with the page, the
// window is hidden and done is never called.
void ProgressRunTest::APageGoneTakesItsRunAlong() {
  DoneCalls calls;
  HeldWork held;
  QWidget frame;
  auto page = std::make_unique<Page>();
  QPointer<ProgressRun> run = StartRun(*page, held, calls);
  QPointer<ProgressWindow> window = run->window();
  window->setParent(&frame, window->windowFlags());  // outlives the page for the check below
  window->show();
  QVERIFY(WakeEvent::WaitForAny({held.started.get()}, std::chrono::milliseconds(kWaitMs)));
  page.reset();
  QVERIFY(run == nullptr);
  QVERIFY(window != nullptr && !window->isVisible());
  QCoreApplication::processEvents();
  QCOMPARE(calls.count, 0);
}

QTEST_MAIN(ProgressRunTest)
#include "progress_run_test.moc"
