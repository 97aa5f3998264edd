// The app store area: the store's home, details, all-apps and categories pages.
#pragma once

#include "shell/area.h"

namespace bw::store::ui {

void RegisterStoreArea(shell::Frame& frame, const shell::AreaContext& context, shell::AreaRegistry& registry);

}  // namespace bw::store::ui
