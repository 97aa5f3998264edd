// Every feature area of the main window, in the order the window registers them.
#pragma once

#include <string>
#include <vector>

#include "shell/area.h"
#include "update/update_check.h"

namespace bw::app {

// Where the areas that talk to the program's servers reach them; tests point them at a loopback server.
struct AreaServers {
  update::UpdateEndpoints update = update::BuildEndpoints();
  std::string toolkit_site;  // empty: the build's own
};

std::vector<shell::AreaRegistration> AllAreas(const AreaServers& servers = {});

}  // namespace bw::app
