// The fastboot area: the fastboot tab of the tools page.
#pragma once

#include "shell/area.h"

namespace bw::fastboot::ui {

void RegisterFastbootArea(shell::Frame& frame, const shell::AreaContext& context,
                          shell::AreaRegistry& registry);

}  // namespace bw::fastboot::ui
