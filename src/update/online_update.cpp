/*
 * Turns an update document into a verified package file in the run directory. The address is
 * resolved first, with share links going through the caller's resolver, and it must be http or
 * https. The package is then downloaded into a freshly emptied staging folder, its SHA-256 is
 * compared with the document's, and only a match is renamed into place. Every failure path returns
 * an UpdateEnd with a user message, and every path after the download removes the staging folder.
 * The digest is checked before anything is fetched, so a document without a valid digest costs no
 * network traffic.
 */
#include "update/online_update.h"

#include <filesystem>
#include <functional>

#include "core/text.h"

namespace bw::update {
namespace fs = std::filesystem;

std::string UpdatePackagePath(const std::string& run_dir) { return run_dir + "/" + kUpdatePackageName; }

std::string UpdateStagingFolder(const std::string& run_dir) { return run_dir + "/Data/Update"; }

std::string PackageAddress(const std::string& url,
                           const std::function<std::string(std::string_view)>& resolve_share_link) {
  std::string address = url;
  // Only addresses containing the share-link marker go through the resolver. Its result replaces
  // the address and is then checked like any other.
  if (address.find("123pan") != std::string::npos) address = resolve_share_link(address);
  const std::string lower = core::AsciiLower(address);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return {};
  return address;
}

UpdateDownload DownloadUpdatePackage(core::CommandRunner& runner, const std::string& tool_dir,
                                     const std::string& run_dir, const UpdateDocument& document,
                                     const std::function<std::string(std::string_view)>& resolve_share_link,
                                     const core::RunControl& control,
                                     const toolkit::DownloadProgressCallback& progress) {
  if (!IsSha256Hex(document.sha256)) {
    return {UpdateEnd::kNoDigest,
            "更新信息中没有更新包的SHA-256校验值，无法确认更新包完整可信，已取消更新。"};
  }
  const std::string address = PackageAddress(document.url, resolve_share_link);
  if (address.empty()) {
    return {UpdateEnd::kNoLink, "获取更新包下载地址失败，请检查网络状况后重试！"};
  }
  // A fresh staging folder: an earlier, unverified file must not be taken for this one.
  const std::string staging = UpdateStagingFolder(run_dir);
  // The error_code overloads clear the code on success, so the test below reflects the outcome of
  // create_directories.
  std::error_code error;
  fs::remove_all(staging, error);
  fs::create_directories(staging, error);
  if (error) return {UpdateEnd::kDownloadFailed, "无法创建下载目录：" + staging};

  const toolkit::DownloadResult download =
      toolkit::DownloadToFolder(runner, tool_dir, address, staging, control, progress);
  if (download.end == toolkit::DownloadEnd::kCancelled) {
    fs::remove_all(staging, error);
    return {UpdateEnd::kCancelled, "已取消更新。"};
  }
  if (!download.ok()) {
    fs::remove_all(staging, error);
    return {UpdateEnd::kDownloadFailed, "更新包下载失败：" + download.error};
  }
  // The digest is taken from the file as saved, and an empty result counts as a mismatch. The
  // document's digest is lowered first, so the case of its hex digits does not matter.
  const std::string actual = FileSha256(download.saved_path);
  if (actual.empty() || actual != core::AsciiLower(document.sha256)) {
    fs::remove_all(staging, error);
    return {UpdateEnd::kDigestMismatch,
            "更新包校验失败（SHA-256不一致），文件可能已损坏或被篡改，已删除且未应用更新。"};
  }
  std::error_code moved;
  // After the rename the destination is hashed again, and it is accepted only if it still matches
  // the verified digest. The staging folder is removed whether or not the move worked.
  fs::rename(download.saved_path, UpdatePackagePath(run_dir), moved);
  fs::remove_all(staging, error);
  if (moved || FileSha256(UpdatePackagePath(run_dir)) != actual) {
    return {UpdateEnd::kNotPlaced, "无法写入更新包：" + UpdatePackagePath(run_dir)};
  }
  return {UpdateEnd::kReady, {}};
}

}  // namespace bw::update
