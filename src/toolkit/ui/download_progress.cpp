/*
 * Turns each aria2c readout into the bar value and the byte text of a progress feed.
 */
#include "toolkit/ui/download_progress.h"

namespace bw::toolkit::ui {

DownloadProgressCallback DownloadProgressTo(const shell::ProgressFeed& feed) {
  return [feed](const Aria2Progress& progress) {
    std::string bytes = progress.completed;
    if (!progress.total.empty()) bytes += "/" + progress.total;
    // The readout 400KiB of 1.0MiB at 197KiB gives "400KiB/1.0MiB  197KiB/s"; a percent of -1 is
    // passed on unchanged.
    if (!progress.speed.empty()) bytes += "  " + progress.speed + "/s";
    feed.SetProgress(progress.percent, bytes);
  };
}

}  // namespace bw::toolkit::ui
