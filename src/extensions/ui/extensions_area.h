// The extensions area: the extension store and details pages, and the extensions tab of the tools page.
#pragma once

#include "shell/area.h"

namespace bw::extensions::ui {

void RegisterExtensionsArea(shell::Frame& frame, const shell::AreaContext& context,
                            shell::AreaRegistry& registry);

}  // namespace bw::extensions::ui
