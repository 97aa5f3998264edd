#include "apps/ui/apps_area.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <memory>

#include "apps/ui/app_lists_page.h"
#include "apps/ui/app_page.h"
#include "apps/ui/association_button.h"
#include "apps/ui/install_controls.h"
#include "apps/ui/install_run.h"
#include "apps/ui/process_page.h"
#include "shell/frame.h"
#include "shell/main_window_widgets.h"

namespace bw::apps::ui {
namespace {

constexpr int kAppTab = 1;
constexpr int kAppListTab = 7;
constexpr int kProcessTab = 9;
// How long the close waits for a cut-short watch installation to give the package installer back.
constexpr std::chrono::seconds kInstallerBackAtClose{5};

QString U(const char* text) { return QString::fromUtf8(text); }

// What the rest of the area reaches of the app tab once it is built.
struct AppTab {
  QPointer<AppPage> page;
  QPointer<InstallRun> run;
  QPointer<AppListsPage> lists;
};

void BuildAppTab(shell::Frame& frame, const shell::AreaContext& context, QWidget* tab, AppTab& built) {
  AppPageServices services;
  services.globals = context.globals;
  services.ui = context.ui;
  services.runner = context.runner;
  services.require_device = [&frame] { return frame.RequireDevice(); };
  built.page = new AppPage(tab, std::move(services), tab);
  InstallControlsServices install;
  install.globals = context.globals;
  install.ui = context.ui;
  install.runner = context.runner;
  install.require_device = [&frame] { return frame.RequireDevice(); };
  auto* controls = new InstallControls(tab, built.page->install_box(), std::move(install), tab);
  QObject::connect(controls, &InstallControls::AppListsReloadRequested, tab, [&built] {
    if (built.lists) built.lists->LoadAppLists();
  });
  // The information tab tells when the device is a watch.
  QObject::connect(&frame.device_facts(), &shell::DeviceFacts::watchModeChanged, controls,
                   &InstallControls::ShowWatchMode);
  // Other areas (the store) install through the app page's run, so there is one installation at a time.
  built.run = &controls->run();
  frame.SetApkInstaller(built.run);
  auto link = [&frame, tab](const char* name, const char* caption, int left, std::function<void()> go) {
    auto* button = shell::PlaceButton(tab, name, U(caption), QRect(left, 352, 140, 36));
    QObject::connect(button, &QPushButton::clicked, tab, std::move(go));
  };
  link("超级按钮_应用管理按钮1", "应用列表", 24, [&frame] { frame.ShowToolsTab(kAppListTab); });
  link("超级按钮_后台管理按钮", "后台管理", 176, [&frame] { frame.ShowToolsTab(kProcessTab); });
  link("超级按钮EX17", "澄岚应用商店", 328, [&frame] { frame.OpenPage(shell::kStoreHomePage); });
}

}  // namespace

void RegisterAppsArea(shell::Frame& frame, const shell::AreaContext& context, shell::AreaRegistry& registry) {
  auto app_tab = std::make_shared<AppTab>();
  registry.AddToolsTab(
      {kAppTab, "应用",
       [&frame, &context, app_tab](QWidget* tab) { BuildAppTab(frame, context, tab, *app_tab); }, "应用"});
  // The app-list and process tabs share the guard and the way to the app page.
  auto list_services = [&frame, &context, app_tab] {
    AppListsServices services;
    services.globals = context.globals;
    services.ui = context.ui;
    services.runner = context.runner;
    services.require_device = [&frame] { return frame.RequireDevice(); };
    // The package box of the app page shows the package's information; the app page comes into view.
    services.show_package = [&frame, app_tab](const std::string& package) {
      if (app_tab->page) app_tab->page->ShowPackage(package);
      frame.ShowToolsTab(kAppTab);
    };
    return services;
  };
  // Both are reached from the app tab, whose entry stays highlighted while they show.
  registry.AddToolsTab({kAppListTab, "应用列表",
                        [&frame, list_services, app_tab](QWidget* tab) {
                          app_tab->lists = new AppListsPage(tab, list_services(), tab);
                          QObject::connect(&frame.device_facts(), &shell::DeviceFacts::deviceUnreadable,
                                           app_tab->lists, &AppListsPage::ClearAppLists);
                        },
                        nullptr, false, kAppTab});
  registry.AddToolsTab({kProcessTab, "后台管理",
                        [list_services](QWidget* tab) { new ProcessPage(tab, list_services(), tab); },
                        nullptr, false, kAppTab});
  // The .apk association, on the tools section of the settings page.
  registry.AddSettingsRow({shell::SettingsSection::kTools, 1, 44, [&context](QWidget* section, int top) {
                             new AssociationButton(section, top, *context.globals, *context.ui,
                                                   *context.runner);
                           }});
  // A watch must not be left without its package installer when the program closes mid-installation.
  registry.OnClosing([app_tab] {
    if (app_tab->run) app_tab->run->EndForClose(kInstallerBackAtClose);
  });
  // A file dropped anywhere goes to the install box of the app page.
  registry.SetDropHandler([&frame, app_tab](const QString& path) {
    if (app_tab->page) app_tab->page->SetInstallPath(path);
    frame.SelectPage(shell::kToolsPage);
    frame.ShowToolsTab(kAppTab);
    frame.ShowBackButton();
  });
}

}  // namespace bw::apps::ui
