// Making the program the user's handler for APK files on a freedesktop desktop: a desktop entry, a MIME
// type for "*.apk.1", the default-application lines for both types, and the refreshed databases. Everything
// goes below the user's own XDG folders; nothing system-wide is touched.
#pragma once

#include <string>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"

namespace bw::apps {

inline constexpr const char* kApkMimeType = "application/vnd.android.package-archive";
inline constexpr const char* kApkOneMimeType = "application/x-bridgewick-apk1";
inline constexpr const char* kDesktopEntryName = "bridgewick.desktop";
inline constexpr const char* kMimePackageName = "bridgewick-apk1.xml";

// Where the files go: XDG_DATA_HOME and XDG_CONFIG_HOME, or their defaults below HOME.
struct XdgFolders {
  std::string data_home;
  std::string config_home;
};
// The user's data and settings folders; empty texts when no home folder is known.
XdgFolders XdgFoldersFromEnvironment();

// The desktop entry for program (a path; quoted for the Exec key as the desktop-entry format asks), opening
// one file per start (%f). icon_path may be empty.
std::string DesktopEntryText(const std::string& program, const std::string& icon_path);
// The shared-mime-info package that gives "*.apk.1" files their own type (a kind of APK).
std::string MimePackageText();
// mimeapps.list with the program as the default for both types: other lines and sections are kept.
std::string MimeAppsWithDefaults(const std::string& existing);

struct AssociationReport {
  bool ok = false;                    // every write and refresh succeeded
  std::vector<std::string> failures;  // one line for each step that did not
};

// Writes the three files (atomically) and refreshes the MIME database (update-mime-database) and, when the
// tool is installed, the desktop database. icon_path may be empty (no icon).
AssociationReport AssociateApkFiles(core::CommandRunner& runner, const XdgFolders& folders,
                                    const std::string& program, const std::string& icon_path,
                                    const core::RunControl& control);

}  // namespace bw::apps
