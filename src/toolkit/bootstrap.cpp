/*
 * Picks the manifest entry for the host system, reads that entry's url, name and digest from the
 * manifest JSON, and installs the package. Installing resolves a share link, refuses a non-http
 * address, a missing digest or an unsafe file name, then downloads with aria2c into run_dir,
 * checks the saved path and SHA-256, unpacks with 7-Zip and confirms adb exists. Each failed step
 * returns at once with its ToolkitEnd and the message for the user. After the download, only
 * kInstalled and kDigestMismatch delete the archive.
 */
#include "toolkit/bootstrap.h"

#include <filesystem>

#include "core/command.h"
#include "core/files.h"
#include "core/text.h"
#include "core/tools.h"
#include "net/json_document.h"
#include "platform/system.h"
#include "toolkit/archive.h"
#include "toolkit/file_digest.h"

namespace bw::toolkit {
namespace fs = std::filesystem;

ToolkitChoice ClassifyWindows(bool is_64_bit, int windows_generation) {
  // Any generation above 7 counts as modern: generation 10 on 64-bit gives entry 0, and generation
  // 7 on 32-bit gives entry 3.
  const bool modern = windows_generation > 7;
  if (is_64_bit) {
    return modern ? ToolkitChoice{0, "您当前使用的操作系统为：\nWindows 10/11 64位"}
                  : ToolkitChoice{2, "您当前使用的操作系统为：\nWindows 7/8/8.1 64位"};
  }
  return modern ? ToolkitChoice{1, "您当前使用的操作系统为：\nWindows 10/11 32位"}
                : ToolkitChoice{3, "您当前使用的操作系统为：\nWindows 7/8/8.1 32位"};
}

ToolkitChoice LinuxChoice() { return {kLinuxX8664Entry, "您当前使用的操作系统为：\nLinux x86-64"}; }

ToolkitChoice ChoiceForThisSystem() {
  switch (platform::ThisHostSystem()) {
    case platform::HostSystem::kWindows:
      return ClassifyWindows(platform::IsWindows64Bit(), platform::WindowsGeneration());
    case platform::HostSystem::kLinuxX8664:
      return LinuxChoice();
    case platform::HostSystem::kOther:
      break;
  }
  // Other systems get index -1 and no notice; callers must test index < 0 before reading the
  // manifest.
  return {-1, {}};
}

ToolkitSource ReadToolkitSource(std::string_view manifest_body, int index) {
  net::JsonDocument json;
  // A negative index or an unparsable body gives an empty source, whose empty url then fails
  // IsHttpAddress and ends as kNoAddress.
  if (index < 0 || !json.Parse(manifest_body)) return {};
  // For index 2 the keys read are "Toolkit[2].url", "Toolkit[2].name" and "Toolkit[2].sha256".
  const std::string entry = "Toolkit[" + std::to_string(index) + "].";
  return {json.GetText(entry + "url"), json.GetText(entry + "name"), json.GetText(entry + "sha256")};
}

namespace {

// Rejects any name that could point outside run_dir: path separators, a drive colon, "." or "..",
// or an embedded NUL.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

bool IsHttpAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

ToolkitInstall InstallToolkit(core::CommandRunner& runner, const std::string& run_dir,
                              const std::string& tool_dir, const ToolkitSource& source,
                              const std::function<std::string(std::string_view)>& resolve_share_link,
                              const core::RunControl& control, const DownloadProgressCallback& progress,
                              const std::string& adb_name) {
  ToolkitInstall result;
  result.manual_link = source.url;
  std::string url = source.url;
  // Only such links go through the resolver, and its answer must still be an http(s) address.
  // manual_link keeps the unresolved URL.
  if (url.find("123pan") != std::string::npos) url = resolve_share_link(url);
  if (!IsHttpAddress(url)) {
    result.end = ToolkitEnd::kNoAddress;
    result.message = "获取下载地址失败，请检查网络状况，或者尝试使用代理服务器！";
    return result;
  }
  // The digest is checked before anything is downloaded, so no package is fetched that could not
  // be verified.
  if (!IsSha256Hex(source.sha256)) {
    result.end = ToolkitEnd::kNoDigest;
    result.message = "工具包信息中没有ADB工具包的SHA-256校验值，无法确认工具包完整可信，已取消下载。";
    return result;
  }
  const std::string failed_download = "文件下载失败，即将跳转手动下载！";
  if (!PlainFileName(source.name + ".7z")) {
    result.end = ToolkitEnd::kDownloadFailed;
    result.message = failed_download;
    return result;
  }
  result.archive_path = run_dir + "/" + source.name + ".7z";
  // A leftover of an earlier attempt would make aria2c pick another name for this one.
  core::RemoveFile(result.archive_path);

  // Progress readouts go straight to the caller's callback while aria2c runs.
  const DownloadResult download = DownloadToFolder(runner, tool_dir, url, run_dir, control, progress);
  if (download.end == DownloadEnd::kCancelled) {
    result.end = ToolkitEnd::kCancelled;
    return result;
  }
  // The reported path must equal run_dir + "/" + name + ".7z" exactly as a string. A server-chosen
  // name, or the same file spelled differently, counts as a failed download.
  if (!download.ok() || download.saved_path != result.archive_path ||
      !core::FileExists(result.archive_path)) {
    result.end = ToolkitEnd::kDownloadFailed;
    result.message = failed_download;
    return result;
  }

  // FileSha256 yields lowercase hex, or empty for an unreadable file, so the manifest digest is
  // lowered before comparing and an unreadable file never matches.
  if (FileSha256(result.archive_path) != core::AsciiLower(source.sha256)) {
    core::RemoveFile(result.archive_path);
    result.end = ToolkitEnd::kDigestMismatch;
    result.message = "ADB工具包校验失败（SHA-256不一致），文件可能已损坏或被篡改，已删除且未解压。";
    return result;
  }
  const std::string target = run_dir + "/ADB";
  const ArchiveResult unpacked = ExtractArchive(runner, tool_dir, result.archive_path, target, "", control);
  // A cancel during unpacking leaves the archive in run_dir.
  if (unpacked.end == ArchiveEnd::kCancelled) {
    result.end = ToolkitEnd::kCancelled;
    return result;
  }
  // Success is judged by adb being present, not by 7-Zip's result. When adb is missing, the
  // archive is kept so the user can unpack it by hand.
  if (core::FileExists(target + "/" + adb_name)) {
    core::RemoveFile(result.archive_path);
    result.end = ToolkitEnd::kInstalled;
    return result;
  }
  // The detail shows a refused archive entry first, otherwise 7-Zip's output, and falls back to
  // the extractor's error text only when there is no output.
  std::string output = unpacked.output;
  if (unpacked.unsafe)
    output = "已拒绝解压：" + unpacked.unsafe->path + "（" + unpacked.unsafe->reason + "）\n" + output;
  else if (output.empty())
    output = unpacked.error;
  // This command is only rendered for the message so the user can repeat it; it is not run here.
  // -aos skips files that already exist.
  const std::string command = core::Command{
      core::ToolProgram(tool_dir, "7z"),
      {"x", result.archive_path, "-aos", "-o" + target},
      {}}.ToString();
  result.end = ToolkitEnd::kUnpackFailed;
  result.message =
      "ADB组件解压失败，请手动将 " + result.archive_path + " 解压到ADB目录！\n\n" + output + "\n" + command;
  return result;
}

}  // namespace bw::toolkit
