// The freedesktop way of making the program the user's handler for APK files: a desktop entry, a MIME type
// for "*.apk.1", the default-application lines for both types, and the refreshed databases. Everything goes
// below the user's own XDG folders; nothing system-wide is touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/file_association.h"

namespace bw::apps {

inline constexpr const char* kApkMimeType = "application/vnd.android.package-archive";
inline constexpr const char* kApkOneMimeType = "application/x-bridgewick-apk1";
inline constexpr const char* kDesktopEntryName = "bridgewick.desktop";
inline constexpr const char* kMimePackageName = "bridgewick-apk1.xml";
// The entry the Debian package installs into <prefix>/share/applications.
inline constexpr const char* kPackageEntryName = "io.github.bridgewick.Bridgewick.desktop";

// Where the files go: XDG_DATA_HOME and XDG_CONFIG_HOME, or their defaults below HOME; and where installed
// programs keep their entries (XDG_DATA_DIRS, or /usr/local/share and /usr/share).
struct XdgFolders {
  std::string data_home;
  std::string config_home;
  std::vector<std::string> data_dirs;
};
// The user's data and settings folders (empty texts when no home folder is known) and the system's.
XdgFolders XdgFoldersFromEnvironment();

// What an Exec key should start for executable: its bare file name when PATH finds this very file under that
// name (the package's program), else the path itself, which works from any folder.
std::string LaunchCommand(const std::string& executable);

// The two keys of a desktop entry's [Desktop Entry] group that decide what opens APK files: the Exec key's
// program (quotes and escapes undone) and the MimeType key's types. Missing keys stay empty.
struct DesktopEntryKeys {
  std::string program;
  std::vector<std::string> mime_types;
};
DesktopEntryKeys ReadDesktopEntryKeys(std::string_view text);

// The path of the package's entry (kPackageEntryName, the first found below data_home then data_dirs, as the
// desktop reads them) when it lists the APK type and its Exec program is executable itself; else empty.
std::string PackageEntryFor(const XdgFolders& folders, const std::string& executable);

// The desktop entry for program (a path or a command on PATH; quoted for the Exec key as the desktop-entry
// format asks), opening one file per start (%f). icon_path may be empty.
std::string DesktopEntryText(const std::string& program, const std::string& icon_path);
// The shared-mime-info package that gives "*.apk.1" files their own type (a kind of APK).
std::string MimePackageText();
// mimeapps.list with entry_name as the default for both types: other lines and sections are kept.
std::string MimeAppsWithDefaults(const std::string& existing, const std::string& entry_name);

// AssociateApkFiles below the given folders. When the package's entry already opens APK files with
// executable, it becomes the default; otherwise our own entry is written, starting LaunchCommand(executable).
// Files are written atomically, then the MIME database (update-mime-database) and, when the tool is
// installed, the desktop database are refreshed.
AssociationReport AssociateApkFilesIn(core::CommandRunner& runner, const XdgFolders& folders,
                                      const std::string& executable, const std::string& icon_path,
                                      const core::RunControl& control);

}  // namespace bw::apps
