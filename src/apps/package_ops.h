// Judging what the package manager, the activity manager and adb answered to the app page's package
// operations, and reading the foreground app from the window manager's dump. Pure functions of captured text
// (any of \n, \r\n, \r\r\n line ends).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace bw::apps {

// True when the output carries a sign that the request failed: adb's "error:", pm's and am's "Error",
// "Exception", "Failure", "Failed", "Unknown package", or a shell's "not found". The values in
// own_names (the package, the activity) are blanked out first, so a name such as com.x.ErrorReporter is not
// taken for a failure.
bool OutputShowsFailure(std::string_view output, std::initializer_list<std::string_view> own_names);

// The uninstall was refused by the package manager ("Failure" anywhere in adb's answer).
bool UninstallRefused(std::string_view output);

// A freeze worked when either command reports the new state ("Package … new state: disabled" or
// "… disabled-user"); newer systems refuse "pm disable" for ordinary apps but accept "pm disable-user".
bool FreezeSucceeded(std::string_view disable_output, std::string_view disable_user_output);

struct ForegroundApp {
  std::string package;   // empty for a window that belongs to no package (the status bar)
  std::string activity;  // as the window manager names it: ".Main" or "com.x.Main"
  bool operator==(const ForegroundApp&) const = default;
};

// The focused window of a "dumpsys window" output: of the lines naming mCurrentFocus, the record between the
// first "u0 " and the next "}", split at the slashes. A dump without such a record gives two empty texts.
ForegroundApp ParseForegroundApp(std::string_view window_dump);

// Whether "pm path" named a file for the package (a line beginning with "package:"). The package manager
// answers a package that is not installed with nothing (or only an exit status).
bool PackageListed(std::string_view pm_path_output);

}  // namespace bw::apps
