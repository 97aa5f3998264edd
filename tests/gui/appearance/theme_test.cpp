// Themes on the real main window (offscreen): the theme at start in a light and a dark desktop, skins from
// Data/Skin, the settings page's combo, switch and refresh button, the home icons, and blur.ini.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "appearance/ui/desktop.h"
#include "appearance/ui/theme_controller.h"
#include "core/encoding.h"
#include "core/files.h"
#include "core/settings.h"
#include "core/user_interaction.h"
#include "fixtures/gui/png_bytes.h"
#include "fixtures/gui/window_harness.h"
#include "shell/home_icons.h"

using bw::testing::UiCallKind;

namespace {

// No session bus: the desktop's darkness comes from the palette the test sets.
const bool kNoSessionBus = qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bw-test-bus");

// Upper bound in milliseconds for the refresh button to come back and for the skin message box to
// appear.
constexpr int kWaitMs = 30000;

// Bytes of an 8×8 PNG in one colour, used as skin pictures and home icons.
std::string Png(const QColor& colour) { return bw::testing::PngBytes(8, 8, colour); }

// Builds a skin file: JSON whose fields are the base64 of the sheet or picture for skin and
// skin_blur and of the driver and about icons; there is no field for the tools or settings icons.
std::string SkinJson(const std::string& skin, const std::string& skin_blur,
                     const std::string& driver_icon = {}, const std::string& about_icon = {}) {
  using bw::core::Base64Encode;
  // Plain concatenation with no JSON escaping; this holds because base64 text contains no quote or
  // backslash.
  return "{\"skin\": \"" + Base64Encode(skin) + "\", \"skin_blur\": \"" + Base64Encode(skin_blur) +
         "\", \"png_home_driver\": \"" + Base64Encode(driver_icon) + "\", \"png_home_about\": \"" +
         Base64Encode(about_icon) + "\"}";
}

// Sets the application palette's Window colour to a dark or a light grey; with no session bus,
// this palette is what the program reads as the desktop's darkness.
void SetDesktop(bool dark) {
  QPalette palette = QApplication::palette();
  palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x24) : QColor(0xf2, 0xf2, 0xf2));
  QApplication::setPalette(palette);
}

// Watches fifos from another thread: a reader that opens one is seen (and let go with an end of file), so
// a program that opens one neither hangs the test nor goes unnoticed.
class FifoWatch {
 public:
  // thread_ is declared last, so it starts only after fifos_, mutex_, wake_, stop_ and
  // reader_seen_ exist; declaring it earlier would let Run touch members that are not yet built.
  explicit FifoWatch(std::vector<std::string> fifos) : fifos_(std::move(fifos)), thread_([this] { Run(); }) {}
  ~FifoWatch() { Stop(); }
  // Sets stop_ under the lock and wakes the wait, so the loop ends without waiting out its 50 ms;
  // a second call, from the destructor after an explicit Stop, finds the thread joined and
  // returns.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Final only after Stop has joined the thread; before that, Run may still set it.
  bool ReaderSeen() const { return reader_seen_; }

 private:
  // Holds the mutex except while waiting; each pass tries every fifo, then sleeps up to 50 ms or
  // until Stop wakes it.
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      for (const std::string& fifo : fifos_) {
        // Opening to write without blocking succeeds only while a reader holds the fifo open.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening for write both records that a reader exists and, on close, gives that reader end
        // of file, so its read returns instead of blocking the program.
        if (fd >= 0) {
          reader_seen_ = true;
          close(fd);
        }
      }
      wake_.wait_for(lock, std::chrono::milliseconds(50));
    }
  }
  std::vector<std::string> fifos_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  // Atomic because the test thread may read it through ReaderSeen while Run writes it.
  std::atomic<bool> reader_seen_{false};
  std::thread thread_;
};

// The constructor creates Data/Skin under the run directory, so skin files and fifos can be placed
// there before Start.
struct Harness : bw::testing::WindowHarness {
  Harness() { std::filesystem::create_directories(SkinFolder()); }
  // Ends with a slash, so a file name can be appended directly.
  std::string SkinFolder() const { return globals.RunDir + "/Data/Skin/"; }
  void WriteSkin(const std::string& file, const std::string& text) const {
    // On a failed write QVERIFY returns from this helper only; the caller goes on.
    QVERIFY(bw::testing::WriteTextFile(SkinFolder() + file, text));
  }
  QString Sheet() const { return Get<QWidget>("主窗口")->styleSheet(); }
  // Built-in themes are kept as the "skin" property of named template widgets; tests compare the
  // main window's sheet with them.
  QString Template(const char* name) const { return Get<QWidget>(name)->property("skin").toString(); }
  QComboBox* Combo() const { return Get<QComboBox>("组合框_自定义主题"); }
  bool AutoOn() const { return Get<QAbstractButton>("滑动按钮_设置_自动主题")->isChecked(); }
  // Clicks the refresh button, then waits until it is enabled, and treats that as the end of the
  // reload.
  void Refresh() const {
    auto* button = Get<QPushButton>("超级按钮EX7");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([button] { return button->isEnabled(); }, kWaitMs));
  }
  // setCurrentIndex does not emit activated, which only a user's pick does, so the signal is
  // emitted by hand to reproduce that pick.
  void Choose(const QString& text) const {
    const int index = Combo()->findText(text);
    QVERIFY(index >= 0);
    Combo()->setCurrentIndex(index);
    emit Combo()->activated(index);
  }
  QImage Icon(const char* name) const { return Get<QLabel>(name)->pixmap().toImage(); }
  // The built-in icon drawn in white at the window's device pixel ratio; a label that shows the
  // built-in icon compares equal to it.
  QImage BuiltinIcon(bw::shell::HomeIcon icon) const {
    return bw::shell::DrawHomeIcon(icon, Qt::white, window->devicePixelRatioF()).toImage();
  }
};

class ThemeTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test ends with the desktop dark again, so one that sets it light does not carry that into
  // the next; tests that depend on it set it themselves.
  void cleanup() { SetDesktop(true); }

  // With Theme= (automatic), a light desktop gives BLUE and a dark one BLACK, with the switch on
  // and the combo disabled but showing the theme in use.
  void AutomaticThemeFollowsTheDesktop() {
    // The qputenv ran during static initialisation; this checks that it took effect, so no session
    // bus can answer and the palette alone decides.
    QVERIFY(kNoSessionBus);
    for (const bool dark : {false, true}) {
      SetDesktop(dark);
      Harness h;
      h.PresetOption(bw::core::kThemeLine, "Theme=");
      h.Start(false);
      QVERIFY(h.AutoOn());
      QVERIFY(!h.Combo()->isEnabled());
      QCOMPARE(h.Combo()->currentText(), QString::fromUtf8(dark ? "默认经典黑" : "时尚渐变蓝"));
      QCOMPARE(h.Sheet(), h.Template(dark ? "不透明皮肤_正常" : "渐变皮肤_不透明晚霞"));
      QCOMPARE(h.globals.ThemeName, std::string(dark ? "BLACK" : "BLUE"));
    }
  }

  void ChosenThemeAndItsTransparentVariant() {
    Harness h;
    h.PresetOption(bw::core::kThemeLine, "Theme=BLUE");
    // With blur available, a chosen BLUE uses its transparent template; the next line makes sure
    // the two templates differ, so the comparison would catch the opaque one.
    h.Start(false, /*blur_available=*/true);
    QVERIFY(!h.AutoOn());
    QVERIFY(h.Combo()->isEnabled());
    QCOMPARE(h.Sheet(), h.Template("渐变皮肤_透明晚霞"));
    QVERIFY(h.Template("渐变皮肤_透明晚霞") != h.Template("渐变皮肤_不透明晚霞"));
  }

  void HandEditedSettingsKeepTheThemeAndSaySoOnce() {
    Harness h;
    h.PresetOption(bw::core::kThemeLine, "Theme=BLUE");
    // A line added by hand: positions shift by one.
    const std::string path = bw::core::OptionFilePath(h.globals.RunDir);
    std::string bytes;
    QVERIFY(bw::core::ReadFileBytes(path, &bytes));
    QVERIFY(bw::core::WriteFileAtomic(path, "; edited\r\n" + bytes));
    h.Start(false);
    QCOMPARE(h.globals.ThemeName, std::string("BLUE"));
    QCOMPARE(h.Combo()->currentText(), QString::fromUtf8("时尚渐变蓝"));
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme=BLUE"));
    const auto notices = h.ui.CallsOf(UiCallKind::kShowTrayNotice);
    const auto told = std::count_if(notices.begin(), notices.end(), [](const auto& call) {
      return call.text.find("Option.ini.bak") != std::string::npos;
    });
    // The notice that names Option.ini.bak is shown exactly once.
    QCOMPARE(told, 1);
  }

  // A file in Data/Skin named BLACK takes the place of the built-in theme of that name: its sheet
  // is applied, the combo shows the file's name, and automatic stays off.
  void SkinNamedLikeABuiltinThemeLoadsAsASkin() {
    Harness h;
    h.WriteSkin("BLACK", SkinJson("QLabel { color: #ff00aa; }", "QLabel { color: #00ffaa; }"));
    h.PresetOption(bw::core::kThemeLine, "Theme=BLACK");
    h.Start(false);
    QVERIFY(h.Sheet().endsWith(QStringLiteral("QLabel { color: #ff00aa; }")));
    QCOMPARE(h.Combo()->currentText(), QString("BLACK"));
    QVERIFY(!h.AutoOn());
  }

  // The sheet refers to a fifo in the skin folder, /dev/stdin, a fifo outside the folder and a
  // plain picture; the three reads that could block are dropped and reported in one box, while the
  // picture is kept as an absolute path.
  void SkinSheetReadsNoFileOutsideTheSkinAndSaysSoOnce() {
    Harness h;
    const std::string inside_fifo = h.SkinFolder() + "pipe.png";
    const std::string outside_fifo = h.globals.RunDir + "/outside.png";
    // mkfifo returns 0 on success; any attempt to read a fifo blocks until a writer comes, which
    // is what FifoWatch notices.
    QCOMPARE(mkfifo(inside_fifo.c_str(), 0600), 0);
    QCOMPARE(mkfifo(outside_fifo.c_str(), 0600), 0);
    QVERIFY(bw::testing::WriteTextFile(h.SkinFolder() + "pic.png", Png(QColor(1, 2, 3))));
    const std::string sheet =
        "QLabel { color: #ff00aa; }\nQPushButton { image: url(pipe.png); }\n"
        "QLabel#x { image: url(/dev/stdin); }\nQWidget#y { image: url(" +
        outside_fifo + "); }\nQLabel#z { image: url(pic.png); }";
    h.WriteSkin("Fifo.skin", SkinJson(sheet, sheet));
    h.PresetOption(bw::core::kThemeLine, "Theme=Fifo.skin");
    // Started before Start, so a read during loading is seen.
    FifoWatch watch({inside_fifo, outside_fifo});
    h.Start(false);
    // The box can come after Start returns, so its count is polled.
    QTRY_COMPARE_WITH_TIMEOUT(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{1}, kWaitMs);
    const auto box = h.ui.CallsOf(UiCallKind::kMessageBox)[0];
    // The box names three dropped references, one for each of the two fifos and one for
    // /dev/stdin.
    QVERIFY2(box.text.find("3 处") != std::string::npos, box.text.c_str());
    QVERIFY(box.text.find("/dev/stdin") != std::string::npos);
    const QString applied = h.Sheet();
    QVERIFY(applied.contains(QStringLiteral("QLabel { color: #ff00aa; }")));
    QVERIFY(!applied.contains(QStringLiteral("pipe.png")));
    QVERIFY(!applied.contains(QStringLiteral("/dev/stdin")));
    QVERIFY(!applied.contains(QString::fromStdString(outside_fifo)));
    // The kept url uses the picture's canonical path in generic form, with forward slashes,
    // quoted.
    const std::string picture = std::filesystem::canonical(h.SkinFolder() + "pic.png").generic_string();
    QVERIFY(applied.contains(QString::fromStdString("url(\"" + picture + "\")")));
    // Every control painted with the sheet, and the skin chosen again: still no reader, still one box.
    h.window->widget()->grab();
    // Choosing another theme and then the skin again applies its sheet a second time; the box
    // count staying at one shows the report is not repeated.
    h.Choose(QString::fromUtf8("默认经典黑"));
    h.Choose("Fifo");
    h.window->widget()->grab();
    QCoreApplication::processEvents();
    QCOMPARE(h.ui.CallsOf(UiCallKind::kMessageBox).size(), size_t{1});
    QCOMPARE(h.Combo()->currentText(), QString("Fifo"));
    // Stopped before reading the result, so the last pass over the fifos counts.
    watch.Stop();
    QVERIFY(!watch.ReaderSeen());
  }

  void PictureSkinLiesUnderThePages() {
    Harness h;
    // The skin's fields are pictures rather than sheets; the skin picture (green) is shown in a
    // label under the pages.
    h.WriteSkin("Sky.skin", SkinJson(Png(QColor(10, 200, 30)), Png(QColor(10, 20, 200))));
    h.PresetOption(bw::core::kThemeLine, "Theme=Sky.skin");
    h.Start(false);
    auto* picture = h.Get<QLabel>("主窗口_皮肤图片");
    QVERIFY(picture->isVisible());
    QCOMPARE(picture->pixmap().toImage().pixelColor(2, 2), QColor(10, 200, 30));
    QCOMPARE(h.Combo()->currentText(), QString("Sky"));
    // Choosing a built-in theme hides the picture and writes Theme=BLACK.
    h.Choose(QString::fromUtf8("默认经典黑"));  // a built-in theme takes the picture away
    QVERIFY(!picture->isVisible());
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme=BLACK"));
  }

  void BrokenSkinSaysSoAndChangesNothing() {
    Harness h;
    h.PresetOption(bw::core::kThemeLine, "Theme=BLUE");
    h.Start(false);
    // Truncated JSON; after Refresh it is listed, but choosing it fails.
    h.WriteSkin("Broken.skin", "{\"skin\": \"QUJD");  // cut off
    h.Refresh();
    const QString before = h.Sheet();
    h.Choose("Broken");
    const auto boxes = h.ui.CallsOf(UiCallKind::kMessageBox);
    QCOMPARE(boxes.size(), size_t{1});
    QCOMPARE(boxes[0].text, std::string("应用失败！"));
    QCOMPARE(boxes[0].title, std::string("错误"));
    // The failure leaves the sheet, the option line and the combo as they were.
    QCOMPARE(h.Sheet(), before);
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme=BLUE"));
    QCOMPARE(h.Combo()->currentText(), QString::fromUtf8("时尚渐变蓝"));
  }

  // Two built-in entries at start; one skin file makes three after Refresh, and the selection
  // stays on the theme in use.
  void SkinListRefreshAndChoice() {
    Harness h;
    h.PresetOption(bw::core::kThemeLine, "Theme=BLACK");
    h.Start(false);
    QCOMPARE(h.Combo()->count(), 2);
    h.WriteSkin("Mint.skin", SkinJson("QLabel { color: #11ee88; }", "QLabel { color: #11ee89; }"));
    h.Refresh();
    QCOMPARE(h.Combo()->count(), 3);
    QCOMPARE(h.Combo()->currentText(), QString::fromUtf8("默认经典黑"));  // still the theme in use
    h.Choose("Mint");
    QVERIFY(h.Sheet().endsWith(QStringLiteral("QLabel { color: #11ee88; }")));
    // The option line keeps the file name with .skin, while the combo shows it without.
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme=Mint.skin"));
    QVERIFY(h.ui.CallsOf(UiCallKind::kMessageBox).empty());
  }

  // The skin supplies only the driver and about icons; tools and settings keep their built-in
  // drawings.
  void FourHomeIconsFromASkinWithTwo() {
    Harness h;
    h.PresetOption(bw::core::kThemeLine, "Theme=BLACK");
    h.Start(false);
    const QImage tools_before = h.Icon("png_home_tools");
    // Checked before the skin is applied, so the later equality shows the built-in icon was kept
    // rather than replaced.
    QCOMPARE(tools_before, h.BuiltinIcon(bw::shell::HomeIcon::kTools));
    h.WriteSkin("Icons.skin", SkinJson("QLabel { color: #eeeeee; }", "QLabel { color: #eeeeee; }",
                                       Png(QColor(220, 10, 10)), Png(QColor(10, 220, 10))));
    h.Refresh();
    h.Choose("Icons");
    QCOMPARE(h.Icon("png_home_driver").pixelColor(20, 20), QColor(220, 10, 10));
    QCOMPARE(h.Icon("png_home_about").pixelColor(20, 20), QColor(10, 220, 10));
    QCOMPARE(h.Icon("png_home_tools"), h.BuiltinIcon(bw::shell::HomeIcon::kTools));
    QCOMPARE(h.Icon("png_home_settings"), h.BuiltinIcon(bw::shell::HomeIcon::kSettings));
  }

  // From BLACK on a light desktop: switching automatic on applies the light desktop's theme and
  // writes Theme=; switching it off restores BLACK and writes it back.
  void AutomaticSwitchOnAndOff() {
    SetDesktop(false);
    Harness h;
    h.PresetOption(bw::core::kThemeLine, "Theme=BLACK");
    h.Start(false);
    auto* automatic = h.Get<QAbstractButton>("滑动按钮_设置_自动主题");
    automatic->click();
    QVERIFY(h.AutoOn());
    QVERIFY(!h.Combo()->isEnabled());
    QCOMPARE(h.Sheet(), h.Template("渐变皮肤_不透明晚霞"));  // a light desktop
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme="));
    automatic->click();
    QVERIFY(!h.AutoOn());
    QVERIFY(h.Combo()->isEnabled());
    QCOMPARE(h.Sheet(), h.Template("不透明皮肤_正常"));
    QCOMPARE(h.OptionLine(bw::core::kThemeLine), std::string("Theme=BLACK"));
  }

  // With no blur.ini, BlurWindow returns 0 on this desktop; blur=no also gives 0; blur=7 forces 1
  // and makes the widget's background translucent.
  void BlurIniDecidesFirst() {
    bw::testing::TempDir run_dir;
    QWidget plain;
    QCOMPARE(bw::appearance::ui::BlurWindow(&plain, run_dir.path()), 0);  // no blur on this desktop
    QVERIFY(!plain.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(bw::testing::WriteTextFile(run_dir.path() + "/blur.ini", "[blur]\nblur=no\n"));
    QWidget refused;
    QCOMPARE(bw::appearance::ui::BlurWindow(&refused, run_dir.path()), 0);
    QVERIFY(!refused.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(bw::testing::WriteTextFile(run_dir.path() + "/blur.ini", "[blur]\nblur=7\n"));
    QWidget forced;
    QCOMPARE(bw::appearance::ui::BlurWindow(&forced, run_dir.path()), 1);
    QVERIFY(forced.testAttribute(Qt::WA_TranslucentBackground));
  }

  // ApplyQuickInstallTheme takes the option lines as a list and styles the background widget: a
  // skin's sheet, or a colour from a built-in theme, with the sheet scoped to the background's
  // object name.
  void QuickInstallWindowTakesTheThemeToo() {
    bw::testing::TempDir run_dir;
    std::filesystem::create_directories(run_dir.path() + "/Data/Skin");
    QVERIFY(bw::testing::WriteTextFile(run_dir.path() + "/Data/Skin/Q.skin",
                                       SkinJson("QLabel { color: #123456; }", "QLabel { color: #654321; }")));
    struct Case {
      const char* theme;
      const char* disable_blur;
      const char* expect;  // the end of the sheet, or a colour of the built-in theme
    };
    for (const Case& c : {Case{"Theme=Q.skin", "DisableBlur=TURE", "QLabel { color: #123456; }"},
                          Case{"Theme=BLUE", "DisableBlur=TURE", "#0b3a75"},
                          Case{"Theme=BLACK", "DisableBlur=TURE", "#1b1b1f"}}) {
      QWidget window;
      auto* background = new QWidget(&window);
      background->setObjectName(QString::fromUtf8("APK解析窗口"));
      // The option lines are passed in directly rather than read from an option file.
      bw::appearance::ui::ApplyQuickInstallTheme(&window, background, run_dir.path(),
                                                 {c.disable_blur, c.theme});
      QVERIFY2(background->styleSheet().contains(QString::fromUtf8(c.expect)), c.theme);
      QVERIFY(background->styleSheet().contains(QString::fromUtf8("#APK解析窗口")));
    }
    // Its sheet too reads nothing outside the skin.
    QVERIFY(bw::testing::WriteTextFile(
        run_dir.path() + "/Data/Skin/Out.skin",
        SkinJson("QLabel { image: url(/dev/stdin); color: #abcdef; }", "QLabel { color: #abcdef; }")));
    // A skin whose sheet reads /dev/stdin; the applied sheet must end with the skin's plain colour
    // rule.
    QWidget window;
    auto* background = new QWidget(&window);
    bw::appearance::ui::ApplyQuickInstallTheme(&window, background, run_dir.path(),
                                               {"DisableBlur=TURE", "Theme=Out.skin"});
    QVERIFY(background->styleSheet().endsWith(QStringLiteral("QLabel { color: #abcdef; }")));
  }
};

}  // namespace

// QTEST_MAIN creates the QApplication that SetDesktop and the harness need before any slot runs.
QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
