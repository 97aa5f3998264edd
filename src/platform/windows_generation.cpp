/*
 * Maps a 1-based index to a fixed special-folder name, and a version triple (major, minor, build)
 * to a small generation number.
 */
#include <array>

#include "platform/system.h"

namespace bw::platform {

namespace {

constexpr std::array<std::string_view, kSpecialFolderCount> kSpecialFolderNames = {
    "AppData",
    "Cache",
    "CD Burning",
    "Cookies",
    "Desktop",
    "Favorites",
    "Fonts",
    "History",
    "Local AppData",
    "Local Settings",
    "My Music",
    "My Pictures",
    "My Video",
    "NetHood",
    "Personal",
    "PrintHood",
    "Programs",
    "Recent",
    "SendTo",
    "Start Menu",
    "Startup",
    "Templates",
    "Common Administrative Tools",
    "Common AppData",
    "Common Desktop",
    "Common Documents",
    "Common Favorites",
    "Common Programs",
    "Common Start Menu",
    "Common Startup",
    "Common Templates",
    "CommonMusic",
    "CommonPictures",
    "CommonVideo",
    "Temp",
    "WinDir",
    "System32",
    "USERPROFILE",
    "ALLUSERSPROFILE",
    "ProgramFiles",
    "CommonProgramFiles",
    "SystemDrive",
    "程序运行目录"};

}  // namespace

// Index 1 gives the first name, "AppData"; 0, negatives and anything past kSpecialFolderCount give
// an empty view.
std::string_view SpecialFolderName(int index) {
  if (index < 1 || index > kSpecialFolderCount) return {};
  return kSpecialFolderNames[static_cast<size_t>(index - 1)];
}

int WindowsGenerationFor(int major, int minor, int build) {
  // Worked cases: 5.1 gives 2, 6.2 gives 6, and 6.4 or any major above 6 gives 8 below build 22000
  // and 9 from it on; an unlisted minor, such as 5.3, falls through to 0.
  if (major <= 4) return 0;
  if (major == 5) return minor >= 0 && minor <= 2 ? 1 + minor : 0;
  if (major == 6 && minor >= 0 && minor <= 3) return 4 + minor;
  if ((major == 6 && minor == 4) || major > 6) return build < 22000 ? 8 : 9;
  return 0;
}

}  // namespace bw::platform
