// The frame's own pages: the home tiles and the tools page with its choice list and tab frames. The other
// pages and the tabs' contents are built by the areas that register them.
#include <QStackedWidget>

#include "shell/home_icons.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::shell {
void MainWindow::BuildHomePage(QWidget* page) {
  PlaceLabel(page, "标签_大标题", QString::fromUtf8("Bridgewick[远帆版]"), QRect(64, 36, 560, 48),
             "bigTitle");
  auto* quote = PlaceLabel(page, "标签_一言", {}, QRect(64, 88, 672, 28), "quote");
  quote->setWordWrap(true);
  PlaceTile(page, "A1", "设备按钮", DrawHomeIcon(HomeIcon::kDriver, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("设备"), "Devices", QPoint(64, 128));
  PlaceTile(page, "A2", "工具按钮", DrawHomeIcon(HomeIcon::kTools, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("工具"), "Tools", QPoint(408, 128));
  PlaceTile(page, "A3", "设置按钮", DrawHomeIcon(HomeIcon::kSettings, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("设置"), "Settings", QPoint(64, 288));
  PlaceTile(page, "A4", "关于按钮", DrawHomeIcon(HomeIcon::kAbout, Qt::white, devicePixelRatioF()),
            QString::fromUtf8("关于"), "About", QPoint(408, 288));
}

void MainWindow::BuildToolsPage(QWidget* page) {
  tools_title_ =
      PlaceLabel(page, "标签_设备_所有工具", QString::fromUtf8("工具"), QRect(72, 0, 600, 36), "title");
  tools_title_->setAlignment(Qt::AlignCenter);
  const QStringList choices = {QString::fromUtf8("信息"), QString::fromUtf8("应用"),
                               QString::fromUtf8("屏幕"), QString::fromUtf8("按键"),
                               QString::fromUtf8("系统"), QString::fromUtf8("高级"),
                               QString::fromUtf8("插件")};
  PlaceChoiceList(page, "工具选择", choices, QRect(-5, 44, 136, 408))->setCurrentRow(0);
  tools_tabs_ = Place<QStackedWidget>(page, "选择夹_工具", QRect(136, 44, 664, 408));
  // Each tab gets its frame here; the areas give it a caption and fill it.
  for (int i = 0; i < kToolsTabCount; ++i) {
    auto* tab = new QWidget(tools_tabs_);
    tab->setObjectName(QString::fromUtf8("选择夹_工具_页%1").arg(i));
    PlaceTitle(tab, "标签_工具页标题", {}, QRect(8, 0, 400, 36));
    PlacePanel(tab, nullptr, QRect(8, 40, 640, 364));
    tools_tabs_->addWidget(tab);
  }
}

}  // namespace bw::shell
