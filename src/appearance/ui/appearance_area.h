// The appearance area: the theme at start, the theme controls on the settings page and the home icons.
#pragma once

#include "shell/area.h"

namespace bw::appearance::ui {

void RegisterAppearanceArea(shell::Frame& frame, const shell::AreaContext& context,
                            shell::AreaRegistry& registry);

}  // namespace bw::appearance::ui
