#include "toolkit/ui/toolkit_area.h"

#include <QPushButton>

#include "core/endpoints.h"
#include "shell/main_window.h"
#include "toolkit/ui/toolkit_download.h"

namespace bw::toolkit::ui {

shell::AreaRegistration RegisterToolkitAreaWith(std::string site) {
  return [site](shell::MainWindow& window, const shell::AreaContext& context, shell::AreaRegistry& registry) {
    auto* download = new ToolkitDownload(&window, context, site);
    registry.OnCreated([download, &window](bool start_threads) {
      // The settings page hosts the button; this area answers it.
      if (auto* repair = window.Control<QPushButton>("按钮EX12")) {
        QObject::connect(repair, &QPushButton::clicked, download, &ToolkitDownload::RepairToolkit);
      }
      if (start_threads) download->EnsureToolkit();
    });
    registry.OnClosing([download] { download->Stop(); });
  };
}

void RegisterToolkitArea(shell::MainWindow& window, const shell::AreaContext& context,
                         shell::AreaRegistry& registry) {
  RegisterToolkitAreaWith(std::string(core::SiteBaseUrl))(window, context, registry);
}

}  // namespace bw::toolkit::ui
