// aria2c's readout on a progress window, for every page that downloads through the toolkit.
#pragma once

#include "shell/progress_window.h"
#include "toolkit/aria2_output.h"

namespace bw::toolkit::ui {

// Shows the bar, the percentage and the bytes so far (with the speed when aria2c gave one). Does nothing for
// a window that is gone.
void ShowDownloadProgress(shell::ProgressWindow* window, const Aria2Progress& progress);

}  // namespace bw::toolkit::ui
