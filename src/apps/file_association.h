// Making the program the user's handler for APK files, the way the desktop it runs on keeps such choices.
// One body per system (src/apps/<system>/file_association_<system>.cpp); nothing system-wide is touched.
#pragma once

#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

struct AssociationReport {
  bool ok = false;                    // every write and refresh succeeded
  std::vector<std::string> failures;  // one line for each step that did not
  // The installed package's own entry already opened APK files with this program: it was made the default
  // instead of a second entry being written.
  bool package_entry = false;
};

// Makes executable (the running program's real path; with icon_path, which may be empty) the current user's
// handler for .apk and .apk.1 files.
AssociationReport AssociateApkFiles(core::CommandRunner& runner, const std::string& executable,
                                    const std::string& icon_path, const core::RunControl& control);

}  // namespace bw::apps
