/*
 * Builds the settings page as a list of four sections beside a stack of four tabs. It fills the
 * basic, tools and advanced tabs with its own controls, then adds the rows other areas registered.
 * Each handler goes through SetLine, which replaces one numbered option line in memory and
 * rewrites the whole file. Load runs once the window is built. Because the combos are wired to
 * activated, its setCurrentIndex calls do not write back.
 */
#include "settings/ui/settings_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>

#include "core/endpoints.h"
#include "core/settings.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"

namespace bw::settings::ui {

using namespace shell;  // the frame's widget kit
using namespace core;
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Lays out one labelled combo row: the label spans x 24 to 194 and the combo starts at 196, both
// at `top`. The basic tab stacks these rows 44 apart (16, 60, 104, 148).
QComboBox* PlaceCombo(QWidget* parent, const char* name, const char* caption, int top,
                      const QStringList& items) {
  PlaceLabel(parent, nullptr, U(caption), QRect(24, top, 170, 28));
  auto* combo = Place<QComboBox>(parent, name, QRect(196, top, 420, 28));
  combo->addItems(items);
  return combo;
}

}  // namespace

// Parented to the window, so Qt deletes it along with the window; context_ is held by reference
// and must outlive the page.
SettingsPage::SettingsPage(Frame& frame, const AreaContext& context, const AreaRegistry& registry,
                           QWidget* page)
    : QObject(frame.widget()), context_(context) {
  Build(page, registry);
  Wire();
}

void SettingsPage::Build(QWidget* page, const AreaRegistry& registry) {
  PlaceLabel(page, "标签_设置", U("设置"), QRect(48, 40, 300, 40), "title");
  sections_list_ = PlaceChoiceList(page, "图标列表框_设置", {U("基本"), U("外观"), U("工具"), U("高级")},
                                   QRect(-5, 88, 136, 364));
  sections_list_->setCurrentRow(0);
  sections_ = Place<QStackedWidget>(page, "选择夹_设置", QRect(136, 88, 656, 364));
  // Tab i is section i. The list rows, these tabs and SettingsSection all share the numbering 0 to
  // 3, which Wire and the row loop below rely on.
  for (int i = 0; i < 4; ++i) {
    auto* tab = new QWidget(sections_);
    tab->setObjectName(U("选择夹_设置_页%1").arg(i));
    sections_->addWidget(tab);
  }

  QWidget* basic = sections_->widget(0);
  home_page_ =
      PlaceCombo(basic, "组合框_默认主页", "每次启动时默认首页：", 16, {U("主页"), U("工具"), U("商店")});
  source_ = PlaceCombo(basic, "组合框_下载源", "下载源选择：", 60,
                       {U("澄岚CDN加速源(速度快，但可能不是最新的)"),
                        U("澄岚源（保证为最新，但速度较慢且部分地区无法访问）")});
  quote_source_ =
      PlaceCombo(basic, "组合框_下载源1", "首页一言源选择：", 104, {U("Hitokoto 一言"), U("将军语录")});
  QStringList routes;
  for (std::string_view route : StoreRoutes)
    routes << QString::fromUtf8(route.data(), static_cast<int>(route.size()));
  store_route_ = PlaceCombo(basic, "组合框_下载源2", "澄岚商店线路选择：", 148, routes);

  QWidget* tools = sections_->widget(2);
  verify_device_ = PlaceSwitch(tools, "滑动按钮EX2",
                               U("判断连接设备类型(默认开启，关闭后可能提升加载速度)："), 24, 16, 420);
  one_to_apk_ = PlaceSwitch(tools, "滑动按钮EX4", U("自动将.1文件转换为.apk文件："), 24, 56, 420);

  QWidget* advanced = sections_->widget(3);
  PlaceLabel(advanced, nullptr, U("扩展商店软件源："), QRect(24, 16, 140, 28));
  store_source_ = Place<QLineEdit>(advanced, "编辑框EX6", QRect(166, 16, 360, 28));
  store_source_save_ = PlaceButton(advanced, "按钮EX13", U("保存"), QRect(536, 16, 80, 28));
  PlaceLabel(advanced, nullptr, U("历史记录："), QRect(24, 60, 140, 28));
  source_history_ = Place<QComboBox>(advanced, "组合框EX3", QRect(166, 60, 360, 28));

  // The rows other areas answer go below the page's own, in their order.
  const int first_free_top[4] = {192, 16, 100, 104};
  // Each section's registered rows start below its own controls and stack by height. With tools
  // starting at 100, two rows of height 40 get tops 100 and 140. A row without build still takes
  // up its height.
  for (SettingsSection section : {SettingsSection::kBasic, SettingsSection::kLook, SettingsSection::kTools,
                                  SettingsSection::kAdvanced}) {
    const int index = static_cast<int>(section);
    int top = first_free_top[index];
    for (const SettingsRowSpec& row : registry.SettingsRows(section)) {
      if (row.build) row.build(sections_->widget(index), top);
      top += row.height;
    }
  }
}

void SettingsPage::Wire() {
  // currentRowChanged gives -1 when no row is current; the stack then keeps its tab.
  connect(sections_list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) sections_->setCurrentIndex(row);
  });
  // Only this switch also updates a global at once; the other handlers change only the option
  // lines and the file.
  connect(verify_device_, &SlideSwitch::clicked, this, [this](bool on) {
    SetLine(kVerifyDeviceLine, on ? "VerifyDevice=TRUE" : "VerifyDevice=FALSE");
    context_.globals->VerifyDevice = on;
  });
  connect(one_to_apk_, &SlideSwitch::clicked, this,
          [this](bool on) { SetLine(kOneToApkLine, on ? "1toAPK=TRUE" : "1toAPK=FALSE"); });
  connect(source_, &QComboBox::activated, this,
          [this](int index) { SetLine(kSourceLine, index == 0 ? "Source=QRNCDN" : "Source=QRNTEAM"); });
  connect(quote_source_, &QComboBox::activated, this,
          [this](int index) { SetLine(kAWordLine, index == 0 ? "aWord=Hitokoto" : "aWord=Rechrd"); });
  connect(store_route_, &QComboBox::activated, this, [this](int index) {
    // The route is stored as the item's text, which Load matches back with findText.
    SetLine(kStoreRouteLine, "StoreRoute=" + store_route_->itemText(index).toStdString());
  });
  connect(home_page_, &QComboBox::activated, this,
          [this](int index) { SetLine(kHomePageLine, "HomePage=" + std::to_string(index)); });
  // Choosing a past source only fills the edit box; nothing is saved until the save button is
  // pressed.
  connect(source_history_, &QComboBox::activated, this,
          [this](int index) { store_source_->setText(source_history_->itemText(index)); });
  connect(store_source_save_, &QPushButton::clicked, this, &SettingsPage::OnStoreSourceSave);
}

QWidget* SettingsPage::sections_list() const { return sections_list_; }

QWidget* SettingsPage::sections() const { return sections_; }

int SettingsPage::Load() {
  Globals& g = *context_.globals;
  LoadedOptions options = LoadOptions(g.RunDir);
  g.OptionLines = options.OptionLines;
  g.StoreBaseUrl.Set(options.StoreBaseUrl);
  g.DisableBlurValue = options.DisableBlurValue;
  g.ThemeName = options.ThemeName;
  source_->setCurrentIndex(options.source_index);
  g.AutoConnectValue = options.AutoConnectValue;
  // The combos show what the file holds, so a choice made before a restart does not look forgotten; a
  // hand-edited route is offered as an item of its own.
  quote_source_->setCurrentIndex(options.aword == "Rechrd" ? 1 : 0);
  // A file route not among the items is appended and selected. When findText still finds nothing,
  // max selects item 0.
  const QString route = QString::fromStdString(options.StoreBaseUrl);
  if (!route.isEmpty() && store_route_->findText(route) < 0) store_route_->addItem(route);
  store_route_->setCurrentIndex(std::max(store_route_->findText(route), 0));
  // Only 1 and 2 survive; any other stored value, such as 5 or -1, is shown and returned as 0.
  const int home_page = options.home_page == 1 || options.home_page == 2 ? options.home_page : 0;
  home_page_->setCurrentIndex(home_page);
  g.ExtensionStoreBaseUrl.Set(options.ExtensionStoreBaseUrl);
  verify_device_->setChecked(options.verify_device);
  g.VerifyDevice = options.verify_device;
  one_to_apk_->setChecked(options.one_to_apk);
  // Cleared first so that a repeated Load does not list an entry twice.
  source_history_->clear();
  for (const std::string& entry : options.source_history)
    source_history_->addItem(QString::fromStdString(entry));
  if (!options.recovery_note.empty()) {
    context_.ui->ShowTrayNotice({"提示", options.recovery_note, {}, core::NoticeKind::kWarning, 10});
  }
  return home_page;
}

// The in-memory line is replaced before saving. After a failed write, the globals hold the new
// text while the file keeps the old one, and the user is shown the file's path.
void SettingsPage::SetLine(int line, const std::string& text) {
  Globals& g = *context_.globals;
  SetOptionLine(g.OptionLines, line, text);
  if (!SaveOptions(g.RunDir, g.OptionLines)) {
    context_.ui->MessageBox("设置保存失败，无法写入配置文件：\n" + OptionFilePath(g.RunDir), "错误",
                            mb::kIconError);
  }
}

void SettingsPage::OnStoreSourceSave() {
  Globals& g = *context_.globals;
  const std::string source = store_source_->text().toStdString();
  // An empty box writes "StoreSource=Offical" and makes the site base URL the extension store's.
  // The message reads the value back from the line just written; kStoreSourceLine counts from 1.
  SetLine(kStoreSourceLine, source.empty() ? "StoreSource=Offical" : "StoreSource=" + source);
  context_.ui->MessageBox("新的下载源为：\n" + OptionValue(g.OptionLines[kStoreSourceLine - 1]), "提示",
                          mb::kIconInformation);
  // Only non-empty sources go to the history file; the history combo is refilled only by Load.
  if (!source.empty()) AppendSourceHistory(g.RunDir, source);
  g.ExtensionStoreBaseUrl.Set(source.empty() ? std::string(SiteBaseUrl) : source);
}

}  // namespace bw::settings::ui
