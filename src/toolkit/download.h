// Downloading one URL into a folder with aria2c from the tool folder, under a cancel token and a deadline,
// with the progress aria2c prints handed to the caller while it runs.
#pragma once

#include <functional>
#include <string>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "toolkit/aria2_output.h"

namespace bw::toolkit {

enum class DownloadEnd {
  kSaved,        // aria2c reported the row OK and the file is in the folder
  kFailed,       // aria2c ran and reported an error (ERR row, no summary, a path outside the folder, …)
  kRefused,      // not an http or https URL, or no folder: nothing was run
  kToolMissing,  // aria2c could not be started
  kCancelled,    // the cancel token was raised (or the program is closing); aria2c was ended
  kTimedOut,     // the deadline passed; aria2c was ended
};

struct DownloadResult {
  DownloadEnd end = DownloadEnd::kFailed;
  std::string saved_path;  // set for kSaved: the path aria2c reported, inside the folder
  std::string output;      // what aria2c printed (line ends as printed)
  std::string error;       // in the program's language (Chinese), why it did not save a file

  bool ok() const { return end == DownloadEnd::kSaved; }
};

// Called on the downloading thread for each progress readout aria2c prints.
using DownloadProgressCallback = std::function<void(const Aria2Progress&)>;

// Runs "aria2c URL -d FOLDER --summary-interval=1" through runner and reads the saved path from the result
// table's row. The folder must exist. A saved path that is not a plain file name directly inside the folder
// counts as a failure, so a name taken from the server cannot place the file elsewhere. progress may be
// empty.
DownloadResult DownloadToFolder(core::CommandRunner& runner, const std::string& tool_dir,
                                const std::string& url, const std::string& folder,
                                const core::RunControl& control, const DownloadProgressCallback& progress);

}  // namespace bw::toolkit
