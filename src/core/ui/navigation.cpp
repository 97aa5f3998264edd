// Moving between pages: the home tiles sliding out and in, the page slides, the back button and its table,
// the tools-page layout, and the buttons that only change pages.
#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "core/ui/main_window.h"
#include "device/ui/device_list_controller.h"

namespace bw::core::ui {
namespace {

constexpr int kSlideCurve = 8;  // quartic ease-out
// SlideFromHome's timer waits this same time, so the page work starts just as the tiles finish
// leaving.
constexpr int kTileMs = 200;
// Each page stage takes 180 ms, so a two-stage slide shows the back button about 360 ms after it
// starts.
constexpr int kPageMs = 180;

// Moves only horizontally and ignores null, since Control returns nullptr when no child has the
// name.
void MoveLeft(QWidget* widget, int left) {
  if (widget != nullptr) widget->move(left, widget->y());
}

}  // namespace

void MainWindow::StartSlide(int animator, QWidget* widget, int from, int to, int duration_ms,
                            std::function<void()> done, int interval_ms) {
  // Through the QPointer, each step skips a widget that was destroyed mid-slide.
  QPointer<QWidget> target(widget);
  auto step = [target](double value, double) {
    if (target) target->move(static_cast<int>(value), target->y());
  };
  if (animators_->At(animator).Start(from, to, kSlideCurve, step, done, interval_ms, duration_ms)) return;
  // A busy animator refuses the stage; the control still has to end up in view, and the stages after it run.
  MoveLeft(widget, to);
  if (done) done();
}

void MainWindow::SlideFromHome(int target, const std::function<void()>& then) {
  // Left tiles at x=64 leave past the left edge to -400, and right tiles at x=408 leave past the
  // right edge to 840. Each tile has its own animator, so all four move at once.
  StartSlide(appearance::PageAnimators::kTileA1, Control<QWidget>("A1"), 64, -400, kTileMs);
  StartSlide(appearance::PageAnimators::kTileA3, Control<QWidget>("A3"), 64, -400, kTileMs);
  StartSlide(appearance::PageAnimators::kTileA2, Control<QWidget>("A2"), 408, 840, kTileMs);
  StartSlide(appearance::PageAnimators::kTileA4, Control<QWidget>("A4"), 408, 840, kTileMs);
  // The timer is tied to this window and does not fire once the window is gone. then runs after
  // the target's slides have been started, within the same call.
  QTimer::singleShot(kTileMs, this, [this, target, then] {
    if (target == kDevicesPage) {
      SlideToDevicesPage();
    } else if (target == kToolsPage) {
      SlideToolsIn();
    } else if (target == kSettingsPage) {
      QWidget* list = Control<QWidget>("图标列表框_设置");
      QWidget* tabs = Control<QWidget>("选择夹_设置");
      // Both controls are parked at -800 before the page is selected, so they are not seen at
      // their resting places. The list then slides to -5, then the tabs to 136, and then the back
      // button appears.
      MoveLeft(list, -800);
      MoveLeft(tabs, -800);
      StartSlide(appearance::PageAnimators::kSlideFirstStage, list, -500, -5, kPageMs, [this, tabs] {
        StartSlide(appearance::PageAnimators::kSlideSecondStage, tabs, 800, 136, kPageMs,
                   [this] { ShowBackButton(); });
      });
    } else if (target == kAboutPage) {
      QWidget* about = Control<QWidget>("关于界面EX");
      MoveLeft(about, -800);
      StartSlide(appearance::PageAnimators::kSlideFirstStage, about, -500, 7, kPageMs,
                 [this] { ShowBackButton(); });
    }
    if (then) then();
  });
}

void MainWindow::SlideToDevicesPage() {
  // The page is selected with A5 and A6 parked off-screen. A5 then slides to x=48, and only after
  // it arrives does A6 follow.
  MoveLeft(Control<QWidget>("A5"), -800);
  MoveLeft(Control<QWidget>("A6"), -800);
  SelectPage(kDevicesPage);
  SlidePageOne();
}

void MainWindow::SlidePageOne() {
  StartSlide(appearance::PageAnimators::kSlideFirstStage, Control<QWidget>("A5"), -800, 48, kPageMs, [this] {
    StartSlide(appearance::PageAnimators::kSlideSecondStage, Control<QWidget>("A6"), -800, 48, kPageMs,
               [this] { ShowBackButton(); });
  });
}

void MainWindow::SlideToolsIn() {
  QWidget* choices = Control<QWidget>("工具选择");
  MoveLeft(choices, -500);
  MoveLeft(tools_tabs_, 800);
  SelectPage(kToolsPage);
  // LayoutToolsPage runs only after the tab stack reaches 136, so in fastboot mode the stack first
  // slides to 136 and is then reset to x=0 with a width of 480.
  StartSlide(appearance::PageAnimators::kSlideFirstStage, choices, -500, -5, kPageMs, [this] {
    StartSlide(appearance::PageAnimators::kSlideSecondStage, tools_tabs_, 800, 136, kPageMs,
               [this] { LayoutToolsPage(); });
  });
}

void MainWindow::SlideHomeIn() {
  // The tiles are parked off-screen first, so the slide always starts from there, even when an
  // earlier slide stopped midway.
  MoveLeft(Control<QWidget>("A1"), -400);
  MoveLeft(Control<QWidget>("A3"), -400);
  MoveLeft(Control<QWidget>("A2"), 840);
  MoveLeft(Control<QWidget>("A4"), 840);
  StartSlide(appearance::PageAnimators::kTileA1, Control<QWidget>("A1"), -400, 64, kTileMs);
  StartSlide(appearance::PageAnimators::kTileA3, Control<QWidget>("A3"), -400, 64, kTileMs);
  StartSlide(appearance::PageAnimators::kTileA2, Control<QWidget>("A2"), 840, 408, kTileMs);
  StartSlide(appearance::PageAnimators::kTileA4, Control<QWidget>("A4"), 840, 408, kTileMs);
}

void MainWindow::ShowBackButton() {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(back_button_->graphicsEffect());
  // Resetting to zero lets a repeated call fade in again; steps 1 to 5 give opacities 0.2, 0.4,
  // 0.6, 0.8 and 1.0.
  if (effect != nullptr) effect->setOpacity(0.0);
  back_button_->show();
  back_button_->raise();
  // Five steps of 51 (of 255), a millisecond apart.
  for (int step = 1; step <= 5; ++step) {
    QTimer::singleShot(step, this, [effect, step] {
      if (effect != nullptr) effect->setOpacity(step * 51 / 255.0);
    });
  }
}

void MainWindow::GoBack() {
  // Store and extension pages step back one level by this table, and wireless slides back to
  // devices with the back button kept. Any other page hides the button and brings the home tiles
  // back.
  switch (CurrentPage()) {
    case kAppDetailsPage:
      SelectPage(app_details_origin_);
      break;
    case kStoreHomePage:
    case kExtensionStorePage:
      SelectPage(kToolsPage);
      break;
    case kExtensionDetailsPage:
      SelectPage(kExtensionStorePage);
      break;
    case kAppListPage:
    case kAppCategoriesPage:
      SelectPage(kStoreHomePage);
      break;
    case kWirelessPage:
      SlideToDevicesPage();
      break;
    default:
      back_button_->hide();
      SlideHomeIn();
      SelectPage(kHomePage);
      break;
  }
}

void MainWindow::LayoutToolsPage() {
  QWidget* choices = Control<QWidget>("工具选择");
  // In fastboot mode only tab 8 applies, so the choice list is hidden and the stack moves to x=0
  // with width 480; otherwise the built geometry is restored.
  if (globals_->CurrentIsFastboot) {
    choices->hide();
    SelectToolsTab(kFastbootToolsTab);
    tools_tabs_->setGeometry(0, tools_tabs_->y(), 480, tools_tabs_->height());
  } else {
    choices->show();
    tools_tabs_->setGeometry(136, tools_tabs_->y(), 664, tools_tabs_->height());
  }
}

void MainWindow::OpenToolsFromHome() {
  SlideFromHome(kToolsPage, [this] {
    ShowBackButton();
    SelectPage(kToolsPage);
    // The serial is read once, as the tiles finish leaving. Example: serial "abc123" gives the
    // title "abc123-工具".
    const std::string serial = globals_->CurrentSerial.Get();
    auto* title = Control<QLabel>("标签_设备_所有工具");
    if (!serial.empty()) {
      title->setText(QString::fromStdString(serial + "-工具"));
      // The device-information load starts here once that feature is in.
    } else {
      title->setText(QString::fromUtf8("工具"));
    }
  });
}

void MainWindow::OpenStoreHome() {
  QWidget* panel = Control<QWidget>("澄岚商店缓动");
  MoveLeft(panel, -800);
  // The store uses its own animator with a 1 ms step interval; the panel is parked at -800 first,
  // so the page opens empty.
  StartSlide(appearance::PageAnimators::kAppStore, panel, -800, 0, kPageMs, {}, 1);
  SelectPage(kStoreHomePage);
}

void MainWindow::OpenWireless() {
  // A6 slides right out of view (48 to 808); only then is the wireless page selected and A7 slid
  // from -800 to 4.
  StartSlide(appearance::PageAnimators::kSlideSecondStage, Control<QWidget>("A6"), 48, 808, kPageMs, [this] {
    QWidget* a7 = Control<QWidget>("A7");
    MoveLeft(a7, -800);
    SelectPage(kWirelessPage);
    StartSlide(appearance::PageAnimators::kSlideSecondStage, a7, -800, 4, kPageMs);
  });
}

void MainWindow::ConnectNavigation() {
  // A name with no matching button is skipped, leaving that button unwired.
  auto on_click = [this](const char* name, auto handler) {
    if (auto* button = Control<QPushButton>(name)) connect(button, &QPushButton::clicked, this, handler);
  };
  on_click("设备按钮", [this] { SlideFromHome(kDevicesPage); });
  on_click("工具按钮", [this] { OpenToolsFromHome(); });
  on_click("设置按钮", [this] { SlideFromHome(kSettingsPage, [this] { SelectPage(kSettingsPage); }); });
  on_click("关于按钮", [this] { SlideFromHome(kAboutPage, [this] { SelectPage(kAboutPage); }); });
  on_click("按钮_返回按钮", [this] { GoBack(); });
  on_click("最小化", [this] { showMinimized(); });
  on_click("关闭", [this] { CloseProgram(); });
  on_click("无线连接按钮", [this] { OpenWireless(); });
  on_click("超级按钮EX17", [this] { OpenStoreHome(); });
  on_click("超级按钮_应用管理按钮1", [this] { SelectToolsTab(7); });
  on_click("按钮EX24", [this] { SelectToolsTab(kFastbootToolsTab); });
  on_click("超级按钮_后台管理按钮", [this] { SelectToolsTab(9); });
  on_click("按钮_手动刷新", [this] { devices_->RefreshDeviceListAsync(); });
  on_click("超级按钮EX5", [this] { devices_->FillDeviceCombo(); });
  if (auto* choices = Control<QListWidget>("工具选择")) {
    connect(choices, &QListWidget::currentRowChanged, this, [this](int row) {
      // Row -1 comes when the list has no current row and is ignored; rows 0–6 select the tab with
      // the same number.
      if (row >= 0) SelectToolsTab(row);
    });
  }
  // Double-clicking the tools title goes back to the device list, refreshed.
  if (auto* title = Control<QLabel>("标签_设备_所有工具")) {
    title->installEventFilter(this);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only a double-click on the tools title is consumed, since returning true keeps the label from
  // seeing it; every other event goes to the base filter.
  if (event->type() == QEvent::MouseButtonDblClick && watched == Control<QLabel>("标签_设备_所有工具")) {
    devices_->RefreshDeviceListAsync();
    ShowBackButton();
    SlideToDevicesPage();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace bw::core::ui
