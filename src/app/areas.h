// Every feature area of the main window, in the order the window registers them.
#pragma once

#include <vector>

#include "shell/area.h"

namespace bw::app {

std::vector<shell::AreaRegistration> AllAreas();

}  // namespace bw::app
