// Running aapt's "dump badging": on a local APK with the aapt of the tool folder, or on an installed package
// with the copy of aapt the app lists put on the device.
#pragma once

#include <string>
#include <string_view>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

// What aapt printed for the APK at apk_path (UTF-8 path), line ends normalised to \n. Empty when aapt could
// not be started; what it printed until then when control cut the run short.
std::string DumpLocalBadging(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& apk_path, const core::RunControl& control = {});

// What the device's aapt printed for the installed package, line ends normalised. The package's path comes
// from "pm path"; for a package installed as several files the base file is read. A name that is not a valid
// Android package name, or an empty serial, runs nothing and gives an empty text; a package without a path
// gives pm's answer. Both calls run under control. *has_path, when given, says whether pm named a path.
std::string DumpInstalledBadging(core::CommandRunner& runner, const std::string& tool_dir,
                                 const std::string& serial, const std::string& package_name,
                                 const core::RunControl& control = {}, bool* has_path = nullptr);

// The information box's text for an installed package, from what DumpInstalledBadging gave. When the package
// has a path but the device gave no badging, the box names the package and says why: aapt's own reason when
// it ran but could not read the file, else that no aapt for the device's ABI runs there.
std::string InstalledInfoText(const std::string& package_name, std::string_view dump, bool has_path);

// The file to read from a "pm path" output: the "package:" path ending in "/base.apk", else the first one
// listed; empty when the output lists none.
std::string BaseApkPath(std::string_view pm_path_output);

}  // namespace bw::apps
