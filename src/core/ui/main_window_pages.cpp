// The pages of 主选择夹 and the tools tab control: their controls, names and resting places. What the
// controls do is wired in navigation.cpp, settings_page.cpp, about_page.cpp and by the features that own them.
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

#include "core/ui/home_icons.h"
#include "core/ui/main_window.h"
#include "core/ui/main_window_widgets.h"

namespace bw::core::ui {
namespace {

// Gives a plain QWidget the panel look: WA_StyledBackground lets a style sheet paint its
// background, and the bwClass property is what a [bwClass="panel"] selector matches. Children are
// placed relative to the panel's own top-left corner.
QWidget* Panel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* panel = Place<QWidget>(parent, name, geometry);
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setProperty("bwClass", "panel");
  return panel;
}

// Shorthand for PlaceLabel with the "title" class, so every page title shares one look.
QLabel* Title(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  return PlaceLabel(parent, name, text, geometry, "title");
}

}  // namespace

void MainWindow::BuildHomePage(QWidget* page) {
  PlaceLabel(page, "标签_大标题", QString::fromUtf8("Bridgewick[远帆版]"), QRect(64, 36, 560, 48), "bigTitle");
  auto* quote = PlaceLabel(page, "标签_一言", {}, QRect(64, 88, 672, 28), "quote");
  quote->setWordWrap(true);
  // The tile positions are the resting places navigation.cpp slides to and from: left column x=64,
  // right column x=408, rows y=128 and y=288. Moving a tile here means changing SlideFromHome and
  // SlideHomeIn as well.
  PlaceTile(page, "A1", "设备按钮", DrawHomeIcon(HomeIcon::kDriver, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("设备"), "Devices", QPoint(64, 128));
  PlaceTile(page, "A2", "工具按钮", DrawHomeIcon(HomeIcon::kTools, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("工具"), "Tools", QPoint(408, 128));
  PlaceTile(page, "A3", "设置按钮", DrawHomeIcon(HomeIcon::kSettings, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("设置"), "Settings", QPoint(64, 288));
  PlaceTile(page, "A4", "关于按钮", DrawHomeIcon(HomeIcon::kAbout, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("关于"), "About", QPoint(408, 288));
}

void MainWindow::BuildDevicesPage(QWidget* page) {
  // A5 and A6 rest at x=48, the value SlidePageOne slides them to and the one OpenWireless slides
  // A6 away from.
  QWidget* a5 = Panel(page, "A5", QRect(48, 40, 704, 48));
  Title(a5, "连接设备", QString::fromUtf8("连接设备"), QRect(16, 4, 300, 40));
  QWidget* a6 = Panel(page, "A6", QRect(48, 96, 704, 356));
  auto* list = Place<QListWidget>(a6, "设备列表", QRect(12, 12, 460, 332));
  list->setIconSize(QSize(24, 24));
  auto* current = PlaceLabel(a6, "当前设备", QString::fromUtf8("当前没有设备连接"), QRect(488, 12, 204, 56));
  current->setWordWrap(true);
  // The 无线连接按钮 and 按钮_手动刷新 buttons are wired by name in ConnectNavigation: the first opens the
  // wireless page, the second refreshes the device list.
  PlaceButton(a6, "无线连接按钮", QString::fromUtf8("无线连接"), QRect(488, 84, 204, 40));
  PlaceButton(a6, "一键连接WSA", QString::fromUtf8("一键连接WSA"), QRect(488, 136, 204, 40));
  PlaceButton(a6, "按钮_手动刷新", QString::fromUtf8("手动刷新"), QRect(488, 188, 204, 40));
}

void MainWindow::BuildWirelessPage(QWidget* page) {
  Title(page, "无线连接标题", QString::fromUtf8("无线连接"), QRect(48, 40, 300, 40));
  // A7 rests at x=4, where OpenWireless slides it.
  QWidget* a7 = Panel(page, "A7", QRect(4, 88, 792, 364));
  // The start-up connection group; the connection forms themselves belong to the wireless feature.
  PlaceLabel(a7, nullptr, QString::fromUtf8("程序启动时自动连接："), QRect(24, 312, 150, 28));
  Place<QLineEdit>(a7, "编辑框EX3", QRect(176, 312, 220, 28))
      ->setPlaceholderText(QString::fromUtf8("IP地址:端口"));
  PlaceSwitch(a7, "滑动按钮EX1", QString::fromUtf8("自动连接安卓子系统"), 412, 315, 140);
  PlaceButton(a7, "超级按钮EX2", QString::fromUtf8("保存"), QRect(660, 310, 100, 32));
}

void MainWindow::BuildToolsPage(QWidget* page) {
  auto* title = PlaceLabel(page, "标签_设备_所有工具", QString::fromUtf8("工具"), QRect(72, 0, 600, 36), "title");
  title->setAlignment(Qt::AlignCenter);
  const QStringList choices = {QString::fromUtf8("信息"), QString::fromUtf8("应用"), QString::fromUtf8("屏幕"),
                               QString::fromUtf8("按键"), QString::fromUtf8("系统"), QString::fromUtf8("高级"),
                               QString::fromUtf8("插件")};
  // The seven rows map one-to-one onto tabs 0–6 through currentRowChanged; tabs 7–9 have no row
  // and are reached only by buttons. The list rests at x=-5, where SlideToolsIn brings it.
  PlaceChoiceList(page, "工具选择", choices, QRect(-5, 44, 136, 408))->setCurrentRow(0);
  // x=136 and a width of 664 are the geometry LayoutToolsPage restores when the current device is
  // not in fastboot mode.
  tools_tabs_ = Place<QStackedWidget>(page, "选择夹_工具", QRect(136, 44, 664, 408));
  // Captions are indexed by tab number, so their order must agree with kFastbootToolsTab (8) and
  // with tabs 7 and 9 used in ConnectNavigation.
  const char* captions[kToolsTabCount] = {"信息", "应用", "屏幕", "电池", "系统",
                                          "高级", "插件", "应用列表", "Fastboot", "后台管理"};
  // Each tab gets objectName 选择夹_工具_页N, with N from 0 to 9, its caption as window title, a title
  // and a panel; feature controls are added afterwards.
  for (int i = 0; i < kToolsTabCount; ++i) {
    auto* tab = new QWidget(tools_tabs_);
    tab->setObjectName(QString::fromUtf8("选择夹_工具_页%1").arg(i));
    tab->setWindowTitle(QString::fromUtf8(captions[i]));
    Title(tab, nullptr, QString::fromUtf8(captions[i]), QRect(8, 0, 400, 36));
    Panel(tab, nullptr, QRect(8, 40, 640, 364));
    tools_tabs_->addWidget(tab);
  }
  QWidget* info = tools_tabs_->widget(0);
  Place<QComboBox>(info, "组合框_小设备选择", QRect(420, 4, 160, 28))->setEditable(true);
  PlaceButton(info, "超级按钮EX5", QString::fromUtf8("刷新"), QRect(588, 4, 60, 28));
  QWidget* apps = tools_tabs_->widget(1);
  PlaceLabel(apps, nullptr, QString::fromUtf8("安装包路径："), QRect(24, 56, 96, 28));
  Place<QLineEdit>(apps, "编辑框_应用_安装", QRect(120, 56, 500, 28));
  PlaceButton(apps, "超级按钮_应用管理按钮1", QString::fromUtf8("应用列表"), QRect(24, 352, 140, 36));
  PlaceButton(apps, "超级按钮_后台管理按钮", QString::fromUtf8("后台管理"), QRect(176, 352, 140, 36));
  PlaceButton(apps, "超级按钮EX17", QString::fromUtf8("澄岚应用商店"), QRect(328, 352, 140, 36));
  // Tab 5 (高级) holds the button that jumps to the Fastboot tab; tab 6 (插件) holds the 扩展商店 button.
  PlaceButton(tools_tabs_->widget(5), "按钮EX24", QString::fromUtf8("Fastboot工具"), QRect(24, 352, 140, 36));
  PlaceButton(tools_tabs_->widget(6), "超级按钮EX3", QString::fromUtf8("扩展商店"), QRect(24, 352, 140, 36));
  PlaceButton(tools_tabs_->widget(7), "超级按钮EX20", QString::fromUtf8("刷新应用列表"), QRect(500, 4, 148, 30));
}

void MainWindow::BuildLaterPages() {
  // pages_ must already hold a page at every index used here.
  QWidget* update = pages_->widget(kUpdatePage);
  Title(update, "标签_检查更新_标题", QString::fromUtf8("发现新版本"), QRect(72, 0, 600, 36))
      ->setAlignment(Qt::AlignCenter);
  Panel(update, "更新页面", QRect(48, 48, 704, 404));

  QWidget* store = Panel(pages_->widget(kExtensionStorePage), "扩展商店", QRect(0, 40, 800, 412));
  Title(store, "扩展商店标题", QString::fromUtf8("扩展商店"), QRect(48, 4, 600, 40));

  QWidget* details = Panel(pages_->widget(kExtensionDetailsPage), nullptr, QRect(48, 48, 704, 404));
  // The extension name and author start as placeholder text.
  Title(details, "标签_扩展名", QString::fromUtf8("Unknown Addon"), QRect(16, 8, 500, 40));
  PlaceLabel(details, "标签_扩展作者", QString::fromUtf8("Author"), QRect(16, 48, 500, 24));

  // The store home's content is one full-page 800×480 child at x=0, so OpenStoreHome can slide it
  // in from -800 as a single piece.
  QWidget* store_home = Place<QWidget>(pages_->widget(kStoreHomePage), "澄岚商店缓动", QRect(0, 0, 800, 480));
  Title(store_home, "标签EX24", QString::fromUtf8("澄岚应用商店"), QRect(72, 0, 600, 36))
      ->setAlignment(Qt::AlignCenter);
  Panel(store_home, nullptr, QRect(48, 48, 704, 404));

  // The three store sub-pages share one layout, a centred title over a 704×404 panel, so they are
  // built in one loop.
  const std::pair<int, const char*> store_pages[] = {
      {kAppDetailsPage, "应用详情"}, {kAppListPage, "所有应用"}, {kAppCategoriesPage, "应用分类"}};
  for (const auto& [index, caption] : store_pages) {
    Title(pages_->widget(index), nullptr, QString::fromUtf8(caption), QRect(72, 0, 600, 36))
        ->setAlignment(Qt::AlignCenter);
    Panel(pages_->widget(index), nullptr, QRect(48, 48, 704, 404));
  }
}

}  // namespace bw::core::ui
