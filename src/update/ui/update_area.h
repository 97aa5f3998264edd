// The update area: the about page with the program's and tools' versions, and the update page's frame.
#pragma once

#include "shell/area.h"

namespace bw::update::ui {

void RegisterUpdateArea(shell::MainWindow& window, const shell::AreaContext& context,
                        shell::AreaRegistry& registry);

}  // namespace bw::update::ui
