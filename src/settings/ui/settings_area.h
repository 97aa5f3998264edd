// The settings area: the settings page, and reading the settings file when the window is created.
#pragma once

#include "shell/area.h"

namespace bw::settings::ui {

void RegisterSettingsArea(shell::Frame& frame, const shell::AreaContext& context,
                          shell::AreaRegistry& registry);

}  // namespace bw::settings::ui
