#include "appearance/ui/appearance_area.h"

#include "appearance/ui/theme_controller.h"
#include "shell/main_window.h"

namespace bw::appearance::ui {

void RegisterAppearanceArea(shell::MainWindow& window, const shell::AreaContext& context,
                            shell::AreaRegistry& registry) {
  auto* themes = new ThemeController(window, context);
  // After the settings area's hook: the blur switch and ThemeName are set by then.
  registry.OnCreated([themes](bool) { themes->Start(); });
}

}  // namespace bw::appearance::ui
