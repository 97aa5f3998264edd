// A folder that only the current user can read and write, for files that must not sit at a shared fixed
// path (the staged APK of an installation).
#pragma once

#include <string>
#include <string_view>

namespace bw::platform {

// Creates a new, empty folder named prefix + a random part inside the system's temporary folder (TMPDIR,
// else /tmp), readable by the user alone. Returns its path without a trailing separator, or "" when it
// could not be made.
std::string MakePrivateTempDir(std::string_view prefix);

// The same inside parent (which must exist): a staging folder on the file system of what it stages for.
std::string MakePrivateDirIn(std::string_view parent, std::string_view prefix);

}  // namespace bw::platform
