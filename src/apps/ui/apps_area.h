// The apps area: the app page of the tools page (install box, package information, package operations)
// with its links to the app list, the process page and the store, and the handler of dropped files.
#pragma once

#include "shell/area.h"

namespace bw::apps::ui {

void RegisterAppsArea(shell::Frame& frame, const shell::AreaContext& context, shell::AreaRegistry& registry);

}  // namespace bw::apps::ui
