#include "fastboot/ui/fastboot_area.h"

namespace bw::fastboot::ui {

void RegisterFastbootArea(shell::MainWindow&, const shell::AreaContext&, shell::AreaRegistry& registry) {
  registry.AddToolsTab({shell::kFastbootToolsTab, "Fastboot", {}});
}

}  // namespace bw::fastboot::ui
