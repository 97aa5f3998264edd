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

#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::shell {
namespace {

constexpr int kSlideCurve = 8;  // quartic ease-out
constexpr int kTileMs = 200;
constexpr int kPageMs = 180;

void MoveLeft(QWidget* widget, int left) {
  if (widget != nullptr) widget->move(left, widget->y());
}

}  // namespace

void MainWindow::StartSlide(int animator, QWidget* widget, int from, int to, int duration_ms,
                            std::function<void()> done, int interval_ms) {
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
  StartSlide(core::PageAnimators::kTileA1, Control<QWidget>("A1"), 64, -400, kTileMs);
  StartSlide(core::PageAnimators::kTileA3, Control<QWidget>("A3"), 64, -400, kTileMs);
  StartSlide(core::PageAnimators::kTileA2, Control<QWidget>("A2"), 408, 840, kTileMs);
  StartSlide(core::PageAnimators::kTileA4, Control<QWidget>("A4"), 408, 840, kTileMs);
  QTimer::singleShot(kTileMs, this, [this, target, then] {
    if (target == kToolsPage) {
      SlideToolsIn();
    } else if (auto entry = page_specs_.find(target); entry != page_specs_.end() && entry->second.slide_in) {
      entry->second.slide_in();
    }
    if (then) then();
  });
}

void MainWindow::OpenPage(int page) {
  ShowBackButton();
  if (page == kToolsPage) {
    SlideToolsIn();
  } else if (auto entry = page_specs_.find(page); entry != page_specs_.end() && entry->second.slide_in) {
    entry->second.slide_in();
  } else {
    SelectPage(page);
  }
}

void MainWindow::SlideToolsIn() {
  QWidget* choices = tools_list_;
  MoveLeft(choices, -500);
  MoveLeft(tools_tabs_, 800);
  SelectPage(kToolsPage);
  StartSlide(core::PageAnimators::kSlideFirstStage, choices, -500, -5, kPageMs, [this] {
    StartSlide(core::PageAnimators::kSlideSecondStage, tools_tabs_, 800, kToolsTabsLeft, kPageMs,
               [this] { LayoutToolsPage(); });
  });
}

void MainWindow::SlideHomeIn() {
  MoveLeft(Control<QWidget>("A1"), -400);
  MoveLeft(Control<QWidget>("A3"), -400);
  MoveLeft(Control<QWidget>("A2"), 840);
  MoveLeft(Control<QWidget>("A4"), 840);
  StartSlide(core::PageAnimators::kTileA1, Control<QWidget>("A1"), -400, 64, kTileMs);
  StartSlide(core::PageAnimators::kTileA3, Control<QWidget>("A3"), -400, 64, kTileMs);
  StartSlide(core::PageAnimators::kTileA2, Control<QWidget>("A2"), 840, 408, kTileMs);
  StartSlide(core::PageAnimators::kTileA4, Control<QWidget>("A4"), 840, 408, kTileMs);
}

void MainWindow::ShowBackButton() {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(back_button_->graphicsEffect());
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
  const auto entry = page_specs_.find(CurrentPage());
  if (entry != page_specs_.end() && entry->second.back) {
    entry->second.back();
    return;
  }
  const int target = entry != page_specs_.end() ? entry->second.back_target : kHomePage;
  if (target != kHomePage) {
    SelectPage(target);
    return;
  }
  back_button_->hide();
  SlideHomeIn();
  SelectPage(kHomePage);
}

void MainWindow::LayoutToolsPage() {
  QWidget* choices = tools_list_;
  const bool fastboot = globals().Current.Get().fastboot && fastboot_tab_ >= 0;
  if (fastboot) {
    choices->hide();
    SelectToolsTab(fastboot_tab_);
    // Without the list the tab keeps its width, so its frame is whole.
    tools_tabs_->setGeometry((width() - kToolsTabsWidth) / 2, tools_tabs_->y(), kToolsTabsWidth,
                             tools_tabs_->height());
  } else {
    choices->show();
    tools_tabs_->setGeometry(kToolsTabsLeft, tools_tabs_->y(), kToolsTabsWidth, tools_tabs_->height());
    // The fastboot tab was shown for the device, not chosen: the highlighted entry's tab comes back.
    if (fastboot_layout_ && tools_list_->currentItem() != nullptr) {
      SelectToolsTab(tools_list_->currentItem()->data(Qt::UserRole).toInt());
    }
  }
  fastboot_layout_ = fastboot;
}

void MainWindow::OpenToolsFromHome() {
  for (const auto& hook : registry_.tools_opened_hooks()) hook();
  SlideFromHome(kToolsPage, [this] {
    ShowBackButton();
    SelectPage(kToolsPage);
    const std::string serial = globals().Current.Serial();
    tools_title_->setText(serial.empty() ? QString::fromUtf8("工具")
                                         : QString::fromStdString(serial + "-工具"));
  });
}

void MainWindow::ConnectNavigation() {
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
  // An entry names its tab. A click on the entry already highlighted (from a sub-page such as the app list)
  // changes no row but still means "show this page".
  // A device entering or leaving fastboot mode changes the tools page in view.
  connect(context_.device, &CurrentDeviceSignal::changed, this, [this] {
    if (CurrentPage() == kToolsPage) LayoutToolsPage();
  });
  connect(tools_list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item != nullptr) SelectToolsTab(item->data(Qt::UserRole).toInt());
  });
  connect(tools_list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (item != nullptr) SelectToolsTab(item->data(Qt::UserRole).toInt());
  });
}

}  // namespace bw::shell
