#include "fastboot/ui/fastboot_area.h"

#include "fastboot/ui/fastboot_tools.h"

namespace bw::fastboot::ui {

void RegisterFastbootArea(shell::MainWindow& window, const shell::AreaContext& context,
                          shell::AreaRegistry& registry) {
  auto* tools = new FastbootTools(window, context);
  registry.AddToolsTab(
      {shell::kFastbootToolsTab, "Fastboot", [tools](QWidget* tab) { tools->BuildTab(tab); }});
  registry.OnClosing([tools] { tools->Stop(); });
}

}  // namespace bw::fastboot::ui
