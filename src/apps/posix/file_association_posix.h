// The freedesktop way of making the program the user's handler for APK files: a desktop entry, a MIME type
// for "*.apk.1", the default-application lines for both types, and the refreshed databases. Everything goes
// below the user's own XDG folders; nothing system-wide is touched.
#pragma once

#include <string>

#include "apps/file_association.h"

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

// AssociateApkFiles below the given folders: writes the three files (atomically) and refreshes the MIME
// database (update-mime-database) and, when the tool is installed, the desktop database.
AssociationReport AssociateApkFilesIn(core::CommandRunner& runner, const XdgFolders& folders,
                                      const std::string& program, const std::string& icon_path,
                                      const core::RunControl& control);

}  // namespace bw::apps
