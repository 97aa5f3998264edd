// The program's start with a file argument: the quick-install window in the user's theme, answering the
// system's requests to end with its own close sequence.
#pragma once

#include "apps/ui/quick_install_window.h"
#include "core/command_runner.h"
#include "core/globals.h"
#include "core/user_interaction.h"

namespace bw::app {

// Shows the quick-install window for globals.CommandLineArgs[0] and waits until it ends; returns how.
apps::ui::QuickInstallEnd RunQuickInstall(core::Globals& globals, core::UserInteraction& ui,
                                          core::CommandRunner& runner);

}  // namespace bw::app
