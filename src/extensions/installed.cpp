#include "extensions/installed.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/files.h"
#include "extensions/catalogue.h"
#include "platform/desktop.h"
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
    std::replace(extension.display_name.begin(), extension.display_name.end(), '_', ' ');
    const std::string icon = IconFolder(run_dir) + "/" + extension.folder + ".ico";
    if (core::FileExists(icon)) extension.icon_path = icon;
    list.push_back(std::move(extension));
  }
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.folder < b.folder; });
  return list;
}

std::vector<std::string> ExtensionFoldersIn(const std::vector<toolkit::ArchiveEntry>& entries) {
  static constexpr std::string_view kPrefix = "Data/Addon/Installed/";
  std::set<std::string> folders;
  for (const toolkit::ArchiveEntry& entry : entries) {
    std::string path = entry.path;
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.starts_with("./")) path.erase(0, 2);
    if (!path.starts_with(kPrefix)) continue;
    const std::string rest = path.substr(kPrefix.size());
    const std::string folder = rest.substr(0, rest.find('/'));
    if (IsPlainName(folder)) folders.insert(folder);
  }
  return {folders.begin(), folders.end()};
}

InstallResult InstallArchive(core::CommandRunner& runner, const std::string& tool_dir,
                             const std::string& run_dir, const std::string& archive,
                             const core::RunControl& control) {
  InstallResult result;
  result.archive = toolkit::ListArchive(runner, tool_dir, archive, control);
  if (!result.archive.ok()) {
    result.error = result.archive.error;
    return result;
  }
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
  result.archive = toolkit::ExtractArchive(runner, tool_dir, archive, run_dir, "", control);
  if (!result.archive.ok()) {
    result.error = result.archive.unsafe ? "压缩包中的条目会写到程序目录之外：" + result.archive.unsafe->path
                                         : result.archive.error;
    return result;
  }
  for (const std::string& folder : result.folders) {
    if (!core::IsDirectory(InstalledFolder(run_dir) + "/" + folder)) {
      result.error = "解压后找不到扩展目录：" + folder;
      return result;
    }
  }
  result.ok = true;
  return result;
}

bool IsShareLink(std::string_view link, const net::CloudDriveSettings& drive) {
  const std::string host = HostOf(link);
  return !host.empty() && host == HostOf(drive.origin);
}

InstallResult InstallFromStore(net::WebClient& web, core::CommandRunner& runner, const std::string& tool_dir,
                               const std::string& run_dir, const std::string& package_url,
                               const net::CloudDriveSettings& drive, const core::RunControl& control) {
  InstallResult result;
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
    result = InstallArchive(runner, tool_dir, run_dir, download.saved_path, control);
  }
  DeleteFolder(cache);
  return result;
}

bool DeleteFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(core::FsPath(path), error);
  return !std::filesystem::exists(core::FsPath(path), error);
}

std::string RunScriptName() { return platform::ScriptFileName("run"); }

void ClearExtensionCache(const std::string& run_dir) {
  DeleteFolder(CacheFolder(run_dir));
  DeleteFolder(NoticeFolder(run_dir));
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
