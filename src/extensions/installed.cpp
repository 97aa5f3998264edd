/*
 * Lists and installs extensions under the run directory's Data/Addon folder. InstallFromStore
 * resolves a share link, downloads into the cache folder and hands the file to InstallArchive.
 * InstallArchive lists the archive, checks entry paths, expanded size and free space, unpacks into
 * a private staging folder and merges it into run_dir with MoveInto, deleting the staging folder
 * on every path once it exists. ClearExtensionCache removes the cache, notice and leftover staging
 * folders, and ExtensionLaunchFor builds the terminal command for an extension's run script.
 */
#include "extensions/installed.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "core/files.h"
#include "extensions/catalogue.h"
#include "platform/desktop.h"
#include "platform/private_temp.h"
#include "toolkit/download.h"

namespace bw::extensions {
namespace {

std::string HostOf(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  url = url.substr(url.rfind('@') == std::string_view::npos ? 0 : url.rfind('@') + 1);
  return std::string(url.substr(0, url.find(':')));
}

// ClearExtensionCache finds left-behind staging folders by this prefix.
constexpr std::string_view kStagingPrefix = "Staging-";

std::string AddonFolder(const std::string& run_dir) {
  // The parent of Installed, run_dir/Data/Addon.
  return core::PathText(core::FsPath(InstalledFolder(run_dir)).parent_path());
}

// "6.0 MB": mebibytes to a tenth.
std::string Megabytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1 << 20;
  // Whole mebibytes times ten, plus the remainder rounded to a tenth: 1572864 bytes gives 10 + 5 =
  // 15 tenths, "1.5 MB".
  const std::uint64_t tenths = bytes / kMiB * 10 + (bytes % kMiB * 10 + kMiB / 2) / kMiB;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

// Moves each item of from into to, keeping what to already holds (as 7z's -aos does). A folder to lacks
// moves whole, by one rename, so it appears complete or not at all. false (with the path) when a move fails.
bool MoveInto(const std::filesystem::path& from, const std::filesystem::path& to, std::string* failed) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::directory_entry> items;
  // Entries are collected before any rename, so moving items cannot disturb the iteration.
  for (const fs::directory_entry& item : fs::directory_iterator(from, error)) items.push_back(item);
  if (error) {
    *failed = core::PathText(from);
    return false;
  }
  for (const fs::directory_entry& item : items) {
    const fs::path target = to / item.path().filename();
    std::error_code probe;
    // symlink_status makes even a dangling link at the target count as present, so it is not
    // replaced.
    if (!fs::exists(fs::symlink_status(target, probe))) {
      std::error_code moved;
      fs::rename(item.path(), target, moved);
      if (moved) {
        *failed = core::PathText(target);
        return false;
      }
    } else if (item.is_directory(probe) && !item.is_symlink(probe) && fs::is_directory(target, probe)) {
      // Only a real folder meeting a folder is merged. Any other item whose name already exists
      // stays in from and goes away when the caller deletes staging.
      if (!MoveInto(item.path(), target, failed)) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<InstalledExtension> ListInstalledExtensions(const std::string& run_dir) {
  std::vector<InstalledExtension> list;
  std::error_code error;
  for (const auto& item :
       std::filesystem::directory_iterator(core::FsPath(InstalledFolder(run_dir)), error)) {
    if (!item.is_directory(error)) continue;
    InstalledExtension extension;
    extension.folder = core::PathText(item.path().filename());
    extension.path = InstalledFolder(run_dir) + "/" + extension.folder;
    extension.display_name = extension.folder;
    // "My_Tool" shows as "My Tool".
    std::replace(extension.display_name.begin(), extension.display_name.end(), '_', ' ');
    const std::string icon = IconFolder(run_dir) + "/" + extension.folder + ".ico";
    if (core::FileExists(icon)) extension.icon_path = icon;
    list.push_back(std::move(extension));
  }
  // Sorted byte by byte by folder name, whatever order the directory gives.
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.folder < b.folder; });
  return list;
}

std::vector<std::string> ExtensionFoldersIn(const std::vector<toolkit::ArchiveEntry>& entries) {
  static constexpr std::string_view kPrefix = "Data/Addon/Installed/";
  std::set<std::string> folders;
  for (const toolkit::ArchiveEntry& entry : entries) {
    std::string path = entry.path;
    // Backslashes become "/" and leading "./" pieces are stripped, so
    // "./Data\Addon\Installed\Foo\run.sh" yields "Foo". The set removes duplicates and sorts the
    // names.
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.starts_with("./")) path.erase(0, 2);
    if (!path.starts_with(kPrefix)) continue;
    const std::string rest = path.substr(kPrefix.size());
    const std::string folder = rest.substr(0, rest.find('/'));
    if (IsPlainName(folder)) folders.insert(folder);
  }
  return {folders.begin(), folders.end()};
}

std::optional<std::uint64_t> FreeBytesOn(const std::string& folder) {
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(core::FsPath(folder), error);
  // available is the space open to this process's user, which can be less than the total free.
  if (error) return std::nullopt;
  return space.available;
}

InstallResult InstallArchive(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& run_dir, const std::string& archive,
                             const core::RunControl& control, const InstallLimits& limits) {
  InstallResult result;
  result.archive = toolkit::ListArchive(runner, tool_dir, archive, control);
  if (!result.archive.ok()) {
    result.error = result.archive.error;
    return result;
  }
  // Entry paths are checked against run_dir before anything is written.
  if (const auto unsafe = toolkit::CheckArchiveEntries(result.archive.entries, run_dir)) {
    result.archive.end = toolkit::ArchiveEnd::kUnsafeEntry;
    result.archive.unsafe = unsafe;
    result.error = "压缩包中的条目会写到程序目录之外：" + unsafe->path;
    return result;
  }
  result.folders = ExtensionFoldersIn(result.archive.entries);
  if (result.folders.empty()) {
    result.error = "压缩包中没有扩展（Data/Addon/Installed/<扩展名>）";
    return result;
  }
  const std::optional<std::uint64_t> size = toolkit::ExpandedSizeOfListing(result.archive.output);
  // A listing without sizes stops the install rather than skipping the limit.
  if (!size) {
    result.error = "无法读取压缩包中文件的大小：" + archive;
    return result;
  }
  if (*size > limits.max_expanded_bytes) {
    result.error = "压缩包解压后有 " + Megabytes(*size) + "，超过扩展的上限 " +
                   Megabytes(limits.max_expanded_bytes) + "，未解压";
    return result;
  }
  const std::string addon = AddonFolder(run_dir);
  if (!core::CreateDirectoryTree(addon)) {
    result.error = "无法创建目录：" + addon;
    return result;
  }
  // Slack for the file system's own blocks; a guess, the unpack below still names a disk that fills up.
  const std::uint64_t needed = *size + *size / 16 + (std::uint64_t{1} << 20);
  // Without a free_bytes hook, or when it returns nullopt, the space check is skipped.
  const std::optional<std::uint64_t> free = limits.free_bytes ? limits.free_bytes(addon) : std::nullopt;
  // For a 16 MiB archive, needed is 16 + 1 + 1 = 18 MiB.
  if (free && *free < needed) {
    result.error = "磁盘空间不足：" + addon + " 所在磁盘剩余 " + Megabytes(*free) + "，解压需要 " +
                   Megabytes(needed) + "，未解压";
    return result;
  }
  // Staging sits in Data/Addon under run_dir, so a failed unpack never touches the installed
  // extensions, and the final renames stay within the run directory's tree.
  const std::string staging = platform::MakePrivateDirIn(addon, kStagingPrefix);
  if (staging.empty()) {
    result.error = "无法创建目录：" + addon + "/" + std::string(kStagingPrefix) + "*";
    return result;
  }
  // result.archive is replaced by the extraction result; the listing was already used above.
  result.archive = toolkit::ExtractArchive(runner, tool_dir, archive, staging, "", control);
  if (!result.archive.ok()) {
    DeleteFolder(staging);
    if (result.archive.end == toolkit::ArchiveEnd::kDiskFull) {
      result.error = "磁盘空间不足：解压到 " + addon + " 时磁盘已满，未安装";
    } else if (result.archive.unsafe) {
      result.error = "压缩包中的条目会写到程序目录之外：" + result.archive.unsafe->path;
    } else {
      result.error = "解压失败，未安装：" + result.archive.error;
    }
    return result;
  }
  for (const std::string& folder : result.folders) {
    // Every folder the listing named must exist after unpacking, or nothing is moved.
    if (!core::IsDirectory(InstalledFolder(staging) + "/" + folder)) {
      DeleteFolder(staging);
      result.error = "解压后找不到扩展目录：" + folder;
      return result;
    }
  }
  std::string not_moved;
  // Staging mirrors the archive's layout, so merging it into run_dir puts
  // Data/Addon/Installed/<name> in place. If a move fails partway, the items already renamed stay
  // installed.
  const bool moved = MoveInto(core::FsPath(staging), core::FsPath(run_dir), &not_moved);
  DeleteFolder(staging);
  if (!moved) {
    result.error = "无法移动到安装目录：" + not_moved;
    return result;
  }
  result.ok = true;
  return result;
}

bool IsShareLink(std::string_view link, const net::CloudDriveSettings& drive) {
  const std::string host = HostOf(link);
  // An empty host never matches, so a link without a scheme is downloaded as given.
  return !host.empty() && host == HostOf(drive.origin);
}

InstallResult InstallFromStore(net::WebClient& web, core::CommandRunner& runner, const std::string& tool_dir,
                               const std::string& run_dir, const std::string& package_url,
                               const net::CloudDriveSettings& drive, const core::RunControl& control,
                               const InstallLimits& limits) {
  InstallResult result;
  // Only links on the drive's host are resolved, and the cancel flag is passed to the resolver.
  const std::string link = IsShareLink(package_url, drive)
                               ? net::ResolveShareLink(package_url, drive, web, control.cancel)
                               : package_url;
  const std::string cache = CacheFolder(run_dir);
  if (!core::CreateDirectoryTree(cache)) {
    result.error = "无法创建目录：" + cache;
    return result;
  }
  const toolkit::DownloadResult download =
      toolkit::DownloadToFolder(runner, tool_dir, link, cache, control, nullptr);
  if (!download.ok()) {
    result.error = "下载失败：" + download.error;
  } else {
    result = InstallArchive(runner, tool_dir, run_dir, download.saved_path, control, limits);
  }
  // The cache folder, with the downloaded archive, is removed after either outcome.
  DeleteFolder(cache);
  return result;
}

bool DeleteFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(core::FsPath(path), error);
  // Reports whether the path is gone afterwards, not whether remove_all reported an error.
  return !std::filesystem::exists(core::FsPath(path), error);
}

std::string RunScriptName() { return platform::ScriptFileName("run"); }

void ClearExtensionCache(const std::string& run_dir) {
  DeleteFolder(CacheFolder(run_dir));
  DeleteFolder(NoticeFolder(run_dir));
  // Staging folders an install left when the program was killed during it.
  std::error_code error;
  // Only real folders with the staging prefix are removed; a link with such a name is left alone.
  for (const auto& item : std::filesystem::directory_iterator(core::FsPath(AddonFolder(run_dir)), error)) {
    if (item.is_directory(error) && !item.is_symlink(error) &&
        core::PathText(item.path().filename()).starts_with(kStagingPrefix)) {
      DeleteFolder(core::PathText(item.path()));
    }
  }
}

std::optional<ExtensionLaunch> ExtensionLaunchFor(const std::string& extension_path,
                                                  const std::string& run_dir, const std::string& tool_dir,
                                                  std::string_view path_value,
                                                  const IsExecutable& is_executable) {
  // Through the interpreter, so a script unpacked without its executable bit still runs.
  return core::FindTerminal(run_dir, tool_dir, path_value, is_executable,
                            platform::ScriptCommand(extension_path + "/" + RunScriptName()));
}

}  // namespace bw::extensions
