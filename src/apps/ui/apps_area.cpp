#include "apps/ui/apps_area.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <chrono>
#include <memory>

#include "apps/ui/app_lists_page.h"
#include "apps/ui/app_page.h"
#include "apps/ui/association_button.h"
#include "apps/ui/install_controls.h"
#include "apps/ui/install_run.h"
#include "apps/ui/process_page.h"
#include "shell/main_window.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {
namespace {

constexpr int kAppTab = 1;
constexpr int kAppListTab = 7;
constexpr int kProcessTab = 9;
// How long the close waits for a cut-short watch installation to give the package installer back.
constexpr std::chrono::seconds kInstallerBackAtClose{5};

QString U(const char* text) { return QString::fromUtf8(text); }

void BuildAppTab(shell::MainWindow& window, const shell::AreaContext& context, QWidget* tab,
                 QPointer<InstallRun>& run) {
  AppPageServices services;
  services.globals = context.globals;
  services.ui = context.ui;
  services.runner = context.runner;
  services.require_device = [&window] { return window.RequireDevice(); };
  new AppPage(tab, std::move(services), tab);
  InstallControlsServices install;
  install.globals = context.globals;
  install.ui = context.ui;
  install.runner = context.runner;
  install.require_device = [&window] { return window.RequireDevice(); };
  auto* controls = new InstallControls(tab, std::move(install), tab);
  QObject::connect(controls, &InstallControls::AppListsReloadRequested, tab, [tab] { ReloadAppLists(tab); });
  // Other areas (the store) install through the app page's run, so there is one installation at a time.
  run = &controls->run();
  window.SetApkInstaller(run);
  auto link = [&window, tab](const char* name, const char* caption, int left, std::function<void()> go) {
    auto* button = shell::PlaceButton(tab, name, U(caption), QRect(left, 352, 140, 36));
    QObject::connect(button, &QPushButton::clicked, &window, std::move(go));
  };
  link("超级按钮_应用管理按钮1", "应用列表", 24, [&window] { window.SelectToolsTab(kAppListTab); });
  link("超级按钮_后台管理按钮", "后台管理", 176, [&window] { window.SelectToolsTab(kProcessTab); });
  link("超级按钮EX17", "澄岚应用商店", 328, [&window] { window.OpenPage(shell::kStoreHomePage); });
}

// The package box of the app page shows the package's information; the app page comes into view.
void ShowPackage(shell::MainWindow& window, const std::string& package) {
  window.Control<QLineEdit>("编辑框_应用_包名")->setText(QString::fromStdString(package));
  window.SelectToolsTab(kAppTab);
  window.Control<QListWidget>("工具选择")->setCurrentRow(kAppTab);
}

}  // namespace

void RegisterAppsArea(shell::MainWindow& window, const shell::AreaContext& context,
                      shell::AreaRegistry& registry) {
  auto run = std::make_shared<QPointer<InstallRun>>();
  registry.AddToolsTab(
      {kAppTab, "应用", [&window, &context, run](QWidget* tab) { BuildAppTab(window, context, tab, *run); }});
  // The app-list and process tabs share the guard and the way to the app page.
  auto list_services = [&window, &context] {
    AppListsServices services;
    services.globals = context.globals;
    services.ui = context.ui;
    services.runner = context.runner;
    services.require_device = [&window] { return window.RequireDevice(); };
    services.show_package = [&window](const std::string& package) { ShowPackage(window, package); };
    return services;
  };
  registry.AddToolsTab({kAppListTab, "应用列表",
                        [list_services](QWidget* tab) { new AppListsPage(tab, list_services(), tab); }});
  registry.AddToolsTab({kProcessTab, "后台管理",
                        [list_services](QWidget* tab) { new ProcessPage(tab, list_services(), tab); }});
  // The settings page's tools tab (built by the settings area) gets the association button.
  registry.OnCreated([&window, &context](bool) {
    auto* tabs = window.Control<QStackedWidget>("选择夹_设置");
    if (tabs == nullptr || tabs->widget(2) == nullptr || window.Control<QWidget>("按钮EX8") != nullptr)
      return;
    new AssociationButton(tabs->widget(2), 144, *context.globals, *context.ui, *context.runner);
  });
  // A watch must not be left without its package installer when the program closes mid-installation.
  registry.OnClosing([run] {
    if (*run) (*run)->EndForClose(kInstallerBackAtClose);
  });
  // A file dropped anywhere goes to the install box of the app page.
  registry.SetDropHandler([&window](const QString& path) {
    window.Control<QLineEdit>("编辑框_应用_安装")->setText(path);
    window.SelectPage(shell::kToolsPage);
    window.SelectToolsTab(kAppTab);
    window.Control<QListWidget>("工具选择")->setCurrentRow(kAppTab);
    window.ShowBackButton();
  });
}

}  // namespace bw::apps::ui
