// The device area: the devices page, the wireless page's frame, the information tab's device combo, the
// device list controller behind them, the device guard, and the adb server the program runs in the
// foreground while it lives.
#pragma once

#include "shell/area.h"

namespace bw::device::ui {

void RegisterDeviceArea(shell::Frame& frame, const shell::AreaContext& context,
                        shell::AreaRegistry& registry);

}  // namespace bw::device::ui
