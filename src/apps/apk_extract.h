// Saving an installed package's APK on this computer without replacing or losing anything already there:
// adb pulls into a hidden temporary file in the chosen folder, which then takes the first free name.
#pragma once

#include <string>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

// The n-th name tried for a package's APK: "com.x.apk" for 1, then "com.x (2).apk", "com.x (3).apk", ….
std::string SavedApkName(const std::string& package, int n);

struct ExtractResult {
  enum class Outcome {
    kSaved,       // saved_path holds the APK
    kPullFailed,  // adb could not pull it; log says why
    kNotSaved,    // pulled, but no free name could be taken in the folder
  };
  Outcome outcome = Outcome::kPullFailed;
  std::string saved_path;  // UTF-8, for kSaved
  std::string log;         // adb's answer (and why the run stopped) for kPullFailed
};

// Pulls device_path from the device serial into folder (UTF-8, absolute) as "<package>.apk", or the first
// free numbered name. Nothing in folder is replaced; the temporary file is gone afterwards whatever
// happened. package must already be a checked package name. The pull runs under control.
ExtractResult PullApkInto(core::CommandRunner& runner, const core::RunControl& control,
                          const std::string& tool_dir, const std::string& serial,
                          const std::string& device_path, const std::string& folder,
                          const std::string& package);

}  // namespace bw::apps
