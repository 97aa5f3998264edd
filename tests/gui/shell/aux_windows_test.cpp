// The small shared windows on the offscreen platform: the input window, the progress window and the
// donation window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/scripted_user_interaction.h"
#include "shell/input_window.h"
#include "shell/progress_window.h"
#include "update/ui/donation_window.h"

using bw::shell::InputWindow;
using bw::shell::ProgressWindow;
using bw::testing::ScriptedUserInteraction;
using bw::testing::UiCallKind;
using bw::update::ui::DonationWindow;

namespace {

// Every literal goes through QString::fromUtf8, so the Chinese control names and texts below are
// decoded as UTF-8 before they are looked up or compared.
QString U(const char* text) { return QString::fromUtf8(text); }

// Searches all descendants of the window by object name and type. A missing or differently typed
// control stops the whole test binary with qFatal rather than returning null, so callers can
// dereference the result directly.
template <typename T>
T* Child(QWidget* window, const char* name) {
  T* child = window->findChild<T*>(U(name));
  if (child == nullptr) qFatal("no child named %s", name);
  return child;
}

// Acts on the modal window once its own event loop runs.
void WhenModal(std::function<void(QWidget*)> act) {
  // A zero-delay single shot runs only once an event loop handles it, which here is the modal
  // dialog's own loop inside the blocking call that follows. QTRY_VERIFY then keeps processing
  // events until the dialog is the active modal widget, and only then is the action handed that
  // widget.
  QTimer::singleShot(0, qApp, [act] {
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    act(QApplication::activeModalWidget());
  });
}

}  // namespace

// Qt Test runs these private slots one after another in declaration order. Each slot builds its
// own windows and scripted service, so no state carries from one slot to the next.
class AuxWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void InputWindowMasksPasswordPrompts();
  void InputWindowLoadsATextFile();
  void InputWindowAnswersOnlyOnOk();
  void ProgressWindowCaptionAndModes();
  void ProgressWindowSpinsAndTicksInInstallMode();
  void ProgressWindowShowsThePercentage();
  void ProgressWindowCancelCanNeedConfirmation();
  void ProgressWindowShowsALine();
  void WindowsAreDarkAndFitTheirText();
  void DonationWindowShowsPicturesOrSaysWhichAreMissing();
};

void AuxWindowsTest::InputWindowMasksPasswordPrompts() {
  ScriptedUserInteraction ui;
  // The size, the echo mode, the prompt label and the OK button text are read straight after
  // construction, without the window ever being shown.
  InputWindow plain("请输入设备解锁码，具体获取方法可以百度", false, ui);
  QCOMPARE(plain.size(), QSize(336, 157));
  QCOMPARE(Child<QLineEdit>(&plain, "编辑框_输入内容")->echoMode(), QLineEdit::Normal);
  QCOMPARE(Child<QLabel>(&plain, "通用输入窗口EX")->text(), U("请输入设备解锁码，具体获取方法可以百度"));
  QCOMPARE(Child<QPushButton>(&plain, "按钮EX1")->text(), U("确定"));
  // The same scripted service serves a second window whose prompt the test treats as a password
  // prompt; only the echo mode of the edit differs.
  InputWindow secret("请输入密码：", false, ui);
  QCOMPARE(Child<QLineEdit>(&secret, "编辑框_输入内容")->echoMode(), QLineEdit::Password);
}

void AuxWindowsTest::InputWindowLoadsATextFile() {
  // The temporary directory and the file in it are removed when the slot returns.
  QTemporaryDir dir;
  const QString path = dir.filePath(U("码.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("unlock-1234");
  file.close();

  ScriptedUserInteraction ui;
  InputWindow window("Please Input Something：", false, ui);
  auto* edit = Child<QLineEdit>(&window, "编辑框_输入内容");
  edit->setText("typed");
  ui.ChooseFileNext("");  // cancelled: the box keeps its text
  Child<QPushButton>(&window, "超级按钮_上传文件")->click();
  QCOMPARE(edit->text(), U("typed"));
  // This time the scripted chooser returns the file written above. The window reads that file and
  // replaces the typed text with its contents, "unlock-1234".
  ui.ChooseFileNext(path.toStdString());
  Child<QPushButton>(&window, "超级按钮_上传文件")->click();
  QCOMPARE(edit->text(), U("unlock-1234"));
  // The cancelled choice still opened the chooser, so both clicks are recorded. Only the second
  // call's title and filter are checked.
  const auto dialogs = ui.CallsOf(UiCallKind::kChooseOpenFile);
  QCOMPARE(dialogs.size(), size_t{2});
  QCOMPARE(dialogs[1].title, std::string("请选择文件："));
  QCOMPARE(dialogs[1].filter, std::string("文本文档(*.txt)|*.txt"));
}

void AuxWindowsTest::InputWindowAnswersOnlyOnOk() {
  ScriptedUserInteraction ui;
  // The answer is pre-filled so the test can show that a rejected dialog leaves the caller's
  // string as it was.
  std::string answer = "earlier";
  // The action must be queued before RunInputWindow, because that call blocks in the dialog's loop
  // and returns only after the dialog closes.
  WhenModal([](QWidget* window) {
    Child<QLineEdit>(window, "编辑框_输入内容")->setText("ignored");
    static_cast<QDialog*>(window)->reject();  // the close button
  });
  QVERIFY(!bw::shell::RunInputWindow("Please Input Something：", false, ui, nullptr, &answer));
  QCOMPARE(answer, std::string("earlier"));

  // keyClicks sends one real key event per character rather than calling setText, so the edit sees
  // the same input a typing user would produce.
  WhenModal([](QWidget* window) {
    QTest::keyClicks(Child<QLineEdit>(window, "编辑框_输入内容"), "mbtw58306427");
    QTest::mouseClick(Child<QPushButton>(window, "按钮EX1"), Qt::LeftButton);
  });
  // Clicking OK accepts the dialog: RunInputWindow returns true and copies the edit's text into
  // the answer.
  QVERIFY(bw::shell::RunInputWindow("Please Input Something：", false, ui, nullptr, &answer));
  QCOMPARE(answer, std::string("mbtw58306427"));
}

void AuxWindowsTest::ProgressWindowCaptionAndModes() {
  // Each case pairs the caption passed to SetCaption with the caption expected on screen. An empty
  // caption falls back to a default text, as the first and last cases show.
  struct Case {
    const char* set_caption;
    const char* caption;
    bool install;
  };
  // The mode is the caller's choice, whatever the caption says.
  const Case cases[] = {
      {"", "正在加载，请稍后......", false},
      {"正在下载,请稍后......", "正在下载,请稍后......", false},
      {"正在安装,请稍侯......", "正在安装,请稍侯......", true},
      {"正在下载并安装", "正在下载并安装", false},
      {"", "正在加载，请稍后......", true},
  };
  for (const Case& c : cases) {
    ProgressWindow window;
    window.SetCaption(U(c.set_caption));
    if (c.install) window.SetInstallMode([] {});
    // The window is 225x75 in every case, whatever the caption length or the mode.
    QCOMPARE(window.size(), QSize(225, 75));
    QCOMPARE(Child<QLabel>(&window, "标签EX1")->text(), U(c.caption));
    QCOMPARE(window.caption(), U(c.caption));
    QCOMPARE(Child<QLabel>(&window, "标签EX2")->text(), U("这不需要很长时间。"));
    QCOMPARE(window.install_mode(), c.install);
    // isVisibleTo judges visibility relative to the window itself, so it works on a window that is
    // never shown. The percentage label is hidden unless install mode is on.
    QCOMPARE(Child<QLabel>(&window, "标签EX3")->isVisibleTo(&window), c.install);
    QCOMPARE(Child<QLabel>(&window, "标签EX3")->x(), 192);
    QVERIFY(Child<QProgressBar>(&window, "进度条EX1")->isVisibleTo(&window));
    // The second timer runs only in install mode. The first timer keeps a 10 ms interval in both
    // modes.
    QCOMPARE(Child<QTimer>(&window, "时钟2")->isActive(), c.install);
    QCOMPARE(Child<QTimer>(&window, "时钟1")->interval(), 10);
  }
}

void AuxWindowsTest::ProgressWindowSpinsAndTicksInInstallMode() {
  int ticks = 0;
  ProgressWindow window;
  window.SetInstallMode([&ticks] { ++ticks; });
  // The window is shown so that its timers drive the spinner and the install-mode tick.
  window.show();
  // QTRY_VERIFY polls under its default timeout until the angle reaches 80. The next line checks
  // that the angle stays a multiple of 8.
  QTRY_VERIFY(window.spinner_angle() >= 80);
  QCOMPARE(static_cast<int>(window.spinner_angle()) % 8, 0);
  // The tick callback gets an explicit 5 s, separate from the spinner wait above.
  QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
}

// The percentage: a plain window shows every value; in install mode exactly 100 ends the count (the bar goes,
// the label says the package is being installed, the tick stops) and later values change nothing.
void AuxWindowsTest::ProgressWindowShowsThePercentage() {
  struct Step {
    int percent;
    bool shown;
    const char* label;
    bool bar;
    int label_x;
  };
  struct Case {
    bool install;
    std::vector<Step> steps;
  };
  // Traced through the loop: a plain window shows 40, 100 and then 7, all with the bar visible. In
  // install mode, 137 is still shown and the bar is capped at 100. Exactly 100 hides the bar and
  // moves the label from x 192 to x 90. The 50 that follows returns false and leaves everything
  // unchanged.
  const Case cases[] = {
      {false, {{40, true, "40%", true, 192}, {100, true, "100%", true, 192}, {7, true, "7%", true, 192}}},
      {true,
       {{40, true, "40%", true, 192},
        {137, true, "137%", true, 192},
        {100, true, "正在安装中", false, 90},
        {50, false, "正在安装中", false, 90}}},
  };
  for (const Case& c : cases) {
    ProgressWindow window;
    if (c.install) window.SetInstallMode([] {});
    window.show();
    for (const Step& step : c.steps) {
      QCOMPARE(window.SetPercent(step.percent), step.shown);
      QCOMPARE(Child<QLabel>(&window, "标签EX3")->text(), U(step.label));
      QVERIFY(Child<QLabel>(&window, "标签EX3")->isVisible());
      QCOMPARE(Child<QLabel>(&window, "标签EX3")->x(), step.label_x);
      QCOMPARE(Child<QProgressBar>(&window, "进度条EX1")->isVisible(), step.bar);
      if (step.shown && step.bar) {
        // The bar is compared against std::min(percent, 100) because it never holds more than 100;
        // for the 137 step the expected bar value is 100.
        QCOMPARE(Child<QProgressBar>(&window, "进度条EX1")->value(), std::min(step.percent, 100));
      }
    }
    // Both cases end with ticking off: the plain window never started it, and the install window
    // stopped it when it reached 100.
    QVERIFY(!window.install_ticking());
    QVERIFY(!Child<QTimer>(&window, "时钟2")->isActive());
  }
}

void AuxWindowsTest::ProgressWindowCancelCanNeedConfirmation() {
  enum class Way { kEscape, kButton, kClose };
  struct Case {
    Way way;
    bool confirm_needed;
    bool confirmed;
    int questions;
    bool cancelled;
  };
  // Escape with a confirmation set asks no question and does not cancel, even when the answer
  // would be yes. The button and the close path each ask once and cancel only on a yes. Without a
  // confirmation, all three ways cancel at once.
  const Case cases[] = {
      {Way::kEscape, false, false, 0, true}, {Way::kButton, false, false, 0, true},
      {Way::kClose, false, false, 0, true},  {Way::kEscape, true, true, 0, false},
      {Way::kButton, true, false, 1, false}, {Way::kButton, true, true, 1, true},
      {Way::kClose, true, false, 1, false},  {Way::kClose, true, true, 1, true},
  };
  for (const Case& c : cases) {
    ProgressWindow window;
    window.AllowCancel();
    int questions = 0;
    if (c.confirm_needed) {
      // The lambda captures the loop's case by reference. This is valid because the window, and
      // the lambda with it, is destroyed at the end of the same iteration.
      window.RequireCancelConfirmation([&questions, &c] {
        ++questions;
        return c.confirmed;
      });
    }
    // The spy counts rejected() signals; a cancel shows up as exactly one rejection, and the
    // window is then hidden.
    QSignalSpy rejected(&window, &QDialog::rejected);
    window.show();
    switch (c.way) {
      case Way::kEscape:
        QTest::keyClick(&window, Qt::Key_Escape);
        break;
      case Way::kButton:
        QTest::mouseClick(Child<QPushButton>(&window, "按钮_进度_取消"), Qt::LeftButton);
        break;
      case Way::kClose:
        // close() goes through the dialog's close handling, which is the path that the window
        // manager's close button would take.
        window.close();
        break;
    }
    QCOMPARE(questions, c.questions);
    QCOMPARE(rejected.count(), c.cancelled ? 1 : 0);
    QCOMPARE(window.isVisible(), !c.cancelled);
  }
  // The run ends while the question is open: a late Yes cancels nothing.
  ProgressWindow window;
  window.AllowCancel();
  // The callback ends the run by accepting the window while the question is still open, then
  // answers yes. The window must not turn that late yes into a rejection.
  window.RequireCancelConfirmation([&window] {
    window.accept();
    return true;
  });
  QSignalSpy rejected(&window, &QDialog::rejected);
  QSignalSpy accepted(&window, &QDialog::accepted);
  window.show();
  QTest::mouseClick(Child<QPushButton>(&window, "按钮_进度_取消"), Qt::LeftButton);
  QCOMPARE(accepted.count(), 1);
  QCOMPARE(rejected.count(), 0);
}

void AuxWindowsTest::ProgressWindowShowsALine() {
  ProgressWindow window;
  window.show();
  // The second line replaces the first rather than adding to it.
  window.ShowLine(U("Sending 'boot' (65536 KB)"));
  window.ShowLine(U("(bootloader) <b>Writing</b> 'boot'"));
  QCOMPARE(Child<QLabel>(&window, "标签EX2")->text(), U("(bootloader) <b>Writing</b> 'boot'"));
  // Plain text format means the markup in the line is displayed literally instead of being
  // rendered.
  QCOMPARE(Child<QLabel>(&window, "标签EX2")->textFormat(), Qt::PlainText);
  QVERIFY(Child<QLabel>(&window, "标签EX2")->isVisible());
  QVERIFY(!Child<QProgressBar>(&window, "进度条EX1")->isVisible());
  QCOMPARE(window.size(), QSize(225, 75));
}

void AuxWindowsTest::DonationWindowShowsPicturesOrSaysWhichAreMissing() {
  QTemporaryDir run_dir;
  {
    // The run directory is empty here, so each picture label shows text naming the path it could
    // not load. The window is destroyed at the end of the block, before any picture exists.
    DonationWindow window(run_dir.path().toStdString());
    QCOMPARE(window.size(), QSize(397, 250));
    QCOMPARE(window.windowTitle(), U("您的支持是Bridgewick开发最大的动力！"));
    QCOMPARE(Child<QLabel>(&window, "标签EX1")->text(),
             U("         微信赞赏码                             支付宝收款码"));
    QVERIFY(Child<QLabel>(&window, "图片框EX1")->text().contains(U("Data/Donation/wechat.png")));
    QVERIFY(Child<QLabel>(&window, "图片框EX2")->text().contains(U("Data/Donation/alipay.png")));
  }
  QVERIFY(QDir(run_dir.path()).mkpath("Data/Donation"));
  // A 40x40 white image is saved as PNG (QImage picks the format from the file suffix). Only the
  // first of the two expected files is written.
  QImage picture(40, 40, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QVERIFY(picture.save(run_dir.filePath("Data/Donation/wechat.png")));
  DonationWindow window(run_dir.path().toStdString());
  // The window built after the file exists loads the picture into the first label and clears its
  // text. The second label still has no pixmap because its file was never created.
  QVERIFY(!Child<QLabel>(&window, "图片框EX1")->pixmap().isNull());
  QVERIFY(Child<QLabel>(&window, "图片框EX1")->text().isEmpty());
  QVERIFY(Child<QLabel>(&window, "图片框EX2")->pixmap().isNull());
}

void AuxWindowsTest::WindowsAreDarkAndFitTheirText() {
  // Like the message boxes: dark whatever the desktop's colours, so they sit right over either theme.
  auto dark_ground = [](QWidget& window) {
    // Grabs the rendered window and samples the pixel 3 px in from the left and bottom edges. A
    // lightness below 60 on Qt's 0–255 scale counts as dark.
    return window.grab().toImage().pixelColor(3, window.height() - 3).lightness() < 60;
  };
  ProgressWindow progress;
  progress.AllowCancel();
  progress.SetCaption(QString::fromUtf8("正在执行Fastboot命令……"));
  progress.show();
  QVERIFY(QTest::qWaitForWindowExposed(&progress));
  auto* caption = progress.findChild<QLabel*>(QString::fromUtf8("标签EX1"));
  // The caption label is at least as wide as it wants to be, so the text is not clipped, and its
  // right edge stays more than 4 px inside the window.
  QVERIFY(caption->width() >= caption->sizeHint().width());
  QVERIFY(caption->geometry().right() < progress.width() - 4);
  auto* cancel = progress.findChild<QPushButton*>(QString::fromUtf8("按钮_进度_取消"));
  // The cancel button's centre lies within 1 px of half the window width; the tolerance covers
  // integer division of odd widths.
  QVERIFY(std::abs(cancel->geometry().center().x() - progress.width() / 2) <= 1);
  QVERIFY(dark_ground(progress));

  bw::testing::ScriptedUserInteraction ui;
  bw::shell::InputWindow input("请输入配对码：", false, ui, nullptr);
  input.show();
  QVERIFY(QTest::qWaitForWindowExposed(&input));
  QVERIFY(dark_ground(input));
}

// QTEST_MAIN creates the QApplication and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AuxWindowsTest)
#include "aux_windows_test.moc"
