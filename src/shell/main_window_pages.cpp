// The frame's own pages: the home tiles and the tools page with its choice list and tab frames. The other
// pages and the tabs' contents are built by the areas that register them.
#include <QListWidget>
#include <QStackedWidget>
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "shell/home_icons.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::shell {
void MainWindow::BuildHomePage(QWidget* page) {
  PlaceLabel(page, "标签_大标题", QString::fromUtf8("Bridgewick[远帆版]"), QRect(64, 36, 560, 48),
             "bigTitle");
  home_quote_ = PlaceLabel(page, "标签_一言", {}, QRect(64, 88, 672, 28), "quote");
  home_quote_->setWordWrap(true);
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
  AddMoveHandle(tools_title_);
  // The tab frames and the list entries come from the tabs the areas registered.
  int tab_count = 0;
  std::map<int, const ToolsTabSpec*> by_index;
  for (const ToolsTabSpec& tab : registry_.tabs()) {
    if (tab.index < 0) throw std::invalid_argument("a tools tab has a negative index");
    if (!by_index.emplace(tab.index, &tab).second) {
      throw std::invalid_argument("tools tab " + std::to_string(tab.index) + " registered twice");
    }
    tab_count = std::max(tab_count, tab.index + 1);
    if (tab.fastboot_mode) fastboot_tab_ = tab.index;
  }
  QStringList entries;
  std::vector<int> entry_tabs;
  for (const auto& [index, tab] : by_index) {
    if (tab->entry == nullptr) continue;
    entries << QString::fromUtf8(tab->entry);
    entry_tabs.push_back(index);
  }
  tools_list_ = PlaceChoiceList(page, "工具选择", entries, QRect(-5, 44, 136, 408));
  for (int row = 0; row < tools_list_->count(); ++row) {
    const int tab = entry_tabs[static_cast<size_t>(row)];
    tools_list_->item(row)->setData(Qt::UserRole, tab);
    entry_rows_[tab] = row;
  }
  for (const auto& [index, tab] : by_index) {
    if (tab->entry != nullptr || tab->under < 0) continue;
    if (const auto row = entry_rows_.find(tab->under); row != entry_rows_.end())
      entry_rows_[index] = row->second;
  }
  if (tools_list_->count() > 0) tools_list_->setCurrentRow(0);
  tools_tabs_ = Place<QStackedWidget>(page, "选择夹_工具", QRect(kToolsTabsLeft, 44, kToolsTabsWidth, 408));
  // Each tab gets its frame here; the areas give it a caption and fill it.
  for (int i = 0; i < tab_count; ++i) {
    auto* tab = new QWidget(tools_tabs_);
    tab->setObjectName(QString::fromUtf8("选择夹_工具_页%1").arg(i));
    PlaceTitle(tab, "标签_工具页标题", {}, QRect(8, 0, 400, 36));
    PlacePanel(tab, nullptr, QRect(8, 40, 640, 364));
    tools_tabs_->addWidget(tab);
  }
  if (!entry_tabs.empty()) tools_tabs_->setCurrentIndex(entry_tabs.front());
}

}  // namespace bw::shell
