// A file move that refuses implausible target paths, and the one package-name check of the program.
#pragma once

#include <string>
#include <string_view>

namespace bw::core {

enum class PathStyle { kPosix, kWindows };

// The style of the system this program runs on.
PathStyle NativePathStyle();

// True when target looks like a full path to a file: absolute ("/…" for POSIX; a drive letter followed by
// ":\" or ":/" for Windows), with a non-empty file name after the last separator that holds none of
// ? / \ < > * | : and the double quote. Pure: looks at the text only.
bool TargetPathPlausible(std::string_view target, PathStyle style);

// Moves source (UTF-8 path) to target when the target is plausible for this system and nothing exists at
// the target yet. Across file systems the file is copied and the source removed. Returns whether the file
// now lives at target; on refusal or failure the source stays where it was and no partial target is left.
bool MoveFileIfValid(const std::string& source, const std::string& target);

}  // namespace bw::core
