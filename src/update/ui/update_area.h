// The update area: the about page, the update page with the update check and the online update, the risk
// notice and the daily quote.
#pragma once

#include "shell/area.h"
#include "update/update_check.h"

namespace bw::update::ui {

// The area with the build's endpoints.
void RegisterUpdateArea(shell::Frame& frame, const shell::AreaContext& context,
                        shell::AreaRegistry& registry);

// The area talking to other servers (tests point it at a loopback server).
shell::AreaRegistration RegisterUpdateAreaWith(UpdateEndpoints endpoints);

}  // namespace bw::update::ui
