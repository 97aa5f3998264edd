#include "fastboot/ui/fastboot_area.h"

#include "fastboot/ui/fastboot_tools.h"

namespace bw::fastboot::ui {

void RegisterFastbootArea(shell::Frame& frame, const shell::AreaContext& context,
                          shell::AreaRegistry& registry) {
  auto* tools = new FastbootTools(frame, context);
  // The tab shown alone while the current device is in fastboot mode.
  registry.AddToolsTab(
      {shell::kFastbootToolsTab, "Fastboot", [tools](QWidget* tab) { tools->BuildTab(tab); }, nullptr, true});
  registry.OnClosing([tools] { tools->Stop(); });
}

}  // namespace bw::fastboot::ui
