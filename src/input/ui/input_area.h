// The device input area: the screen tab (density, resolution and the touch group with the screenshot
// preview) and the keys tab (key list, direction pad, text input) of the tools page.
#pragma once

#include "shell/area.h"

namespace bw::input::ui {

void RegisterInputArea(shell::Frame& frame, const shell::AreaContext& context, shell::AreaRegistry& registry);

}  // namespace bw::input::ui
