#include "settings/ui/settings_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

#include "core/endpoints.h"
#include "core/settings.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::settings::ui {

using namespace shell;  // the frame's widget kit and window
using namespace core;
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

QComboBox* PlaceCombo(QWidget* parent, const char* name, const char* caption, int top,
                      const QStringList& items) {
  PlaceLabel(parent, nullptr, U(caption), QRect(24, top, 170, 28));
  auto* combo = Place<QComboBox>(parent, name, QRect(196, top, 420, 28));
  combo->addItems(items);
  return combo;
}

}  // namespace

SettingsPage::SettingsPage(MainWindow* window, QWidget* page) : QObject(window), window_(window) {
  Build(page);
  Wire();
}

void SettingsPage::Build(QWidget* page) {
  PlaceLabel(page, "标签_设置", U("设置"), QRect(48, 40, 300, 40), "title");
  PlaceChoiceList(page, "图标列表框_设置", {U("基本"), U("外观"), U("工具"), U("高级")},
                  QRect(-5, 88, 136, 364))
      ->setCurrentRow(0);
  auto* tabs = Place<QStackedWidget>(page, "选择夹_设置", QRect(136, 88, 656, 364));
  for (int i = 0; i < 4; ++i) {
    auto* tab = new QWidget(tabs);
    tab->setObjectName(U("选择夹_设置_页%1").arg(i));
    tabs->addWidget(tab);
  }

  QWidget* basic = tabs->widget(0);
  PlaceCombo(basic, "组合框_默认主页", "每次启动时默认首页：", 16, {U("主页"), U("工具"), U("商店")});
  PlaceCombo(basic, "组合框_下载源", "下载源选择：", 60,
             {U("澄岚CDN加速源(速度快，但可能不是最新的)"),
              U("澄岚源（保证为最新，但速度较慢且部分地区无法访问）")});
  PlaceCombo(basic, "组合框_下载源1", "首页一言源选择：", 104, {U("Hitokoto 一言"), U("将军语录")});
  QStringList routes;
  for (std::string_view route : StoreRoutes)
    routes << QString::fromUtf8(route.data(), static_cast<int>(route.size()));
  PlaceCombo(basic, "组合框_下载源2", "澄岚商店线路选择：", 148, routes);

  QWidget* look = tabs->widget(1);
  PlaceSwitch(look, "滑动按钮_设置_关闭毛玻璃", U("关闭毛玻璃效果（不推荐）"), 24, 16, 260);
  PlaceSwitch(look, "滑动按钮_设置_自动主题", U("自动主题（跟随系统暗色选择主题）"), 24, 56, 260);
  PlaceCombo(look, "组合框_自定义主题", "自定义主题：", 96, {});

  QWidget* tools = tabs->widget(2);
  PlaceSwitch(tools, "滑动按钮EX2", U("判断连接设备类型(默认开启，关闭后可能提升加载速度)："), 24, 16, 420);
  PlaceSwitch(tools, "滑动按钮EX4", U("自动将.1文件转换为.apk文件："), 24, 56, 420);
  // Answered by the tool-package area.
  PlaceButton(tools, "按钮EX12", U("修复ADB组件"), QRect(24, 100, 160, 32));

  QWidget* advanced = tabs->widget(3);
  PlaceLabel(advanced, nullptr, U("扩展商店软件源："), QRect(24, 16, 140, 28));
  Place<QLineEdit>(advanced, "编辑框EX6", QRect(166, 16, 360, 28));
  PlaceButton(advanced, "按钮EX13", U("保存"), QRect(536, 16, 80, 28));
  PlaceLabel(advanced, nullptr, U("历史记录："), QRect(24, 60, 140, 28));
  Place<QComboBox>(advanced, "组合框EX3", QRect(166, 60, 360, 28));
  PlaceButton(advanced, "按钮EX9", U("立即清除缓存"), QRect(24, 104, 140, 32));
}

void SettingsPage::Wire() {
  MainWindow* w = window_;
  connect(w->Control<QListWidget>("图标列表框_设置"), &QListWidget::currentRowChanged, this, [w](int row) {
    if (row >= 0) w->Control<QStackedWidget>("选择夹_设置")->setCurrentIndex(row);
  });
  connect(w->Control<SlideSwitch>("滑动按钮_设置_关闭毛玻璃"), &SlideSwitch::clicked, this,
          &SettingsPage::OnBlurSwitch);
  connect(w->Control<SlideSwitch>("滑动按钮EX2"), &SlideSwitch::clicked, this, [this, w](bool on) {
    SetLine(kVerifyDeviceLine, on ? "VerifyDevice=TRUE" : "VerifyDevice=FALSE");
    w->globals().VerifyDevice = on;
  });
  connect(w->Control<SlideSwitch>("滑动按钮EX4"), &SlideSwitch::clicked, this,
          [this](bool on) { SetLine(kOneToApkLine, on ? "1toAPK=TRUE" : "1toAPK=FALSE"); });
  connect(w->Control<QComboBox>("组合框_下载源"), &QComboBox::activated, this,
          [this](int index) { SetLine(kSourceLine, index == 0 ? "Source=QRNCDN" : "Source=QRNTEAM"); });
  connect(w->Control<QComboBox>("组合框_下载源1"), &QComboBox::activated, this,
          [this](int index) { SetLine(kAWordLine, index == 0 ? "aWord=Hitokoto" : "aWord=Rechrd"); });
  connect(w->Control<QComboBox>("组合框_下载源2"), &QComboBox::activated, this, [this, w](int index) {
    SetLine(kStoreRouteLine,
            "StoreRoute=" + w->Control<QComboBox>("组合框_下载源2")->itemText(index).toStdString());
  });
  connect(w->Control<QComboBox>("组合框_默认主页"), &QComboBox::activated, this,
          [this](int index) { SetLine(kHomePageLine, "HomePage=" + std::to_string(index)); });
  connect(w->Control<QComboBox>("组合框EX3"), &QComboBox::activated, this, [w](int index) {
    w->Control<QLineEdit>("编辑框EX6")->setText(w->Control<QComboBox>("组合框EX3")->itemText(index));
  });
  connect(w->Control<QPushButton>("按钮EX13"), &QPushButton::clicked, this, &SettingsPage::OnStoreSourceSave);
}

int SettingsPage::Load(const std::function<bool()>& try_blur) {
  MainWindow* w = window_;
  Globals& g = w->globals();
  LoadedOptions options = LoadOptions(g.RunDir);
  g.OptionLines = options.OptionLines;
  g.StoreBaseUrl.Set(options.StoreBaseUrl);
  g.DisableBlurValue = options.DisableBlurValue;
  g.ThemeName = options.ThemeName;
  const bool blur_off = g.DisableBlurValue == "TURE" || !(try_blur && try_blur());
  w->Control<SlideSwitch>("滑动按钮_设置_关闭毛玻璃")->setChecked(blur_off);
  w->Control<QComboBox>("组合框_下载源")->setCurrentIndex(options.source_index);
  g.AutoConnectValue = options.AutoConnectValue;
  // The combos show what the file holds, so a choice made before a restart does not look forgotten; a
  // hand-edited route is offered as an item of its own.
  w->Control<QComboBox>("组合框_下载源1")->setCurrentIndex(options.aword == "Rechrd" ? 1 : 0);
  auto* routes = w->Control<QComboBox>("组合框_下载源2");
  const QString route = QString::fromStdString(options.StoreBaseUrl);
  if (!route.isEmpty() && routes->findText(route) < 0) routes->addItem(route);
  routes->setCurrentIndex(std::max(routes->findText(route), 0));
  const int home_page = options.home_page == 1 || options.home_page == 2 ? options.home_page : 0;
  w->Control<QComboBox>("组合框_默认主页")->setCurrentIndex(home_page);
  g.ExtensionStoreBaseUrl.Set(options.ExtensionStoreBaseUrl);
  w->Control<SlideSwitch>("滑动按钮EX2")->setChecked(options.verify_device);
  g.VerifyDevice = options.verify_device;
  w->Control<SlideSwitch>("滑动按钮EX4")->setChecked(options.one_to_apk);
  auto* history = w->Control<QComboBox>("组合框EX3");
  history->clear();
  for (const std::string& entry : options.source_history) history->addItem(QString::fromStdString(entry));
  return home_page;
}

void SettingsPage::SetLine(int line, const std::string& text) {
  Globals& g = window_->globals();
  SetOptionLine(g.OptionLines, line, text);
  if (!SaveOptions(g.RunDir, g.OptionLines)) {
    window_->ui().MessageBox("设置保存失败，无法写入配置文件：\n" + OptionFilePath(g.RunDir), "错误",
                             mb::kIconError);
  }
}

void SettingsPage::OnBlurSwitch(bool on) {
  window_->ui().MessageBox("已修改毛玻璃配置，重启程序生效！", "提示", mb::kIconInformation);
  SetLine(kDisableBlurLine, on ? "DisableBlur=TURE" : "DisableBlur=FALSE");
  // The user starts it again by hand; until then nothing of ours may be left running.
  window_->CloseProgram();
}

void SettingsPage::OnStoreSourceSave() {
  Globals& g = window_->globals();
  const std::string source = window_->Control<QLineEdit>("编辑框EX6")->text().toStdString();
  SetLine(kStoreSourceLine, source.empty() ? "StoreSource=Offical" : "StoreSource=" + source);
  window_->ui().MessageBox("新的下载源为：\n" + OptionValue(g.OptionLines[kStoreSourceLine - 1]), "提示",
                           mb::kIconInformation);
  if (!source.empty()) AppendSourceHistory(g.RunDir, source);
  g.ExtensionStoreBaseUrl.Set(source.empty() ? std::string(SiteBaseUrl) : source);
}

}  // namespace bw::settings::ui
