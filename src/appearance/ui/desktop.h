// What the desktop offers the look: its colour-scheme preference and a blur behind translucent windows.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace bw::appearance::ui {

// The freedesktop appearance setting "color-scheme" from the settings portal on the session bus (1 prefer
// dark, 2 prefer light, 0 none); nullopt when no portal answers within half a second.
std::optional<unsigned> ReadPortalColourScheme();
// The portal's preference where it states one, else the lightness of the application palette's window
// colour.
bool IsSystemDark();

// Asks the desktop to blur what lies behind the window and makes the window translucent, before it is
// shown. blur.ini (RunDir/blur.ini, else the user's application-data folder's Frostline/blur.ini) decides
// first: "no" → 0; "7" or "10" → the request is made and 1 returned whatever it gives. Otherwise: 12 when the
// desktop offers a blur (an X11 compositor running KWin's blur effect), else 0 and the window is untouched.
int BlurWindow(QWidget* window, const std::string& run_dir);

}  // namespace bw::appearance::ui
