// aria2c's readout on the progress window, for every page that downloads through the toolkit.
#pragma once

#include "shell/progress_run.h"
#include "toolkit/download.h"

namespace bw::toolkit::ui {

// The download's progress callback (called on the worker) that shows the bar, the percentage and the bytes so
// far (with the speed when aria2c gave one) on the run's window.
DownloadProgressCallback DownloadProgressTo(const shell::ProgressFeed& feed);

}  // namespace bw::toolkit::ui
