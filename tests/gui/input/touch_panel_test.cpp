// The touch group of the screen tab on the real main window (offscreen): captures from a fake adb that serves
// a PNG, the preview's fitting, tap, long press and two-click swipe, saving, and auto capture that never
// overlaps and stops when its device is no longer current.
#include "input/ui/touch_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "fixtures/gui/png_bytes.h"
#include "fixtures/gui/window_harness.h"
#include "input/screenshot.h"
#include "shell/main_window_widgets.h"

using bw::input::ui::TouchPanel;
using bw::testing::Args;
using bw::testing::UiCall;
using bw::testing::UiCallKind;

namespace {

constexpr int kWaitMs = 30000;

Args Shell(std::vector<std::string> words) {
  Args args = {"-s", "X1", "shell"};
  args.insert(args.end(), words.begin(), words.end());
  return args;
}

std::string Png(int width, int height) { return bw::testing::PngBytes(width, height, Qt::darkCyan); }

const Args kExecOut = {"-s", "X1", "exec-out", "screencap", "-p"};

struct Harness : bw::testing::WindowHarness {
  TouchPanel* panel = nullptr;
  std::string picture;  // what a capture serves

  explicit Harness(const std::string& resolution = "1080x2400") {
    tools.On("adb", Shell({"wm"})).Prints("");
    tools.On("adb", Shell({"input"})).Prints("");
    const size_t x = resolution.find('x');
    tools.OnExactly("adb", Shell({"wm", "size"})).Prints("Physical size: " + resolution + "\n");
    tools.OnExactly("adb", Shell({"wm", "density"})).Prints("Physical density: 440\n");
    // A phone's screencap is as large as its screen.
    picture = Png(std::stoi(resolution.substr(0, x)), std::stoi(resolution.substr(x + 1)));
    tools.On("adb", kExecOut).WithDaemonStart().Prints(picture);
    globals.Current.Set({"X1", "device", false});
    Start(false);
    panel = window->findChild<TouchPanel*>();
    if (panel == nullptr) qFatal("no touch panel");
    window->SelectPage(bw::shell::kToolsPage);
    window->SelectToolsTab(2);
    // The tab reads the resolution the preview and the touch points follow.
    const QString expected = QString::fromStdString(resolution);
    if (!QTest::qWaitFor([this, expected] { return Text("标签_屏幕_当前分辨率") == expected; }, kWaitMs))
      qFatal("no resolution");
    ui.ClearCalls();
    tools.ClearCalls();
  }

  QWidget* Preview() const { return Get<QWidget>("屏幕_截取的图像"); }
  bool Save() {
    QSignalSpy finished(panel, &TouchPanel::CaptureFinished);
    QTest::mouseClick(Get<QPushButton>("超级按钮EX21"), Qt::LeftButton);
    return QTest::qWaitFor([&finished] { return finished.count() == 1; }, kWaitMs) &&
           Get<QPushButton>("超级按钮EX21")->isEnabled();
  }
  // A left press on the preview; waits for the touch it sends, if it sends one.
  bool Press(QPoint at, bool sends = true) {
    QSignalSpy sent(panel, &TouchPanel::TouchSent);
    QTest::mousePress(Preview(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Preview(), Qt::LeftButton, {}, at);
    if (!sends) return sent.count() == 0;
    return QTest::qWaitFor([&sent] { return sent.count() == 1; }, kWaitMs);
  }
  void Mode(const char* text) { Get<QComboBox>("组合框EX2")->setCurrentText(QString::fromUtf8(text)); }
  std::vector<Args> Adb() const { return tools.CallsOf("adb"); }
  std::vector<std::string> SavedNames() const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(bw::core::FsPath(bw::input::ScreenshotDir(globals.RunDir)))) {
      const std::string name = bw::core::PathText(entry.path().filename());
      if (name != "screen.png") names.push_back(name);
    }
    return names;
  }
};

}  // namespace

class TouchPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void CaptureFitsThePreview_data() {
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QRect>("preview");
    QTest::addColumn<int>("panel_left");
    QTest::newRow("portrait") << "1080x2400" << QRect(385, 25, 110, 256) << 165;
    // A wide preview would push the panel out of the group: the panel stays in, the preview narrows.
    QTest::newRow("wide landscape") << "2400x1080" << QRect(228, 59, 413, 188) << 8;
    QTest::newRow("landscape") << "1920x1080" << QRect(228, 35, 413, 235) << 8;
  }
  void CaptureFitsThePreview() {
    QFETCH(QString, resolution);
    QFETCH(QRect, preview);
    QFETCH(int, panel_left);
    Harness h(resolution.toStdString());
    QVERIFY(h.Save());
    QCOMPARE(h.Preview()->geometry(), preview);
    QCOMPARE(h.Left("图片框EX11"), panel_left);
    QVERIFY(!h.Get<QLabel>("屏幕_截取的图像")->pixmap().isNull());
    // Every control of the panel lies inside the group, clear of the preview.
    QWidget* group = h.Get<QWidget>("分组框EX4");
    for (QWidget* control : h.Get<QWidget>("图片框EX11")->findChildren<QWidget*>()) {
      if (!control->isVisibleTo(group)) continue;
      const QRect place(control->mapTo(group, QPoint(0, 0)), control->size());
      QVERIFY2(group->rect().contains(place), qPrintable(control->objectName()));
      QVERIFY2(!place.intersects(preview), qPrintable(control->objectName()));
    }
    QCOMPARE(h.Adb(), std::vector<Args>{kExecOut});
  }

  void SaveKeepsATimeStampedPictureAndSaysSo() {
    Harness h;
    QVERIFY(h.Save());
    const std::vector<std::string> names = h.SavedNames();
    QCOMPARE(names.size(), size_t{1});
    QVERIFY2(names[0].rfind("screen", 0) == 0 && names[0].find("年") != std::string::npos &&
                 names[0].find("秒.png") != std::string::npos,
             names[0].c_str());
    std::string kept;
    QVERIFY(bw::core::ReadFileBytes(bw::input::ScreenshotDir(h.globals.RunDir) + names[0], &kept));
    QCOMPARE(kept, h.picture);
    const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
    QCOMPARE(notices.size(), size_t{1});
    QCOMPARE(notices[0].notice.title, std::string("截图成功"));
    QCOMPARE(notices[0].notice.text, std::string("截图已保存至程序目录/Data/Screenshot下！"));

    // Installed, the data live in the user's data folder: the notice names it.
    h.globals.Mode = bw::core::RunMode::kInstalled;
    QVERIFY(h.Save());
    const auto installed = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
    QCOMPARE(installed.size(), size_t{2});
    QCOMPARE(installed[1].notice.text, "截图已保存至 " + h.globals.RunDir + "/Data/Screenshot 下！");
  }

  void SaveAfterAFailedCaptureDoesNotClaimSuccess() {
    Harness h;
    // No answer from the device on either road (and not adb's word that the device is gone, which would
    // drop it as the current device).
    h.tools.On("adb", {"-s", "X1"}).PrintsToStderr("error: closed\n").Exits(1);
    h.tools.On("adb", kExecOut).PrintsToStderr("error: closed\n").Exits(1);
    QVERIFY(h.Save());
    QVERIFY(h.ui.CallsOf(UiCallKind::kShowTrayNotice).empty());
    const std::vector<UiCall> boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].title, std::string("错误"));
    QVERIFY(boxes[0].text.find("截图失败") != std::string::npos);
    QVERIFY(h.SavedNames().empty());
  }

  void TapSendsTheDevicePoint() {
    Harness h;
    QVERIFY(h.Save());
    QVERIFY(h.Press({50, 128}));
    QCOMPARE(h.Adb().back(), Shell({"input", "tap", "490", "1200"}));
  }

  // The preview shows a picture taken at 1080x2400; the resolution read since says 720x1600 (as after
  // 修改分辨率). A point on the picture is a point of that picture, until a new one is shown.
  void TouchFollowsTheShownPictureNotTheResolutionRead() {
    Harness h;
    QVERIFY(h.Save());
    bw::shell::ScreenReading reading;
    reading.resolution = "720x1600";
    emit h.window->device_facts().screenRead(reading);
    QCOMPARE(h.Text("标签_屏幕_当前分辨率"), QString("720x1600"));
    QVERIFY(h.Press({50, 128}));
    QCOMPARE(h.Adb().back(), Shell({"input", "tap", "490", "1200"}));
    h.Mode("长按");
    QVERIFY(h.Press({50, 128}));
    QCOMPARE(h.Adb().back(), Shell({"input", "swipe", "490", "1200", "490", "1200", "1000"}));
    h.panel->PreviewMouseMove({50, 128});
    QCOMPARE(h.Text("标签EX29"), QString("490,1200"));
    // The next picture is taken at the new size, and the points follow it.
    h.tools.On("adb", kExecOut).Prints(Png(720, 1600));
    QVERIFY(h.Save());
    QCOMPARE(h.Preview()->size(), QSize(110, 256));
    h.Mode("划动");
    QVERIFY(h.Press({50, 128}, false));
    QVERIFY(h.Press({100, 64}));
    QCOMPARE(h.Adb().back(), Shell({"input", "swipe", "327", "800", "654", "400", "300"}));
  }

  void LongPressIsASwipeThatDoesNotMove() {
    Harness h;
    QVERIFY(h.Save());
    h.Mode("长按");
    h.Get<QLineEdit>("编辑框EX5")->setText("800");
    QVERIFY(h.Press({50, 128}));
    QCOMPARE(h.Adb().back(), Shell({"input", "swipe", "490", "1200", "490", "1200", "800"}));
  }

  void TwoSwipeClicksSendOneSwipeAndAThirdStartsAnew() {
    Harness h;
    QVERIFY(h.Save());
    h.tools.ClearCalls();
    h.Mode("划动");
    h.Get<QLineEdit>("编辑框EX8")->setText("250");
    QVERIFY(h.Press({50, 128}, false));
    QCOMPARE(h.Text("标签_触摸模拟_划动x1"), QString("490,1200"));
    QCOMPARE(h.Text("标签_触摸模拟_划动x2"), QString::fromUtf8("请选择结束位置："));
    QVERIFY(h.Adb().empty());
    QVERIFY(h.Press({100, 64}));
    QCOMPARE(h.Adb(), std::vector<Args>{Shell({"input", "swipe", "490", "1200", "981", "600", "250"})});
    QCOMPARE(h.Text("标签_触摸模拟_划动x1"), QString::fromUtf8("请选择起始位置："));
    QCOMPARE(h.Text("标签_触摸模拟_划动x2"), QString("981,600"));
    QVERIFY(h.Press({10, 10}, false));
    QCOMPARE(h.Text("标签_触摸模拟_划动x1"), QString("98,93"));
    QCOMPARE(h.Adb().size(), size_t{1});
  }

  void ModeChoosesItsSettingsPage() {
    Harness h;
    auto* pages = h.Get<QStackedWidget>("选择夹_触控模拟_特殊夹");
    h.Mode("长按");
    QCOMPARE(pages->currentIndex(), 1);
    h.Mode("划动");
    QCOMPARE(pages->currentIndex(), 2);
    h.Mode("单击");
    QCOMPARE(pages->currentIndex(), 0);
  }

  void ReadOutFollowsTheMouse() {
    Harness h;
    QVERIFY(h.Save());
    h.panel->PreviewMouseMove({50, 128});
    QCOMPARE(h.Text("标签EX29"), QString("490,1200"));
    h.panel->PreviewMouseMove({0, 0});
    QCOMPARE(h.Text("标签EX29"), QString());
  }

  void AutoCaptureNeverOverlaps() {
    Harness h;
    // The first capture hangs until the test lets it go.
    h.tools.On("adb", kExecOut).Prints(Png(108, 240)).Holds();
    h.Get<QLineEdit>("编辑框EX9")->setText("100");
    QSignalSpy skipped(h.panel, &TouchPanel::AutoCaptureSkipped);
    QSignalSpy finished(h.panel, &TouchPanel::CaptureFinished);
    QTest::mouseClick(h.Get<bw::shell::SlideSwitch>("滑动按钮EX5"), Qt::LeftButton);
    QVERIFY(h.Get<QTimer>("时钟2")->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(skipped.count() >= 3, kWaitMs);
    QCOMPARE(h.Adb(), std::vector<Args>{kExecOut});
    QCOMPARE(finished.count(), 0);
    h.tools.Release();
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 2, kWaitMs);
    QTest::mouseClick(h.Get<bw::shell::SlideSwitch>("滑动按钮EX5"), Qt::LeftButton);
    QVERIFY(!h.Get<QTimer>("时钟2")->isActive());
    QVERIFY(h.ui.CallsOf(UiCallKind::kMessageBox).empty());
  }

  void AutoCaptureStopsWhenItsDeviceLeaves_data() {
    QTest::addColumn<QString>("next");   // the serial made current while X1's capture is held; "" = none
    QTest::addColumn<QString>("state");  // its state
    QTest::addColumn<QString>("notice");
    QTest::newRow("gone") << QString() << QString() << QString::fromUtf8("设备 X1 已断开，自动截屏已停止。");
    QTest::newRow("offline") << "X1"
                             << "offline" << QString::fromUtf8("设备 X1 已断开，自动截屏已停止。");
    QTest::newRow("another device") << "Y1"
                                    << "device"
                                    << QString::fromUtf8("当前设备已换为 Y1，设备 X1 的自动截屏已停止。");
  }
  void AutoCaptureStopsWhenItsDeviceLeaves() {
    QFETCH(QString, next);
    QFETCH(QString, state);
    QFETCH(QString, notice);
    Harness h;
    const Args y1_capture = {"-s", "Y1", "exec-out", "screencap", "-p"};
    h.tools.On("adb", y1_capture).Prints(Png(108, 240));
    // X1's first capture is under way until the test lets it go.
    bw::testing::ReadyPipe ready(h.tools.RunDir() + "/capture-ready");
    QVERIFY(ready.ok());
    h.tools.On("adb", kExecOut).WritesFile(ready.path(), "held").Prints(Png(108, 240)).Holds().Times(1);
    h.Get<QLineEdit>("编辑框EX9")->setText("100");
    QSignalSpy finished(h.panel, &TouchPanel::CaptureFinished);
    auto* auto_switch = h.Get<bw::shell::SlideSwitch>("滑动按钮EX5");
    QTest::mouseClick(auto_switch, Qt::LeftButton);
    QVERIFY(auto_switch->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(h.Adb().size(), size_t{1}, kWaitMs);  // a tick started the capture
    QCOMPARE(ready.Wait(), std::string("held"));
    if (next.isEmpty()) {
      h.globals.Current.Clear();
    } else {
      h.globals.Current.Set({next.toStdString(), state.toStdString(), false});
    }
    QTRY_VERIFY_WITH_TIMEOUT(!h.Get<QTimer>("时钟2")->isActive(), kWaitMs);
    QVERIFY(!auto_switch->isChecked());
    const std::vector<UiCall> notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
    QCOMPARE(notices.size(), size_t{1});
    QCOMPARE(QString::fromStdString(notices[0].notice.text), notice);
    // The capture of X1 under way ends without showing its picture under the other device.
    h.tools.Release();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(finished[0][0].toBool(), false);
    QVERIFY(h.Get<QLabel>("屏幕_截取的图像")->pixmap().isNull());
    // Only X1 was ever captured, once (a new device's screen values may have been read).
    QCoreApplication::processEvents();
    int captures = 0;
    for (const Args& call : h.Adb()) {
      QVERIFY(call != y1_capture);
      captures += call == kExecOut;
    }
    QCOMPARE(captures, 1);
  }

  void TheDragStripMovesTheControlPanel() {
    Harness h;
    QWidget* strip = h.Get<QWidget>("标签EX33");
    QWidget* panel = h.Get<QWidget>("图片框EX11");
    const QPoint start = panel->pos();
    const QPointF grab = strip->mapToGlobal(QPoint(10, 10));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), grab, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(strip, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), grab + QPointF(-30, 12), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(strip, &move);
    QCOMPARE(panel->pos(), start + QPoint(-30, 12));
    QMouseEvent hover(QEvent::MouseMove, QPointF(10, 10), grab + QPointF(40, 40), Qt::NoButton, Qt::NoButton,
                      {});
    QApplication::sendEvent(strip, &hover);
    QCOMPARE(panel->pos(), start + QPoint(-30, 12));
  }

  void CloseEndsAHungAutoCapture() {
    Harness h;
    h.tools.On("adb", kExecOut).IgnoresTerm().Holds();
    h.Get<QLineEdit>("编辑框EX9")->setText("100");
    QSignalSpy finished(h.panel, &TouchPanel::CaptureFinished);
    QTest::mouseClick(h.Get<bw::shell::SlideSwitch>("滑动按钮EX5"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.Adb().size(), size_t{1}, kWaitMs);
    h.window->CloseProgram();
    QVERIFY(!h.Get<QTimer>("时钟2")->isActive());
    QCOMPARE(h.exits, std::vector<int>{0});
    // The window goes, and with it the panel, whose worker is joined although the tool never answered.
    h.window.reset();
    QCOMPARE(finished.count(), 0);
    QCOMPARE(h.tools.CallsOf("adb").size(), size_t{1});
  }

  void AWrongIntervalKeepsAutoCaptureOff() {
    Harness h;
    h.Get<QLineEdit>("编辑框EX9")->setText("fast");
    QTest::mouseClick(h.Get<bw::shell::SlideSwitch>("滑动按钮EX5"), Qt::LeftButton);
    QVERIFY(!h.Get<QTimer>("时钟2")->isActive());
    QVERIFY(!h.Get<bw::shell::SlideSwitch>("滑动按钮EX5")->isChecked());
    QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{1});
  }
};

QTEST_MAIN(TouchPanelTest)
#include "touch_panel_test.moc"
