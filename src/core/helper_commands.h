// Command lines of the helper tools in the tool folder: scrcpy (screen mirroring), aria2c (downloads) and 7z
// (archives). Each builder only makes data, one argument per value, so spaces or quotes in a path, URL or
// serial reach the tool unchanged. The version probes ("scrcpy -v", "aria2c -v", "7z") are run by
// ProbeVersions (tool_versions.h).
//
// A builder given an empty serial, URL, folder or archive returns an empty Command (no program, no
// arguments): the runner then reports that it cannot start it. An empty serial must never reach scrcpy,
// which, like adb, reads it as "whichever device is attached".
#pragma once

#include <string>
#include <string_view>

#include "core/command.h"

namespace bw::core {

inline constexpr std::string_view kScrcpyTool = "scrcpy";
inline constexpr std::string_view kAria2Tool = "aria2c";
inline constexpr std::string_view kSevenZipTool = "7z";

// Whether the device's own screen goes dark while it is mirrored.
enum class DeviceScreen { kStaysOn, kTurnedOff };

// "scrcpy -s SERIAL [--turn-screen-off] --stay-awake": mirrors one device; the run lasts as long as the
// mirroring window is open.
Command ScrcpyMirror(const std::string& tool_dir, const std::string& serial, DeviceScreen screen);

// "aria2c URL -d FOLDER": downloads one http or https URL into an existing folder under the name aria2c
// derives from the answer. Any other URL (magnet links, torrent or metalink files, local paths) is refused
// with an empty Command, since aria2c would act on those too.
Command Aria2Download(const std::string& tool_dir, const std::string& url, const std::string& folder);

// "7z x -aos -oTARGET ARCHIVE": unpacks with full paths below target_dir, skipping files that already exist.
Command SevenZipExtract(const std::string& tool_dir, const std::string& archive_path,
                        const std::string& target_dir);

// "7z l -slt ARCHIVE": lists every entry with its technical fields ("Path = …" blocks), so entries can be
// checked before the archive is unpacked.
Command SevenZipList(const std::string& tool_dir, const std::string& archive_path);

}  // namespace bw::core
