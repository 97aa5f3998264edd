// The device input area: the screen and keys tabs of the tools page.
#pragma once

#include "shell/area.h"

namespace bw::input::ui {

void RegisterInputArea(shell::MainWindow& window, const shell::AreaContext& context, shell::AreaRegistry& registry);

}  // namespace bw::input::ui
