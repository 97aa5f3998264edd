/*
 * Adds the theme controller's settings rows to the registry and starts the controller at the look
 * stage once the window has been created.
 */
#include "appearance/ui/appearance_area.h"

#include "appearance/ui/theme_controller.h"
#include "shell/frame.h"

namespace bw::appearance::ui {

void RegisterAppearanceArea(shell::Frame& frame, const shell::AreaContext& context,
                            shell::AreaRegistry& registry) {
  auto* themes = new ThemeController(frame, context);
  themes->AddSettingsRows(registry);
  registry.OnCreated(shell::StartStage::kLook, [themes](bool) { themes->Start(); });
}

}  // namespace bw::appearance::ui
