#include "core/checked_move.h"

#include <filesystem>
#include <system_error>

#include "core/files.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace bw::core {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kForbiddenInName = "?/\\<>*|:\"";

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether something (a file, folder or dangling link) is at path; an unreadable path counts as present so
// that nothing is overwritten on a guess.
bool Occupied(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec && status.type() != fs::file_type::not_found) return true;
  return fs::exists(status);
}

bool CopyThenRemove(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(from, ec))) return false;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
    if (ec != std::errc::file_exists) fs::remove(to, ec);
    return false;
  }
  if (!fs::remove(from, ec)) {
    // Keep one copy only: the move did not happen.
    fs::remove(to, ec);
    return false;
  }
  return true;
}

}  // namespace

PathStyle NativePathStyle() {
  return platform::NativePathFlavor() == platform::PathFlavor::kWindows ? PathStyle::kWindows
                                                                        : PathStyle::kPosix;
}

bool TargetPathPlausible(std::string_view target, PathStyle style) {
  size_t last_separator = std::string_view::npos;
  if (style == PathStyle::kWindows) {
    if (target.size() < 3 || !IsAsciiLetter(target[0]) || target[1] != ':' ||
        (target[2] != '\\' && target[2] != '/')) {
      return false;
    }
    last_separator = target.find_last_of("\\/");
  } else {
    if (target.empty() || target[0] != '/') return false;
    last_separator = target.rfind('/');
  }
  const std::string_view name = target.substr(last_separator + 1);
  return !name.empty() && name.find_first_of(kForbiddenInName) == std::string_view::npos;
}

bool MoveFileIfValid(const std::string& source, const std::string& target) {
  if (!TargetPathPlausible(target, NativePathStyle())) return false;
  const fs::path from = FsPath(source);
  const fs::path to = FsPath(target);
  // A move never replaces what is already at the target.
  if (!Occupied(from) || Occupied(to)) return false;
  switch (platform::RenameNoReplace(source, target)) {
    case platform::RenameResult::kDone:
      return true;
    case platform::RenameResult::kOtherFileSystem:
      return CopyThenRemove(from, to);
    default:
      return false;
  }
}

}  // namespace bw::core
