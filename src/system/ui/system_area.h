// The system tools area: the system and advanced tabs of the tools page.
#pragma once

#include "shell/area.h"

namespace bw::system::ui {

void RegisterSystemArea(shell::Frame& frame, const shell::AreaContext& context,
                        shell::AreaRegistry& registry);

}  // namespace bw::system::ui
