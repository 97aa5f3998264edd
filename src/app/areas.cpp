#include "app/areas.h"

#include "appearance/ui/appearance_area.h"
#include "apps/ui/apps_area.h"
#include "device/ui/device_area.h"
#include "extensions/ui/extensions_area.h"
#include "fastboot/ui/fastboot_area.h"
#include "input/ui/input_area.h"
#include "settings/ui/settings_area.h"
#include "store/ui/store_area.h"
#include "system/ui/system_area.h"
#include "toolkit/ui/toolkit_area.h"
#include "update/ui/update_area.h"

namespace bw::app {

std::vector<shell::AreaRegistration> AllAreas(const AreaServers& servers) {
  // Settings first: the other areas' start-up hooks read what the settings file set. Then the update area,
  // whose risk notice may end the program before any device work, and the tool package the devices need.
  // One area a line, so adding one is a one-line change.
  // clang-format off
  return {
      settings::ui::RegisterSettingsArea,
      appearance::ui::RegisterAppearanceArea,
      update::ui::RegisterUpdateAreaWith(servers.update),
      servers.toolkit_site.empty() ? shell::AreaRegistration(toolkit::ui::RegisterToolkitArea)
                                   : toolkit::ui::RegisterToolkitAreaWith(servers.toolkit_site),
      device::ui::RegisterDeviceArea,
      apps::ui::RegisterAppsArea,
      input::ui::RegisterInputArea,
      system::ui::RegisterSystemArea,
      fastboot::ui::RegisterFastbootArea,
      extensions::ui::RegisterExtensionsArea,
      store::ui::RegisterStoreArea,
  };
  // clang-format on
}

}  // namespace bw::app
