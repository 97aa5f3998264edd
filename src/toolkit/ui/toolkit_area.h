// The tool-package bootstrap on screen: the start-up download when the tool folder has no adb, and the
// settings button 按钮EX12 ("修复ADB组件").
#pragma once

#include <string>

#include "shell/area.h"

namespace bw::toolkit::ui {

// The area with the build's site.
void RegisterToolkitArea(shell::Frame& frame, const shell::AreaContext& context,
                         shell::AreaRegistry& registry);

// The area reading toolkit.json from another site (tests point it at a loopback server).
shell::AreaRegistration RegisterToolkitAreaWith(std::string site);

}  // namespace bw::toolkit::ui
