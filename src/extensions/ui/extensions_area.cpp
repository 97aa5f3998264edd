/*
 * Registers the extension screens with the shell, with one ExtensionPages object serving the tools
 * tab, the settings row, the store page and the details page. The registry's creation and closing
 * hooks load the installed list and stop running jobs.
 */
#include "extensions/ui/extensions_area.h"

#include <QWidget>

#include "extensions/ui/extension_pages.h"
#include "shell/frame.h"

namespace bw::extensions::ui {

void RegisterExtensionsArea(shell::Frame& frame, const shell::AreaContext&, shell::AreaRegistry& registry) {
  // Owned by the window, so it lives as long as the pages it fills.
  auto* pages = new ExtensionPages(frame);
  pages->setParent(frame.widget());
  registry.AddToolsTab({6, "插件", [pages](QWidget* tab) { pages->BuildToolsTab(tab); }, "插件"});
  pages->AddSettingsRows(registry);

  shell::PageSpec catalogue;
  catalogue.id = shell::kExtensionStorePage;
  catalogue.back_target = shell::kToolsPage;
  // Opening the page slides the store in and fetches the catalogue.
  catalogue.slide_in = [pages] { pages->OpenExtensionStore(); };
  catalogue.build = [pages](QWidget* page) { pages->BuildCatalogue(page); };
  registry.AddPage(std::move(catalogue));

  shell::PageSpec details;
  details.id = shell::kExtensionDetailsPage;
  // Back from the details returns to the store, and back from the store returns to the tools page.
  details.back_target = shell::kExtensionStorePage;
  details.build = [pages](QWidget* page) { pages->BuildDetails(page); };
  registry.AddPage(std::move(details));

  // The installed grid is filled once the window exists.
  registry.OnCreated([pages](bool) { pages->LoadInstalledExtensions(); });
  registry.OnClosing([pages] { pages->Stop(); });
}

}  // namespace bw::extensions::ui
