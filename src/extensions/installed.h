// Installed extensions on disk: listing, installing from a .7z (checked before unpacking), deleting, the
// cache, and how one is run in the desktop's terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_runner.h"
#include "core/run_control.h"
#include "core/terminal.h"
#include "net/share_link.h"
#include "net/web_client.h"
#include "toolkit/archive.h"

namespace bw::extensions {

// The script an extension folder holds and that running it starts (run.sh on POSIX).
std::string RunScriptName();

struct InstalledExtension {
  std::string folder;        // the folder's name, the extension's identity
  std::string path;          // its full path
  std::string display_name;  // the folder name with "_" shown as spaces
  std::string icon_path;     // Data/Addon/ICON/<folder>.ico when that file exists, else empty
};

// The sub-folders of Data/Addon/Installed sorted by byte order (case-sensitive); empty when there is none.
std::vector<InstalledExtension> ListInstalledExtensions(const std::string& run_dir);

// The extension folders an archive's listing adds (entries under Data/Addon/Installed/<folder>, "\" read as
// "/"), sorted, each once.
std::vector<std::string> ExtensionFoldersIn(const std::vector<toolkit::ArchiveEntry>& entries);

struct InstallResult {
  bool ok = false;
  std::vector<std::string> folders;  // the extension folders the archive holds
  std::string error;                 // in plain words, why nothing was installed
  toolkit::ArchiveResult archive;
};

// Free bytes on the file system that holds folder; nullopt when they cannot be read.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& folder)>;
std::optional<std::uint64_t> FreeBytesOn(const std::string& folder);

// What an install may write: an archive whose listing expands past max_expanded_bytes, or past what
// free_bytes says Data/Addon's file system holds, is refused before anything is unpacked.
inline constexpr std::uint64_t kMaxExtensionBytes = std::uint64_t{2} << 30;
struct InstallLimits {
  std::uint64_t max_expanded_bytes = kMaxExtensionBytes;
  FreeSpaceProbe free_bytes = FreeBytesOn;
};

// Unpacks a local archive into a staging folder in Data/Addon, then moves what it holds into the run
// directory, keeping existing files; a failed or cancelled unpack leaves nothing behind. Refused without
// unpacking when an entry would land outside the run directory, the archive holds no extension folder, or
// it expands past the limits.
InstallResult InstallArchive(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& run_dir, const std::string& archive,
                             const core::RunControl& control, const InstallLimits& limits = {});

// True when the link is a share link of the cloud drive (its host is the drive's), so it needs resolving.
bool IsShareLink(std::string_view link, const net::CloudDriveSettings& drive);

// The store install: resolves a share link (a direct link is used as it is), downloads the archive into
// Data/Addon/Cache, installs it as InstallArchive does, then deletes the cache folder.
InstallResult InstallFromStore(net::WebClient& web, core::CommandRunner& runner, const std::string& tool_dir,
                               const std::string& run_dir, const std::string& package_url,
                               const net::CloudDriveSettings& drive, const core::RunControl& control,
                               const InstallLimits& limits = {});

// Deletes a folder with its content; false when it is still there afterwards.
bool DeleteFolder(const std::string& path);
// Deletes Data/Addon/Cache, Data/Addon/Notice and staging folders a killed install left in Data/Addon.
void ClearExtensionCache(const std::string& run_dir);

// How an extension is started: its script in the desktop's terminal emulator, in the run directory, with
// the tool folder first on PATH.
using ExtensionLaunch = core::TerminalLaunch;
using core::IsExecutable;
// nullopt when no terminal emulator is found on PATH (x-terminal-emulator, gnome-terminal, konsole,
// xfce4-terminal, xterm).
std::optional<ExtensionLaunch> ExtensionLaunchFor(const std::string& extension_path,
                                                  const std::string& run_dir, const std::string& tool_dir,
                                                  std::string_view path_value,
                                                  const IsExecutable& is_executable);

}  // namespace bw::extensions
